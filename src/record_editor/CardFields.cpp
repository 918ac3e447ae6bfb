/*
 * Describes the edit card of each directory kind: its fields, each with a caption, width, control
 * kind, column name, size, required or unique mark, number rule and flags, and the hooks that fill
 * a new card, check it before saving, write extra columns and answer a click. buildKinds assembles
 * the whole table once, FindCardKind serves entries from it, CardFieldsFor picks the school
 * variant of a kind's fields, and LayoutCard places a field list in rows and columns. The check
 * hooks report a refusal through a message box and the field's focus, and return false so that
 * nothing is saved. The number and date rules the card's controls use are shared helpers at the
 * end.
 */
#include "record_editor/CardFields.h"

#include <QRegularExpression>
#include <cmath>
#include <memory>

#include "db/DataAccess.h"
#include "db/DirectoryKind.h"
#include "db/ListCodes.h"
#include "db/Options.h"
#include "db/SchoolTerms.h"
#include "db/Session.h"
#include "db/SharedState.h"
#include "db/TextRules.h"
#include "platform/Database.h"
#include "platform/Numbers.h"
#include "platform/PasswordHash.h"
#include "platform/Prompt.h"

namespace {

// Builds a field in the order CardField declares its members; caption and name are taken as UTF-8,
// so the Cyrillic captions arrive intact.
CardField F(const char* caption, int width, int kind, const char* name, int size, int required,
            int numeric = 0, int flags = kFlagNone) {
    return {QString::fromUtf8(caption),
            width,
            kind,
            QString::fromUtf8(name),
            size,
            required,
            numeric,
            flags};
}

// A list field: its list code in place of a size.
CardField F(const char* caption, int width, int kind, const char* name, ListCode list, int required,
            int numeric = 0, int flags = kFlagNone) {
    // A list field has no text size: the size is 0 and the list code names what fills it.
    CardField field = F(caption, width, kind, name, 0, required, numeric, flags);
    field.list = list;
    return field;
}

// Values for a field's `required` argument: 1 marks a field that must be filled, 2 one whose value
// must also be unique.
constexpr int kRequired = 1;
constexpr int kUnique = 2;

// ---- messages the checks share ----

bool refuse(CardContext& c, const QString& text, int field) {
    // Returns false so that a check hook can end with `return refuse(...)` and the save stops with
    // the focus on the offending field.
    MsgBox(text, vbOKOnly | vbExclamation);
    c.focusField(field);
    return false;
}

// A question with No as the default; No refuses with the focus on the field.
bool ask(CardContext& c, const QString& text, int field) {
    // Yes lets the save go on; any other answer refuses it, and the focus moves to `field` so the
    // user can correct it.
    if (MsgBox(text, vbYesNo | vbQuestion | vbDefaultButton2) == vbYes) return true;
    c.focusField(field);
    return false;
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The study period as the settings record holds it; empty dates without one.
std::pair<QDate, QDate> storedStudyPeriod() {
    // Both dates stay invalid when ReadStudyPeriod finds no period, and callers test each date
    // before using it.
    QDate start, end;
    ReadStudyPeriod(gDatabase.get(), start, end);
    return {start, end};
}

// The list entry of the directory window's filter: by its key when the filter list
// carries keys, else by its position.
int filterPosition(CardContext& c, int field, const CardFilter& b) {
    // A negative position means the directory window has no filter entry, and -1 selects nothing
    // in the list.
    if (b.position < 0) return -1;
    // The key is looked up because the card's list may order its entries differently from the
    // filter list.
    if (b.key.isValid()) return c.listIndexOfKey(field, b.key);
    return b.position;
}

// ---- teaching load ----

bool loadComplete(CardContext& c) {
    // Without a directory filter the card is refused, since both the record name and the
    // preselected list entries come from it.
    const CardFilter* b = c.directoryFilter();
    if (!b) return false;
    if (c.isNewRow()) {
        // A new load starts with the first subgroup entry; the teacher or the group then follows
        // the kind of the directory's filter, and a filter of any other kind preselects neither.
        c.loadListIndex(c.fieldNamed(QStringLiteral("IDGG")), 0);
        int target = -1;
        if (b->filterKind == kFilterTeacher) target = c.fieldNamed(QStringLiteral("IDP"));
        if (b->filterKind == kFilterGroup) target = c.fieldNamed(QStringLiteral("IDG"));
        if (target >= 0) c.loadListIndex(target, filterPosition(c, target, *b));
    }
    // Set for new and existing rows alike, so the record name is always the filter's text.
    c.setRecordName(b->text);
    return true;
}

bool loadCheck(CardContext& c) {
    const int hours = c.fieldNamed(QStringLiteral("CHSEM"));
    // The hours are checked only when the user entered them, so a stored value in another form is
    // kept untouched.
    if (c.entered(hours) && !IsPlainWholeNumber(c.text(hours)))
        return refuse(c,
                      QStringLiteral("Необходимо ввести целое положительное число в поле ") +
                          quoted(c.caption(hours)) + QStringLiteral(". Другие символы запрещены."),
                      hours);
    const int start = c.fieldNamed(QStringLiteral("DATNN"));
    const int end = c.fieldNamed(QStringLiteral("DATKK"));
    const QDate from = c.date(start), to = c.date(end);
    // The order check runs only when either date was entered and both are valid; an empty date
    // never blocks a save.
    if ((c.entered(start) || c.entered(end)) && from.isValid() && to.isValid() && from > to)
        return refuse(c, QStringLiteral("Дата начала должна быть раньше даты окончания."), start);

    const int teacher = c.fieldNamed(QStringLiteral("IDP"));
    // Matches teacher, group, subgroup and subject; a missing subgroup counts as 0 through
    // coalesce, and an edited row passes its own id so that it does not match itself.
    const QVariantList params = {
        ValKey(c.listKey(teacher)), ValKey(c.listKey(c.fieldNamed(QStringLiteral("IDG")))),
        ValKey(c.listKey(c.fieldNamed(QStringLiteral("IDGG")))),
        ValKey(c.listKey(c.fieldNamed(QStringLiteral("IDD")))), c.isEdit() ? c.rowId() : 0};
    const int same = GetRecordCount(
        QStringLiteral("SELECT IDN FROM SPNAGR WHERE IDP=? AND IDG=? AND coalesce(IDGG,0)=? "
                       "AND IDD=? AND IDN<>?"),
        params);
    // A duplicate load is only a question: Yes saves it anyway, No returns the focus to the
    // teacher.
    if (same > 0)
        return ask(c,
                   ApplySchoolTerms(QStringLiteral(
                       "Такая нагрузка уже имеется в другой строке справочника (преподаватель, "
                       "группа, п/г и дисциплина). Сохранить?")),
                   teacher);
    return true;
}

// Always succeeds; the third argument is not used because nothing here shows a message.
bool loadWrite(CardContext& c, Recordset& row, bool*) {
    // The card shows no classroom: the load's classroom and its classroom type are the
    // row's own, left as they are. A load for the whole group is taught to all of it; the
    // flag and the lesson count follow what the user entered, and an edited load keeps
    // them with the values it keeps.
    const int subgroup = c.fieldNamed(QStringLiteral("IDGG"));
    // The subgroup's first entry stands for the whole group, so choosing it clears WITHD.
    if (c.entered(subgroup) && c.listIndex(subgroup) == 0)
        row.setValue(QStringLiteral("WITHD"), false);
    const int hours = c.fieldNamed(QStringLiteral("CHSEM"));
    qint64 typed = 0;
    // CH is written only when the table has that column and the hours were entered as a plain
    // whole number; otherwise the stored lesson count stays.
    if (row.hasField(QStringLiteral("CH")) && c.entered(hours) &&
        IsPlainWholeNumber(c.text(hours), &typed)) {
        // Lessons are the hours divided by the hours per lesson, rounded half away from zero: 36
        // hours at 2 per lesson give 18, and 35 give 17.5, so 18; a setting of 0 or less counts as
        // 1.
        const int perLesson = gHoursPerLesson > 0 ? gHoursPerLesson : 1;
        row.setValue(QStringLiteral("CH"), qint64(std::lround(double(typed) / perLesson)));
    }
    return true;
}

// ---- groups ----

bool groupComplete(CardContext& c) {
    // The record name joins the texts of the first two fields with a blank: the speciality and the
    // course.
    c.setRecordName(c.text(0) + QLatin1Char(' ') + c.text(1));
    return true;
}

bool groupCheck(CardContext& c) {
    // Only a new or copied group is checked for a duplicate name; an edited one is saved as it is.
    if (c.isEdit()) return true;
    const int speciality = c.fieldNamed(QStringLiteral("IDO"));
    const QString year = TrimmedText(c.text(c.fieldNamed(QStringLiteral("KURS"))));
    const QString name = TrimmedText(c.text(c.fieldNamed(QStringLiteral("NAIM"))));
    bool whole = false;
    const qint64 course = year.toLongLong(&whole);
    // The course is compared as a number, so " 2 " and "2" both match course 2 once trimmed.
    if (!whole) return true;  // a year that is no whole number matches no group
    // The names of the speciality's groups of that year, compared here as the imports
    // compare them: the engine's own trimming knows only the blank.
    std::unique_ptr<Recordset> rs =
        gDatabase ? gDatabase->openRecordset(
                        QStringLiteral("SELECT NAIM FROM SPGRUP WHERE IDO=? AND KURS=? AND "
                                       "NAIM IS NOT NULL"),
                        {ValKey(c.listKey(speciality)), course})
                  : nullptr;
    bool same = false;
    // The scan stops at the first name that SameName equates with the typed one; without a
    // database no rows come back and the check passes.
    for (; rs && !rs->eof() && !same; rs->moveNext())
        same = SameName(rs->value(0).toString(), name);
    if (same)
        return refuse(c,
                      ApplySchoolTerms(QStringLiteral("Группа ") + quoted(name) +
                                       QStringLiteral(" специальность ") +
                                       quoted(TrimmedText(c.text(speciality))) +
                                       QStringLiteral(" уже имеется в другой строке справочника. "
                                                      "Измените наименование группы или выберите "
                                                      "другую специальность, или измените курс.")),
                      speciality);
    return true;
}

// ---- holidays ----

bool holidayCheck(CardContext& c) {
    const int dayField = c.fieldNamed(QStringLiteral("DAY"));
    const int monthField = c.fieldNamed(QStringLiteral("MN"));
    // The month is a list position from 0; with nothing chosen, position -1 is read as January's
    // 31 days.
    const int month = c.listIndex(monthField);
    const int length = MonthLength(month < 0 ? 0 : month);
    qint64 day = 0;
    const bool plain = IsPlainWholeNumber(c.text(dayField), &day);
    // Refused only when the day or the month was entered: a day that is not a plain whole number,
    // or one past the month's length, such as 30 in the second entry, which has 29.
    if ((c.entered(dayField) || c.entered(monthField)) && (!plain || day > length))
        return refuse(c,
                      QStringLiteral("День может иметь значение от 1 до ") +
                          QString::number(length) + QLatin1Char('.'),
                      dayField);
    if (!plain) return true;  // a day the row holds in another form matches no other row
    const qint64 monthKey = ValKey(c.listKey(monthField));
    std::unique_ptr<Recordset> rs =
        gDatabase ? gDatabase->openTable(QStringLiteral("HOLI")) : nullptr;
    // Every holiday row is read and compared by day and month key; the edited row is skipped by
    // its IDH, so saving it unchanged is allowed.
    for (; rs && !rs->eof(); rs->moveNext()) {
        if (ValKey(rs->value(QStringLiteral("DAY"))) != day) continue;
        if (ValKey(rs->value(QStringLiteral("MN"))) != monthKey) continue;
        if (c.isEdit() && ValKey(rs->value(QStringLiteral("IDH"))) == c.rowId()) continue;
        return refuse(c,
                      QStringLiteral("Нерабочий день ") +
                          quoted(TrimmedText(c.text(dayField)) + QLatin1Char(' ') +
                                 c.listItemText(monthField)) +
                          QStringLiteral(" уже имеется в другой строке. Измените день или месяц."),
                      dayField);
    }
    return true;
}

// ---- reasons for bans: "Рабочий день" only counts for a ban of the whole day ----

void banClicked(CardContext& c, int field) {
    // Only a click on "Весь день" matters: "Рабочий день" can be set only while that box is
    // checked.
    const int allDay = c.fieldNamed(QStringLiteral("ALLDAY"));
    if (field != allDay) return;
    c.setFieldEnabled(c.fieldNamed(QStringLiteral("RABDAY")), c.checked(allDay));
}

bool banComplete(CardContext& c) {
    // Runs the click handler once when the card opens, so the enabled state follows the stored
    // box.
    banClicked(c, c.fieldNamed(QStringLiteral("ALLDAY")));
    return true;
}

// ---- lesson times ----

bool lessonTimesComplete(CardContext& c) {
    // Lesson times are edited in their own frame, which the card shows before any other work.
    c.showLessonTimesFrame();
    return true;
}

bool lessonTimesCheck(CardContext& c) {
    const int numberField = c.fieldNamed(QStringLiteral("IDUR"));
    // Only the leading digits count: "12a" reads as 12, and a text with no leading digit reads as
    // 0.
    static const QRegularExpression leading(QStringLiteral("^\\s*(\\d+)"));
    const QRegularExpressionMatch m = leading.match(c.text(numberField));
    const qint64 number = m.hasMatch() ? m.captured(1).toLongLong() : 0;
    std::unique_ptr<Recordset> rs =
        gDatabase ? gDatabase->openRecordset(
                        QStringLiteral("SELECT IDUR FROM UR_TIME WHERE IDUR=?"), {number})
                  : nullptr;
    // A copy is refused whenever that number exists; any other card only when the number belongs
    // to a row other than the one being edited.
    if (rs && !rs->eof() && (c.isCopy() || ValKey(rs->value(QStringLiteral("IDUR"))) != c.rowId()))
        return refuse(c,
                      QStringLiteral("Занятие (урок) с таким номером уже имеется в другой строке "
                                     "справочника. Измените номер занятия (урока) или нажмите "
                                     "кнопку Отмена."),
                      numberField);
    return true;
}

// ---- users ----

// Only an administrator adds users or changes other users; anyone may change his own
// password, and nobody raises his own role.
bool editsOwnUser(const CardContext& c) {
    // True only when editing an existing row whose id is the signed-in user's; a new row never
    // counts as one's own.
    return c.isEdit() && Session::SignedIn() && c.rowId() == Session::CurrentUserId();
}

bool userComplete(CardContext& c) {
    // An administrator keeps every field; a user editing himself loses only the role; a user on
    // anyone else's row has the first four fields, name, role, password and confirmation,
    // disabled.
    if (Session::IsAdministrator()) return true;
    const int role = c.fieldNamed(QStringLiteral("ROLE"));
    if (editsOwnUser(c)) {
        c.setFieldEnabled(role, false);
        return true;
    }
    for (int i = 0; i < 4; ++i) c.setFieldEnabled(i, false);
    return true;
}

bool userCheck(CardContext& c) {
    // For a non-administrator the role is judged only when changed: a role number smaller than the
    // current user's is refused.
    if (!Session::IsAdministrator()) {
        if (!editsOwnUser(c))
            return refuse(c,
                          QStringLiteral("Добавлять пользователей и изменять других "
                                         "пользователей может только Администратор."),
                          0);
        // Only a role he chose is judged: the one he left is the row's (a role the list
        // shows as another, none among them), and stays as it is stored.
        const int role = c.fieldNamed(QStringLiteral("ROLE"));
        // With no list entry selected the role counts as kRoleUser.
        const int chosen =
            c.listIndex(role) < 0 ? int(kRoleUser) : Session::RoleOf(c.listKey(role));
        if (c.entered(role) && chosen < Session::CurrentRole())
            return refuse(c, QStringLiteral("Пользователь не может повысить свою роль."), role);
    }
    // Fields 2 and 3 are the password and its confirmation; they must match exactly, so two empty
    // boxes pass.
    const int password = 2;
    if (c.text(password) != c.text(3))
        return refuse(
            c, QStringLiteral("Пароль и подтверждение пароля не совпадают. Введите пароль заново."),
            password);
    return true;
}

// The password is kept only as a salted hash, and only when one was typed: the card
// never shows a stored one, so an empty box leaves it as it was.
bool userWrite(CardContext& c, Recordset& row, bool* shown) {
    const int role = c.fieldNamed(QStringLiteral("ROLE"));
    // A role entered without a list entry is stored as 2.
    if (c.entered(role) && c.listIndex(role) < 0) row.setValue(QStringLiteral("ROLE"), 2);
    const QString typed = c.text(2);
    if (typed.isEmpty()) return true;
    // An empty hash means HashPassword failed: the save stops, and *shown tells the caller that a
    // message has already been shown.
    const QString hash = HashPassword(typed);
    if (hash.isEmpty()) {
        MsgBox(QStringLiteral(
                   "Не удалось сохранить пароль: ошибка вычисления хэша. Пароль не изменен."),
               vbCritical);
        *shown = true;
        return false;
    }
    // Only the hash is stored; the result of setValue decides whether the save goes on.
    return row.setValue(QStringLiteral("PSSW"), hash);
}

// ---- students ----

bool studentComplete(CardContext& c) {
    // Only a new row is prefilled; an existing student keeps his stored values and needs no
    // filter.
    if (!c.isNewRow()) return true;
    const CardFilter* b = c.directoryFilter();
    if (!b) return false;
    // A new student's birth date starts seventeen years before today, so the date box opens near a
    // likely value.
    c.loadDate(c.fieldNamed(QStringLiteral("D_R")), QDate::currentDate().addYears(-17));
    const int group = c.fieldNamed(QStringLiteral("IDG"));
    c.loadListIndex(group, filterPosition(c, group, *b));
    c.loadListIndex(c.fieldNamed(QStringLiteral("IDGG")), 0);
    c.loadListIndex(c.fieldNamed(QStringLiteral("POL")), 0);
    return true;
}

bool studentCheck(CardContext& c) {
    const int birth = c.fieldNamed(QStringLiteral("D_R"));
    const QDate d = c.date(birth);
    // Only an entered birth date is checked, so a stored future date does not block editing other
    // fields.
    if (c.entered(birth) && d.isValid() && d > QDate::currentDate())
        return refuse(c, QStringLiteral("Дата рождения больше текущей даты! Измените значение."),
                      birth);
    return true;
}

// ---- timetable projects ----

bool projectComplete(CardContext& c) {
    if (!c.isNewRow()) return true;
    // A new project starts with the stored study period; each end is filled only when the settings
    // hold it.
    const auto [start, end] = storedStudyPeriod();
    if (start.isValid()) c.loadDate(c.fieldNamed(QStringLiteral("DAT1")), start);
    if (end.isValid()) c.loadDate(c.fieldNamed(QStringLiteral("DAT2")), end);
    return true;
}

bool projectCheck(CardContext& c) {
    const int startField = c.fieldNamed(QStringLiteral("DAT1"));
    const int endField = c.fieldNamed(QStringLiteral("DAT2"));
    const QDate start = c.date(startField), end = c.date(endField);
    const auto [from, to] = storedStudyPeriod();
    // An invalid date shows as empty text, so the hint still reads when no study period is stored.
    const auto show = [](const QDate& d) {
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    };
    const QString likely = QStringLiteral(" Скорее всего должна быть дата с ") + show(from) +
                           QStringLiteral(" по ") + show(to) + QStringLiteral(". Сохранить?");
    const QString ofStart = QStringLiteral("Дата начала проекта расписания");
    const QString ofEnd = QStringLiteral("Дата окончания проекта расписания");
    const auto outside = [&](const QDate& d) {
        // Each bound of the study period is tested only when it is valid; with no stored period no
        // date is outside.
        return d.isValid() && ((from.isValid() && d < from) || (to.isValid() && d > to));
    };
    const QString outsideText = QStringLiteral(" находится за пределами учебного периода.");
    const QString before2000 = QStringLiteral(" раньше 2000 года.");
    const QString after2050 = QStringLiteral(" позже 2050 года.");
    struct Question {
        bool when;
        QString text;
        int field;
    };
    // The questions are asked in this order, and the first one answered No ends the check: a start
    // a month before the period opens asks about the period first and, if the user agrees, then
    // the years.
    const Question questions[] = {
        {outside(start), ofStart + outsideText + likely, startField},
        {outside(end), ofEnd + outsideText + likely, endField},
        {start.isValid() && start.year() < 2000, ofStart + before2000 + likely, startField},
        {end.isValid() && end.year() < 2000, ofEnd + before2000 + likely, endField},
        {start.isValid() && start.year() > 2050, ofStart + after2050 + likely, startField},
        {end.isValid() && end.year() > 2050, ofEnd + after2050 + likely, endField},
    };
    // The questions are about the dates the user entered.
    for (const Question& q : questions)
        if (q.when && c.entered(q.field) && !ask(c, q.text, q.field)) return false;
    // The order of the dates is a refusal, not a question, and is checked only after every warning
    // was accepted.
    if ((c.entered(startField) || c.entered(endField)) && start.isValid() && end.isValid() &&
        start > end)
        return refuse(c, QStringLiteral("Дата начала должна быть раньше даты окончания."),
                      startField);
    return true;
}

// ---- the descriptions ----

QList<CardKindDef> buildKinds() {
    QList<CardKindDef> kinds;
    // Table, key column and row title come from the directory kind; nameField is the index of the
    // field that names a record.
    auto add = [&kinds](DirectoryKind kind, int nameField, QList<CardField> fields,
                        CardHooks hooks = {}, QList<CardField> school = {},
                        bool schoolWhenOne = false) {
        CardKindDef d;
        d.kind = kind;
        d.table = DirectoryTable(kind);
        d.idField = DirectoryKeyField(kind);
        d.title = DirectoryRowTitle(kind);
        d.nameField = nameField;
        d.fields = std::move(fields);
        d.schoolFields = std::move(school);
        d.schoolWhenOne = schoolWhenOne;
        d.hooks = hooks;
        kinds << d;
    };
    // Shared by three kinds that have only a name and a note.
    const QList<CardField> nameAndNote = {
        F("! Наименование", 2, kFieldText, "NAIM", 50, kUnique),
        F("Примечание", 2, kFieldText, "MEMO", 150, 0),
    };

    // The load card fills new rows from the filter, checks hours, dates and duplicates, and writes
    // the lesson count; the hooks are, in order, complete, check, write and click.
    add(kKindNagr, 12,
        {F("! Преподаватель", 2, kFieldList, "IDP", kListTeachers, kRequired),
         F("! Группа", 2, kFieldList, "IDG", kListGroups, kRequired),
         F("! Подгруппа", 2, kFieldList, "IDGG", kListSubgroups, kRequired, 0, kFlagZeroIsItem),
         F("! Дисциплина", 2, kFieldList, "IDD", kListSubjects, kRequired),
         F("! Часов в семестре", 2, kFieldText, "CHSEM", 4, kRequired),
         F("Дата начала", 2, kFieldDate, "DATNN", 0, 0, 0, kFlagPeriodStart),
         F("Дата окончания", 2, kFieldDate, "DATKK", 0, 0, 0, kFlagPeriodEnd),
         F("Примечание", 2, kFieldText, "MEMO", 50, 0)},
        {&loadComplete, &loadCheck, &loadWrite, nullptr});
    // Specialities have school fields used for every nonzero school mode, since schoolWhenOne is
    // false.
    add(kKindSpecialities, 1,
        {F("! Код", 2, kFieldText, "Kod", 12, kUnique),
         F("! Наименование", 2, kFieldText, "Naim", 255, kUnique),
         F("! Сокращение", 2, kFieldText, "Sokr", 30, kUnique)},
        {},
        {F("! Наименование", 2, kFieldText, "Naim", 255, kUnique),
         F("! Сокращение", 2, kFieldText, "Sokr", 30, kUnique)},
        false);
    add(kKindGroups, 0,
        {F("! Специальность", 2, kFieldList, "IDO", kListSpecialitiesCodeName, kRequired),
         F("! Курс", 2, kFieldText, "KURS", 27, kRequired, 1),
         F("! Группа", 2, kFieldText, "NAIM", 30, kRequired),
         F("Кл. руководитель", 2, kFieldList, "IDP", kListTeachers, 0),
         F("Примечание", 2, kFieldText, "MEMO", 50, 0)},
        {&groupComplete, &groupCheck, nullptr, nullptr});
    add(kKindTeachers, 0,
        {F("Таб. №", 2, kFieldText, "TABNOM", 10, 0),
         F("! Фамилия И.О.", 2, kFieldText, "FAMIO", 255, kUnique),
         F("Примечание", 2, kFieldText, "MEMO", 50, 0)});
    add(kKindClassrooms, 0,
        {F("! Аудитория", 2, kFieldText, "KAUDI", 10, kUnique),
         F("! Тип аудитории", 2, kFieldList, "IDT", kListClassroomTypes, kRequired),
         F("Вместимость, чел.", 2, kFieldText, "KOL", 4, 0, 1),
         F("Время открытия", 2, kFieldTime, "TIM1", 0, 0),
         F("Время закрытия", 2, kFieldTime, "TIM2", 0, 0),
         F("Примечание", 2, kFieldText, "MEMO", 20, 0)});
    add(kKindClassroomTypes, 0,
        {F("! Наименование", 2, kFieldText, "NAIM", 20, kUnique),
         F("! Сокращение", 2, kFieldText, "SOKR", 2, kUnique)});
    // Subjects switch to their school fields, with the difficulty, only in school mode 1.
    add(kKindSubjects, 1,
        {F("Код", 2, kFieldText, "KOD", 20, 0),
         F("! Наименование", 2, kFieldText, "NAIM", 255, kUnique),
         F("Полное наименование", 2, kFieldText, "MEMO", 255, 0)},
        {},
        {F("! Наименование", 2, kFieldText, "NAIM", 255, kUnique),
         F("Трудность", 2, kFieldText, "TRUD", 4, 0)},
        true);
    add(kKindChairs, 0, {F("! Наименование", 2, kFieldText, "NAIM", 50, kUnique)});
    add(kKindHolidays, 2,
        {F("! День", 2, kFieldText, "DAY", 2, kRequired),
         F("! Месяц", 2, kFieldList, "MN", kListMonths, kRequired, 0, kFlagZeroIsItem),
         F("Наименование", 2, kFieldText, "NAIM", 50, 0)},
        {nullptr, &holidayCheck, nullptr, nullptr});
    // The click hook in the fourth place keeps "Рабочий день" tied to "Весь день".
    add(kKindBanReasons, 0,
        {F("! Наименование", 2, kFieldText, "NAIM", 50, kUnique),
         F("Табель", 2, kFieldText, "TABEL", 2, 0), F("Весь день", 0, kFieldCheck, "ALLDAY", 0, 0),
         F("Рабочий день", 0, kFieldCheck, "RABDAY", 0, 0)},
        {&banComplete, nullptr, nullptr, &banClicked});
    add(kKindLessonTimes, 0,
        {F("! Номер урока", 2, kFieldLessonTimes, "IDUR", 2, kRequired, 1),
         F("! Время", 2, kFieldLessonTimes, "NAIM", 50, kRequired)},
        {&lessonTimesComplete, &lessonTimesCheck, nullptr, nullptr});
    // Password and confirmation both name PSSW; userWrite stores a hash from the first one.
    add(kKindUsers, 0,
        {F("! Пользователь", 2, kFieldText, "NAIM", 50, kUnique),
         F("Роль", 2, kFieldList, "ROLE", kListRoles, 0, 0, kFlagZeroIsItem),
         F("Пароль", 2, kFieldPassword, "PSSW", 15, 0),
         F("Подтверждение пароля", 2, kFieldPassword, "PSSW", 15, 0)},
        {&userComplete, &userCheck, &userWrite, nullptr});
    add(kKindLessonTypes, 0, nameAndNote);
    add(kKindGroupTypes, 0, nameAndNote);
    // Heading fields carry no column name and get a caption but no control in LayoutCard.
    add(kKindStudents, 1,
        {F("Личные данные", 0, kFieldHeading, "", 0, 0),
         F("! Фамилия", 2, kFieldText, "FAM", 50, kRequired),
         F("! Имя", 2, kFieldText, "IM", 50, kRequired),
         F("Отчество", 2, kFieldText, "OTCH", 50, 0),
         F("! Группа", 2, kFieldList, "IDG", kListGroups, kRequired),
         F("П/г", 2, kFieldList, "IDGG", kListSubgroups, 0, 0, kFlagZeroIsItem),
         F("Пол", 2, kFieldList, "POL", kListSexes, 0, 0, kFlagBoolList),
         F("Дата рождения", 2, kFieldDate, "D_R", 0, 0), F("Адрес", 2, kFieldText, "ADR", 255, 0),
         F("Телефон", 2, kFieldText, "TEL", 255, 0),
         F("Удостоверение личности", 2, kFieldText, "DOC", 100, 0),
         F("Примечание", 2, kFieldText, "MEMO", 100, 0),
         F("Данные об отчислении", 2, kFieldHeading, "", 0, 0),
         F("Приказ об отчислении", 2, kFieldText, "prikazOtch", 255, 0),
         F("Причина отчисления", 2, kFieldText, "prichOtch", 255, 0)},
        {&studentComplete, &studentCheck, nullptr, nullptr});
    add(kKindProjects, 0,
        {F("Начало", 2, kFieldDate, "DAT1", 0, 0), F("Окончание", 2, kFieldDate, "DAT2", 0, 0),
         F("Примечание", 2, kFieldText, "MEMO", 50, 0)},
        {&projectComplete, &projectCheck, nullptr, nullptr});
    add(kKindStudyForms, 0, nameAndNote);
    return kinds;
}

}  // namespace

const CardKindDef* FindCardKind(DirectoryKind kind) {
    // Built once on first use; the returned pointer points into this static list and stays valid
    // for the rest of the program. The first entry of a kind wins.
    static const QList<CardKindDef> kinds = buildKinds();
    for (const CardKindDef& d : kinds)
        if (d.kind == kind) return &d;
    return nullptr;
}

bool CardKindHasFields(DirectoryKind kind) {
    const CardKindDef* d = FindCardKind(kind);
    // A kind counts only when it names a table and has at least one field.
    return d && !d->table.isEmpty() && !d->fields.isEmpty();
}

QList<CardField> CardFieldsFor(DirectoryKind kind, int schoolMode) {
    const CardKindDef* d = FindCardKind(kind);
    if (!d) return {};
    // With schoolWhenOne only mode 1 picks the school fields; otherwise any nonzero mode does. A
    // kind without school fields falls back to its ordinary ones.
    const bool school = d->schoolWhenOne ? schoolMode == 1 : schoolMode != 0;
    if (school && !d->schoolFields.isEmpty()) return d->schoolFields;
    return d->fields;
}

CardLayout LayoutCard(const QList<CardField>& fields, bool lessonTimes,
                      const std::function<double(const QString&)>& captionWidth) {
    CardLayout out;
    // row starts at -1 so the first field lands in row 0; lastRow keeps the last row of a filled
    // column for the frame height.
    int row = -1, column = 0, lastRow = -1;
    for (const CardField& f : fields) {
        // A column takes rows 0 to kMaxFieldRows + 1 before the next field opens a new column at
        // row 0.
        if (row > kMaxFieldRows) {
            lastRow = row;
            ++column;
            row = -1;
        }
        ++row;
        CardFieldPlace p;
        p.row = row;
        p.column = column;
        const int left = column * kColumnPitch + kControlLeft;
        // Rows are 360 apart from 240: row 2 has its top at 960.
        const int top = 240 + 360 * row;
        const int width = f.width * kWidthUnit;
        const int captionLeft = column * kColumnPitch + 120;
        switch (f.kind) {
            case kFieldText:
            case kFieldPassword:
            case kFieldList:
            case kFieldDate:
            case kFieldTime:
                p.control = QRect(left, top, width, 315);
                break;
            case kFieldNarrowText:
                // A narrow text box is 975 shorter than its width units.
                p.control = QRect(left, top, width - 975, 315);
                break;
            case kFieldCheck:
                p.control = QRect(left, top + 80, 495, 255);
                break;
            case kFieldLessonTimes:
                // For lesson times the field's width is read as a count of rows: a width of 2
                // gives a height of 675.
                p.control = QRect(left, top, 2 * kWidthUnit, (f.width - 1) * 360 + 315);
                break;
            default:
                // A heading, or any kind not listed, has no control, only a caption.
                p.hasControl = false;
                break;
        }
        if (f.kind == kFieldLessonTimes) {
            p.caption = QRect(captionLeft, top + 30, kControlLeft - 225, p.control.height() - 30);
        } else if (f.kind == kFieldHeading) {
            p.caption = QRect(captionLeft, top + 100, 2 * kWidthUnit + kControlLeft, 255);
        } else if (captionWidth && captionWidth(f.caption) > kCaptionWidth) {
            p.caption = QRect(captionLeft, top - 20, kCaptionWidth, 435);
            p.captionWraps = true;
        } else {
            p.caption = QRect(captionLeft, top + 100, kCaptionWidth, 255);
        }
        out.fields << p;
    }
    // With one column lastRow is the last field's row; with no fields it stays -1 and the frame is
    // 340 tall.
    if (lastRow < 0) lastRow = row;
    // Three fields in one column give rows 0 to 2 and a frame of 3 × 360 + 340 = 1420.
    int frameHeight = (lastRow + 1) * 360 + 340;
    if (lessonTimes) frameHeight += kLessonFrameExtra;
    out.frame = QRect(0, 370, (column + 1) * kColumnPitch, frameHeight);
    // The window adds 90 to the frame's width and 1280 to its height; the buttons sit 470 below
    // the frame's height.
    out.window = QSize(out.frame.width() + 90, frameHeight + 1280);
    out.buttonTop = frameHeight + 470;
    return out;
}

QString CardDateMessage() {
    return QStringLiteral("Неверная дата. Введите дату в виде дд.мм.гггг, например 05.11.2022.");
}

bool SameName(const QString& stored, const QString& typed) {
    // Two names are the same when their NameKey values are equal, so how far they match depends on
    // NameKey alone.
    return NameKey(stored) == NameKey(typed);
}

bool IsPlainWholeNumber(const QString& text, qint64* value) {
    // One to eighteen digits with no leading zero, sign or blank: "0", "007" and " 5" fail;
    // eighteen digits always fit in qint64.
    static const QRegularExpression plain(QStringLiteral("^[1-9][0-9]{0,17}$"));
    if (!plain.match(text).hasMatch()) return false;
    if (value) *value = text.toLongLong();
    return true;
}

int MonthLength(int monthPosition) {
    // Positions 0 to 11; the second month always has 29 days, so a leap day is never refused.
    static const int lengths[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Any position outside 0 to 11, a missing choice included, gets 31 days.
    if (monthPosition < 0 || monthPosition > 11) return 31;
    return lengths[monthPosition];
}

bool CheckNumberRule(int rule, QString* text) {
    if (rule == 1) {
        // Rule 1 is a whole number from -32768 to 32767; an empty text passes.
        if (text->isEmpty()) return true;
        const std::optional<double> v = NumberFromText(*text, kDecimalComma);
        if (!v) return false;
        // A value over 32767 is replaced by "32767" in the caller's text, which then passes.
        if (*v > 32767) *text = QStringLiteral("32767");
        // With a "0" in front a sign no longer reads as a number.
        const std::optional<double> w = NumberFromText(QLatin1Char('0') + *text, kDecimalComma);
        if (!w) return false;
        // A fraction passes when it rounds into range: "12,6" reads as 12.6 and rounds to 13.
        const double rounded = std::nearbyint(*w);
        return rounded >= -32768 && rounded <= 32767;
    }
    if (rule == 2) {
        // Rule 2 is any number with a decimal comma; whether the text reads is decided before each
        // dot in it becomes a comma, so the text is changed even when it fails.
        const bool ok = NumberFromText(QLatin1Char('0') + *text, kDecimalComma).has_value();
        text->replace(QLatin1Char('.'), QLatin1Char(','));
        return ok;
    }
    // Any other rule accepts every text.
    return true;
}
