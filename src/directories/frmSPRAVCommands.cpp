// The directory window's commands: the record card for a new, changed or copied row,
// deleting the selected rows, the import, and the teaching load's links and emptying.
// Each command's work is a plan computed without the window (SprDelete.h,
// NagrLinkPlan.h); the methods here ask the plan's questions and apply it.

#include <QComboBox>
#include <QTreeWidget>

#include "db/CommandPlan.h"
#include "db/DataAccess.h"
#include "db/SchoolTerms.h"
#include "db/Session.h"
#include "db/SharedState.h"
#include "directories/NagrLinkPlan.h"
#include "directories/SprDelete.h"
#include "directories/frmSPRAV.h"
#include "import/ImportWindows.h"
#include "platform/ListView.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "record_editor/RecordCard.h"

namespace {

bool school() { return gSchoolMode != 0; }

// The tree column of the first column whose query field is `field`; the first shown
// column when there is none.
int columnOfField(const frmSPRAV* w, const char* field) {
    const QString name = QString::fromLatin1(field);
    for (int c = 1; c < w->Columns.size(); ++c)
        if (w->Columns.at(c).field.compare(name, Qt::CaseInsensitive) == 0) return c;
    return 1;
}

QString rowName(const frmSPRAV* w, const QTreeWidgetItem* item, DirectoryKind kind, qint64 key) {
    switch (kind) {
        case kKindSpecialities:
            return item->text(columnOfField(w, school() ? "Kod" : "Naim"));
        case kKindGroups:
            return item->text(columnOfField(w, "GR"));
        case kKindTeachers:
            return item->text(columnOfField(w, "FAMIO"));
        case kKindSubjects:
            return item->text(columnOfField(w, "NAIM"));
        case kKindProjects:
            return QString::number(key);
        default:
            return item->text(1);
    }
}

}  // namespace

// ---- the record card ----

QVariant frmSPRAV::define_subgrups(qint64 studentId) {
    return ValKey(GetFieldValue(QStringLiteral("SELECT * FROM SPSTUD WHERE SPSTUD.ID = ?"),
                                QStringLiteral("IDGG"), {studentId}));
}

CardResult frmSPRAV::AddSprRow() {
    if (WindowKind == kKindLessons) return {};  // the card has no description for lessons
    return OpenSprEditor(Спр, 0, false);
}

CardResult frmSPRAV::EditSprRow(QTreeWidget* list) {
    if (!list || list->topLevelItemCount() == 0) return {};
    const qint64 key = RowKey(SelectedRow(list), KeyColumn());
    if (key < 1) return {};
    return OpenSprEditor(list, key, false);
}

CardResult frmSPRAV::CopySprRow(QTreeWidget* list) {
    if (!list || list->topLevelItemCount() == 0) return {};
    const qint64 key = RowKey(SelectedRow(list), KeyColumn());
    if (key < 1) return {};
    return OpenSprEditor(list, key, true);
}

CardResult frmSPRAV::OpenSprEditor(QTreeWidget* list, qint64 key, bool copy) {
    // The card takes a new row's defaults, and names a teaching load, by this window's
    // filter.
    CardFilter filter;
    filter.filterKind = FilterType();
    filter.position = Cm1[0]->currentIndex();
    if (filter.position >= 0) filter.key = Cm1[0]->itemData(filter.position, Qt::UserRole);
    filter.text = Cm1[0]->currentText();
    const CardResult result = ShowRecordCard(CardRequest(WindowKind, key, copy, filter), this);
    if (!result.saved) {
        if (list) list->setFocus();
        return result;
    }
    AfterCardSaved(list, result.rowId);
    return result;
}

void frmSPRAV::AfterCardSaved(QTreeWidget* list, qint64 key) {
    // The filter goes to the saved row's teacher, group or student group first, so
    // that the list is built once, for the filter it ends with.
    if ((WindowKind == kKindNagr || WindowKind == kKindStudents) && Cm1[0]->count() > 0) {
        const QVariant value =
            WindowKind == kKindStudents
                ? GetFieldValue(QStringLiteral("SELECT * FROM SPSTUD WHERE SPSTUD.ID = ?"),
                                QStringLiteral("IDG"), {key})
                : GetFieldValue(QStringLiteral("SELECT * FROM SPNAGR WHERE SPNAGR.IDN = ?"),
                                NagrFilterField(FilterType()), {key});
        const qint64 target = ValKey(value);
        if (target >= 1) {
            for (int i = 0; i < Cm1[0]->count(); ++i) {
                if (Cm1[0]->itemData(i).toLongLong() != target) continue;
                if (i != Cm1[0]->currentIndex()) chooseQuietly(Cm1[0], i);
                break;
            }
        }
    }
    ref();
    SelectRowByKey(list ? list : Спр, key);
}

void frmSPRAV::RunImport() {
    gSprKind = WindowKind;
    if (WindowKind == kKindStudents) gSprGroupName = Cm1[0]->currentText();
    if (ShowImportDialog()) ref();
}

// ---- deleting rows ----

void frmSPRAV::DeleteSprRows(QTreeWidget* list) {
    if (!list || !gDatabase) return;
    const int rows = list->topLevelItemCount();
    int selected = 0;
    for (int i = 0; i < rows; ++i)
        if (list->topLevelItem(i)->isSelected()) ++selected;
    if (LessonView && list == Спр) selected = int(SelectedLessonKeys().size());

    if (MsgBox(QStringLiteral("Удалить выделенн") +
                   (selected < 2 ? QStringLiteral("ую строку?") : QStringLiteral("ые строки?")),
               vbYesNo | vbExclamation | vbDefaultButton2) != vbYes) {
        list->setFocus();
        return;
    }
    ShowStatus(QStringLiteral("Идет удаление строк..."));

    // The selection as the list shows it.
    const DirectoryKind kind = WindowKind;
    QList<DeleteSelection> chosen;
    int firstPosition = 0;  // 1-based position of the first selected row
    for (int i = 0; i < rows; ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (!item->isSelected()) continue;
        if (firstPosition == 0) firstPosition = i + 1;
        DeleteSelection row;
        row.key = RowKey(item, KeyColumn());
        row.name = rowName(this, item, kind, row.key);
        if (kind == kKindGroups) row.second = item->text(columnOfField(this, "SPOTD_NAIM"));
        if (kind == kKindNagr) row.link = ValKey(item->text(KeyColumn() - 1).trimmed());
        chosen << row;
    }

    const DeletePlan plan = PlanSprDelete(kind, chosen);
    DbError failure = plan.error;
    // The refusals and questions row by row; the rows before a "Нет" still go.
    QList<DeleteStep> accepted;
    int remaining = selected;
    for (const DeleteStep& s : plan.steps) {
        bool stop = false;
        switch (s.kind) {
            case DeleteStep::Delete:
                accepted << s;
                break;
            case DeleteStep::Refuse:
                if (remaining >= 2) {
                    stop = MsgBox(s.text + QStringLiteral("\r\n\r\nУдалить остальные "
                                                          "выделенные строки?"),
                                  vbYesNo | vbExclamation | vbDefaultButton2) == vbNo;
                } else {
                    MsgBox(s.text, vbOKOnly | vbExclamation);
                }
                --remaining;
                break;
            case DeleteStep::RefuseNoQuestion:
                MsgBox(s.text, vbOKOnly | vbExclamation);
                break;
            case DeleteStep::AskJournal:
                if (MsgBox(s.text, vbYesNo | vbExclamation | vbDefaultButton2) == vbYes)
                    accepted << s;
                else
                    stop = true;
                break;
            case DeleteStep::Skip:
                break;
        }
        if (stop) break;
    }
    // Every row let go is deleted together, or none of them.
    if (failure.ok() && !ApplySprDelete(kind, accepted, &failure) && failure.ok())
        failure = DbError{-1, QStringLiteral("Ошибка записи.")};
    const int deletedCount = failure.ok() ? int(accepted.size()) : 0;
    if (!failure.ok()) {
        ShowStatus(QStringLiteral("Строка не удалена."));
        MsgBox(UnexpectedErrorText(failure, QStringLiteral("Строка не удалена.")));
    }

    list->setFocus();
    if (deletedCount > 0) {
        BumpChangeCounter();
        ref();
        const int count = list->topLevelItemCount();
        if (firstPosition > count) firstPosition = count;
        if (SortColumn >= 1)
            SortListViewByColumn(list, SortColumn, SortDescending,
                                 Columns.value(ListColumnOfHeader(SortColumn)).sortType, 0);
        ChooseListRow(list, firstPosition > 0 ? list->topLevelItem(firstPosition - 1) : nullptr);
    }
    // After a failure the status keeps saying that the row was not deleted.
    if (failure.ok()) ShowStatus(QStringLiteral("Удалено строк: ") + QString::number(deletedCount));
}

// ---- the import ----

// The import dialog; the window rebuilds its list whenever the dialog has closed.
bool frmSPRAV::ShowImportDialog() {
    RunImportDialog(this);
    return true;
}

// ---- the teaching load ----

// Linking teaching loads that are taught together (one classroom, one time) and
// taking loads out of their link again: the window collects the selection, asks the
// plan's questions and applies it.
void frmSPRAV::LinkNagr() {
    if (WindowKind != kKindNagr || !gDatabase) return;
    QWidget* active = focusWidget();
    if (active != Спр && active != Спр2) {
        ref();
        return;
    }
    QTreeWidget* list = static_cast<QTreeWidget*>(active);
    auto cancel = [&] {
        ShowStatus(QStringLiteral("Операция отменена."));
        list->setFocus();
    };

    // The selection, as the list shows it.
    const int keyColumn = KeyColumn();
    QList<LoadSelection> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        if (!item->isSelected()) continue;
        rows << LoadSelection{ValKey(item->text(keyColumn).trimmed()),
                              ValKey(item->text(keyColumn - 1).trimmed())};
    }

    const NagrLinkPlan plan = PlanNagrLink(rows);
    if (!plan.error.ok()) {
        MsgBox(UnexpectedErrorText(plan.error), vbCritical);
        return cancel();
    }
    if (!AskCommandPrompts(plan.prompts) || plan.mode == NagrLinkPlan::Refused) return cancel();

    // All the changes of one command are stored together or not at all.
    DbError err;
    if (!ApplyNagrLink(plan, &err)) {
        MsgBox(UnexpectedErrorText(err), vbCritical);
        return cancel();
    }

    if (plan.mode == NagrLinkPlan::Link)
        ShowStatus(QStringLiteral("Связано нагрузок: ") +
                   QString::number(NagrLinkSize(plan.target)));
    else
        ShowStatus(QStringLiteral("Рассоединено нагрузок: ") + QString::number(plan.selected));
    ref();
    list->setFocus();
}

// Emptying the whole teaching load at once, refused while the journals hold lessons or
// grades that refer to it.
void frmSPRAV::DeleteAllNagr() {
    if (!gDatabase) return;
    // Ban entries are no lessons; grades of every kind count. Counts that could not be
    // read let nothing go.
    bool readOk = true;
    const auto count = [&](const char* sql) {
        const qint64 n = ValKey(GetFieldValue(QString::fromLatin1(sql), QStringLiteral("N")));
        readOk = readOk && gDatabase->lastError().ok();
        return n;
    };
    const qint64 lessons = count("SELECT Count(*) AS N FROM UROKI WHERE UROKI.ZP = 0");
    const qint64 grades = readOk ? count("SELECT Count(*) AS N FROM USP") : 0;
    if (!readOk) {
        const DbError err = gDatabase->lastError();
        MsgBox(UnexpectedErrorText(err, QStringLiteral("Нагрузка не удалена.")), vbCritical);
        Спр->setFocus();
        return;
    }
    if (lessons > 0 || grades > 0) {
        MsgBox(QStringLiteral("Нельзя удалить всю нагрузку, пока есть назначенные занятия."),
               vbCritical);
        Спр->setFocus();
        return;
    }

    for (const char* question :
         {"Удалить всю нагрузку?",
          "Будут удалены ВСЕ записи у ВСЕХ преподавателей и групп. Вы уверены?",
          "Подтвердите удаление нагрузки. Удаляем?"})
        if (MsgBox(QString::fromUtf8(question), vbYesNo | vbExclamation | vbDefaultButton2) !=
            vbYes)
            return;

    if (!gDatabase->execute(QStringLiteral("DELETE FROM SPNAGR"))) {
        // The list shows what the database still holds, not an empty load.
        const DbError err = gDatabase->lastError();
        MsgBox(UnexpectedErrorText(err, QStringLiteral("Нагрузка не удалена.")), vbCritical);
        ref();
        Спр->setFocus();
        return;
    }
    Спр->clear();
    Спр->setFocus();
}

// ---- commands still to come ----

// The buttons whose command is built are enabled; the others stay disabled and the
// keys that reach them do nothing.
bool frmSPRAV::CommandBuilt(const QString& key) {
    // The analysis, the lessons journal, the individual timetable and "keyPlac" have no
    // command.
    static const QStringList built = {"keyAdd",    "keyEdit",     "keyCopy",   "keyDel",
                                      "keyCopyTo", "keyNagrLock", "keyAllDay", "keyImp"};
    return built.contains(key);
}
