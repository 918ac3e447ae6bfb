// Every window that loads stored values into its controls and saves gives back what the
// user did not change: the record card of every kind, "Параметры" and the student day
// card. One table: each field of each window (the card's from its own field definitions,
// the other two windows' from the short lists below) × each value its column can hold
// that the control cannot show (none, an empty text, a list code naming no entry, a number
// with a fraction, beyond the box's range or written as a text, a text longer than the
// box, a date or time in another form) × another field edited and OK. Every write the
// save makes, in every table, is watched: the edit is the only change, or the save is
// refused aloud where a required field shows nothing.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <string_view>

#include "app/frmOption.h"
#include "attendance/PosMarking.h"
#include "attendance/frmHPosStud.h"
#include "db/DataAccess.h"
#include "db/DirectoryKind.h"
#include "db/Session.h"
#include "db/TextRules.h"
#include "record_editor/CardFixture.h"
#include "support/DbFixture.h"

namespace {

QString QuoteIdent(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// ---- the watch over every table ----

// Every change the statements make to the file's tables while the watch stands: a cell
// changed ("SPGRUP#12.MEMO"), a row added ("POS#+") or deleted ("POS#-17"). Temporary
// triggers on every table log them in a temporary table, within the transaction of the
// change: a case rolled back takes its log with it, a statement the save undid leaves
// nothing, and a row deleted and added again with the same values shows.
class ChangeWatch {
public:
    ChangeWatch() {
        run(
            QStringLiteral("CREATE TEMP TABLE watch_log (tbl TEXT, rid INTEGER, col TEXT, "
                           "old TEXT, new TEXT)"));
        for (const QString& table : gDatabase->tableNames()) {
            if (table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) continue;
            QStringList cells;
            for (const FieldInfo& f : gDatabase->fields(table)) {
                const QString c = QuoteIdent(f.name);
                cells << QStringLiteral(
                             "SELECT '%1', new.rowid, '%2', quote(old.%3), "
                             "quote(new.%3) WHERE quote(old.%3) IS NOT quote(new.%3)")
                             .arg(table, f.name, c);
            }
            const QString on = QStringLiteral(" ON main.") + QuoteIdent(table);
            const QString tag = QStringLiteral("watch_") + table;
            run(QStringLiteral("CREATE TEMP TRIGGER \"%1_u\" AFTER UPDATE%2 BEGIN INSERT INTO "
                               "watch_log %3; END")
                    .arg(tag, on, cells.join(QStringLiteral(" UNION ALL "))));
            run(QStringLiteral("CREATE TEMP TRIGGER \"%1_i\" AFTER INSERT%2 BEGIN INSERT INTO "
                               "watch_log VALUES ('%3', new.rowid, '+', NULL, NULL); END")
                    .arg(tag, on, table));
            run(QStringLiteral("CREATE TEMP TRIGGER \"%1_d\" AFTER DELETE%2 BEGIN INSERT INTO "
                               "watch_log VALUES ('%3', old.rowid, '-', NULL, NULL); END")
                    .arg(tag, on, table));
            triggers_ << tag + QStringLiteral("_u") << tag + QStringLiteral("_i")
                      << tag + QStringLiteral("_d");
        }
    }
    ~ChangeWatch() {
        for (const QString& t : triggers_) run(QStringLiteral("DROP TRIGGER temp.\"%1\"").arg(t));
        run(QStringLiteral("DROP TABLE temp.watch_log"));
    }
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    void clear() { run(QStringLiteral("DELETE FROM temp.watch_log")); }

    // What changed: keys ("T#rowid.COL", "T#+" for a row added, "T#-rowid"), and the same
    // with the values for a failure's message.
    QStringList keys() const { return read(false); }
    QStringList described() const { return read(true); }

private:
    static void run(const QString& sql) {
        ASSERT_TRUE(gDatabase->execute(sql))
            << gDatabase->lastError().description.toStdString() << "\n"
            << sql.toStdString();
    }
    static QStringList read(bool values) {
        QStringList out;
        std::unique_ptr<Recordset> rs = gDatabase->openRecordset(
            QStringLiteral("SELECT tbl, rid, col, old, new FROM temp.watch_log ORDER BY rowid"));
        for (; rs && !rs->eof(); rs->moveNext()) {
            const QString table = rs->value(0).toString();
            const QString col = rs->value(2).toString();
            const QString rid = rs->value(1).toString();
            QString key = col == QLatin1String("+") ? table + QStringLiteral("#+")
                          : col == QLatin1String("-")
                              ? table + QStringLiteral("#-") + rid
                              : table + QLatin1Char('#') + rid + QLatin1Char('.') + col;
            if (values && col != QLatin1String("+") && col != QLatin1String("-"))
                key += QLatin1Char(' ') + rs->value(3).toString() + QStringLiteral(" → ") +
                       rs->value(4).toString();
            out << key;
        }
        return out;
    }
    QStringList triggers_;
};

// ---- the values a control cannot show ----

// What shows a field's value, as far as its stored values go.
enum class Shown { Text, Number, List, Check, Date, Time, Password };

// A text of `size` characters that ends in a letter.
QString Long(int size) {
    QString text;
    while (text.size() < size) text += QStringLiteral("Значение старого файла длиннее поля; ");
    text.truncate(size);
    text.replace(QRegularExpression(QStringLiteral("\\W$")), QStringLiteral("я"));
    return text;
}

// A column's name as the file's table spells it.
QString column(const CardKindDef& def, const QString& name) {
    FieldInfo info;
    return gDatabase->fieldInfo(def.table, name, &info) ? info.name : name;
}

bool IsTextColumn(const FieldInfo& f) {
    return f.kind == FieldKind::Text || f.kind == FieldKind::Memo;
}

// The values a column can hold that a control of the kind cannot show: `room` is the most
// characters the box takes from the user, `day` the date a date field is about.
QList<QVariant> UnshownValues(Shown shown, int room, const QDate& day) {
    const QString iso = day.toString(Qt::ISODate);
    switch (shown) {
        case Shown::Text:
            return {QVariant(), QString(QLatin1String("")), Long(room + 11)};
        case Shown::Password:
            return {QVariant(), Long(room + 11)};
        case Shown::Number:
            return {QVariant(), 2.5, 300, 100000, QStringLiteral("II")};
        case Shown::List:
            return {QVariant(), 987654, -1, 200, QStringLiteral("II")};
        case Shown::Check:
            return {QVariant(), 1, 2, QStringLiteral("II")};
        case Shown::Date:
            return {QVariant(), iso + QStringLiteral(" 00:00:00.000"),
                    iso + QStringLiteral("T10:20:30"),
                    QString::number(QDate(1899, 12, 30).daysTo(day)) + QStringLiteral(".0"),
                    QStringLiteral("garbage")};
        case Shown::Time:
            return {QVariant(), QStringLiteral("8.30"), QStringLiteral("08:30:00.000"),
                    QStringLiteral("garbage")};
    }
    return {};
}

QString Show(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        return QLatin1Char('\'') + (s.size() > 24 ? s.left(24) + QStringLiteral("…") : s) +
               QLatin1Char('\'') + (s.size() > 24 ? QStringLiteral(" (%1)").arg(s.size()) : "");
    }
    return v.toString();
}

// ---- one case ----

// What a window did with a case: whether it saved and stayed open, what it should have
// refused with (a required field that shows nothing), and the changes the edit makes.
struct Outcome {
    bool saved = false;
    bool open = false;
    QString refusal;
    QStringList edited;
};

struct Case {
    QString name;
    QString table;
    qint64 rowid = 0;
    QString column;
    QVariant stored;
    // Opens the window on the row, passes through the field, edits another one and
    // presses OK.
    std::function<void(Outcome&)> drive;
};

// Stores the case's value, runs the window and reads what changed, in a transaction that
// puts every row back. A value the column cannot hold (NOT NULL) makes no case.
void RunCase(ChangeWatch& watch, const Case& c) {
    SCOPED_TRACE(c.name.toStdString());
    ASSERT_TRUE(gDatabase->begin());
    if (!gDatabase->execute(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                                .arg(QuoteIdent(c.table), QuoteIdent(c.column)),
                            {c.stored, c.rowid})) {
        gDatabase->rollback();
        return;
    }
    watch.clear();
    Outcome o;
    {
        PromptScript script;
        c.drive(o);
        const QStringList said = MessageTexts(script);
        if (o.refusal.isEmpty()) {
            EXPECT_TRUE(said.isEmpty()) << said.join('|').toStdString();
            EXPECT_TRUE(o.saved);
            EXPECT_EQ(watch.keys(), o.edited) << watch.described().join('\n').toStdString();
        } else {
            EXPECT_EQ(said, QStringList{o.refusal});
            EXPECT_TRUE(o.open);
            EXPECT_TRUE(watch.keys().isEmpty()) << watch.described().join('\n').toStdString();
        }
    }
    EXPECT_EQ(gDatabase->transactionDepth(), 1);
    ASSERT_TRUE(gDatabase->rollback());
}

// ---- the record card ----

Shown ShownBy(const CardField& f, const FieldInfo& column) {
    switch (f.kind) {
        case kFieldList:
            return Shown::List;
        case kFieldCheck:
            return Shown::Check;
        case kFieldDate:
            return Shown::Date;
        case kFieldTime:
            return Shown::Time;
        case kFieldPassword:
            return Shown::Password;
        default:
            return IsTextColumn(column) ? Shown::Text : Shown::Number;
    }
}

// The most characters the card's box takes: the field's size, or the column's when less.
int BoxRoom(const CardField& f, const FieldInfo& column) {
    return IsTextColumn(column) && column.size > 0 && column.size < f.size ? column.size : f.size;
}

const QDate kCardDay(2024, 1, 15);

// A value the card shows and saves as it is, for a row every check passes: the lists
// take their last entry (a load of subgroup 9 repeats no load of the sample).
QVariant PlainValue(const CardField& f, const FieldInfo& column) {
    switch (f.kind) {
        case kFieldList: {
            if (f.flags & kFlagBoolList) return -1;
            const QList<ListItem> items = ListCodeItems(f.list);
            return items.isEmpty() ? QVariant(0) : QVariant(items.last().data);
        }
        case kFieldCheck:
            return 0;
        case kFieldDate:
            return kCardDay.toString(Qt::ISODate);
        case kFieldTime:
            return QStringLiteral("08:30");
        case kFieldPassword:
            return QVariant();
        default:
            return IsTextColumn(column)
                       ? QVariant(QStringLiteral("Строка для проверки").left(BoxRoom(f, column)))
                       : QVariant(5);
    }
}

// The fields of a kind in either wording, each column once.
QList<CardField> AllFields(DirectoryKind kind) {
    QList<CardField> out;
    QStringList seen;
    for (const int school : {0, 1})
        for (const CardField& f : CardFieldsFor(kind, school))
            if (!f.name.isEmpty() && !seen.contains(f.name, Qt::CaseInsensitive)) {
                seen << f.name;
                out << f;
            }
    return out;
}

// A row of the kind that every check passes; its rowid.
qint64 PlainRow(const CardKindDef& def) {
    QStringList names, marks;
    QVariantList values;
    for (const CardField& f : AllFields(def.kind)) {
        FieldInfo column;
        if (!gDatabase->fieldInfo(def.table, f.name, &column)) continue;
        names << QuoteIdent(f.name);
        marks << QStringLiteral("?");
        values << PlainValue(f, column);
    }
    EXPECT_TRUE(
        gDatabase->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(QuoteIdent(def.table), names.join(','), marks.join(',')),
                           values))
        << gDatabase->lastError().description.toStdString();
    return gDatabase->lastInsertId();
}

// The key of a row of the kind's table, by its rowid.
qint64 KeyOfRow(const CardKindDef& def, qint64 rowid) {
    return gDatabase
        ->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                     .arg(QuoteIdent(def.idField), QuoteIdent(def.table)),
                 {rowid})
        .toLongLong();
}

// The field the user edits beside field `i`: a text of a text column (the last one), else
// a check box, else a list of more than one entry; -1 when the kind has none.
int OtherField(const QList<CardField>& fields, const QString& table, int i) {
    int text = -1, check = -1, list = -1;
    for (int j = 0; j < fields.size(); ++j) {
        const CardField& f = fields.at(j);
        if (j == i || f.name.isEmpty() ||
            f.name.compare(fields.at(i).name, Qt::CaseInsensitive) == 0)
            continue;
        FieldInfo column;
        if (!gDatabase->fieldInfo(table, f.name, &column)) continue;
        if ((f.kind == kFieldText || f.kind == kFieldNarrowText) && IsTextColumn(column)) text = j;
        if (f.kind == kFieldCheck && check < 0) check = j;
        if (f.kind == kFieldList && !(f.flags & kFlagBoolList) && list < 0 &&
            ListCodeItems(f.list).size() > 1)
            list = j;
    }
    return text >= 0 ? text : check >= 0 ? check : list;
}

// What the card refuses for field `i` as it shows it: a required field that shows nothing.
QString RequiredRefusal(const frmSD1& card, const CardField& f, int i) {
    if (f.required != 1 && f.required != 2) return QString();
    const QString caption = QLatin1Char('"') + card.caption(i) + QLatin1Char('"');
    if (f.kind == kFieldList && (card.listIndex(i) < 0 || TrimmedText(card.text(i)).isEmpty()))
        return QStringLiteral("Необходимо обязательно выбрать строку в списке ") + caption +
               QLatin1Char('.');
    if ((f.kind == kFieldText || f.kind == kFieldLessonTimes) &&
        TrimmedText(card.text(i)).isEmpty())
        return QStringLiteral("Необходимо обязательно заполнить поле ") + caption +
               QLatin1Char('.');
    return QString();
}

void Focus(QWidget* w) {
    QApplication::setActiveWindow(w->window());
    w->setFocus(Qt::TabFocusReason);
}

// The cases of every field of the kind's card, in both wordings.
QList<Case> CardCases(DirectoryKind kind) {
    QList<Case> cases;
    const CardKindDef* def = FindCardKind(kind);
    const qint64 rowid = PlainRow(*def);
    const qint64 key = KeyOfRow(*def, rowid);
    for (const int school : {0, 1}) {
        const QList<CardField> fields = CardFieldsFor(kind, school);
        for (int i = 0; i < fields.size(); ++i) {
            const CardField& f = fields.at(i);
            FieldInfo column;
            // The row's key is what the card opens it by.
            if (f.name.isEmpty() || f.name.compare(def->idField, Qt::CaseInsensitive) == 0 ||
                !gDatabase->fieldInfo(def->table, f.name, &column))
                continue;
            // A field of the school wording that the college's has is tested there.
            if (school == 1) {
                bool known = false;
                for (const CardField& c : CardFieldsFor(kind, 0)) known |= c.name == f.name;
                if (known) continue;
            }
            const int other = OtherField(fields, def->table, i);
            if (other < 0) continue;  // nothing else to edit (a kind of one field)
            const CardField& o = fields.at(other);
            FieldInfo otherColumn;
            gDatabase->fieldInfo(def->table, o.name, &otherColumn);
            const QString editedColumn = otherColumn.name;
            for (const QVariant& v :
                 UnshownValues(ShownBy(f, column), BoxRoom(f, column), kCardDay)) {
                Case c;
                c.name = QStringLiteral("%1 (%2), «%3» = %4; «%5» edited")
                             .arg(def->title,
                                  school ? QStringLiteral("school") : QStringLiteral("college"),
                                  f.caption, Show(v), o.caption);
                c.table = def->table;
                c.rowid = rowid;
                c.column = f.name;
                c.stored = v;
                const QString table = def->table;
                c.drive = [kind, school, key, i, other, f, o, table, rowid, otherColumn,
                           editedColumn](Outcome& out) {
                    gSchoolMode = school;
                    out.saved = RunCard(kind, key, false, [&](frmSD1& card) {
                        out.refusal = RequiredRefusal(card, f, i);
                        // The user passes through the field on his way to the other one.
                        Focus(card.Элемент(i));
                        QWidget* edited = card.Элемент(other);
                        const QString name = edited->objectName();
                        if (o.kind == kFieldList) {
                            ChooseIn(card, name,
                                     (card.listIndex(other) + 1) % card.listCount(other));
                        } else if (o.kind == kFieldCheck) {
                            Focus(edited);
                            QTest::keyClick(edited, Qt::Key_Space);
                        } else {
                            TypeInto(card, name,
                                     QStringLiteral("Правка").left(BoxRoom(o, otherColumn)));
                        }
                        QTest::keyClick(card.focusWidget(), Qt::Key_Return, Qt::ControlModifier);
                        out.open = card.isVisible();
                    });
                    gSchoolMode = 0;
                    out.edited = {table + QLatin1Char('#') + QString::number(rowid) +
                                  QLatin1Char('.') + editedColumn};
                };
                cases << c;
            }
        }
    }
    return cases;
}

// ---- "Параметры" ----

// The options dialog's boxes and the fields of the settings record they show.
const std::pair<const char*, const char*> kOptionFields[] = {
    {"txtNaim", "NAIM"},       {"txtAdres", "ADR"},     {"txtRuk1(0)", "DIR_D"},
    {"txtRuk1(1)", "DIR_FIO"}, {"txtDol1(2)", "OTV_D"}, {"txtDol1(3)", "OTV_FIO"},
    {"DT0", "DATR"},           {"DT1(0)", "DATN"},      {"DT1(1)", "DATK"},
    {"Ch1(0)", "Uroki"},       {"Ch1(1)", "AvtSave"},   {"Ch1(2)", "LockOR"},
    {"RukCH(0)", "DIR_P"},     {"dolCH(1)", "OTV_P"},   {"Text12", "MNJ"},
};

// Shows the page that holds the control.
void ShowPageOf(frmOption& d, QWidget* control) {
    auto* tabs = d.findChild<QTabBar*>(QStringLiteral("tbsOptions"));
    const char* pages[] = {"picOptions(0)", "picOptions(3)", "picOptions(4)"};
    for (int t = 0; t < 3; ++t)
        if (d.findChild<QWidget*>(QString::fromLatin1(pages[t]))->isAncestorOf(control))
            tabs->setCurrentIndex(t);
}

QList<Case> OptionCases() {
    QList<Case> cases;
    const qint64 rowid =
        gDatabase->scalar(QStringLiteral("SELECT min(rowid) FROM RASP")).toLongLong();
    const QDate day =
        gDatabase->scalar(QStringLiteral("SELECT DATR FROM RASP WHERE rowid = ?"), {rowid})
            .toDate();
    frmOption probe;
    for (const auto& [control, column] : kOptionFields) {
        QWidget* w = probe.findChild<QWidget*>(QString::fromLatin1(control));
        FieldInfo info;
        if (!w ||
            !gDatabase->fieldInfo(QStringLiteral("RASP"), QString::fromLatin1(column), &info)) {
            ADD_FAILURE() << control;
            continue;
        }
        const Shown shown = qobject_cast<QCheckBox*>(w)   ? Shown::Check
                            : qobject_cast<QDateEdit*>(w) ? Shown::Date
                            : IsTextColumn(info)          ? Shown::Text
                                                          : Shown::Number;
        // The box the user edits: the first text of another field.
        const char* other = std::string_view(control) == "txtNaim" ? "txtAdres" : "txtNaim";
        const char* otherColumn = std::string_view(control) == "txtNaim" ? "ADR" : "NAIM";
        for (const QVariant& v : UnshownValues(shown, info.size, day.isValid() ? day : kCardDay)) {
            Case c;
            c.name = QStringLiteral("Параметры, %1 (%2) = %3; %4 edited")
                         .arg(QString::fromLatin1(control), QString::fromLatin1(column), Show(v),
                              QString::fromLatin1(other));
            c.table = QStringLiteral("RASP");
            c.rowid = rowid;
            c.column = QString::fromLatin1(column);
            c.stored = v;
            const QString caseName = QString::fromLatin1(control);
            const QString otherName = QString::fromLatin1(other);
            c.drive = [caseName, otherName, rowid, otherColumn](Outcome& out) {
                frmOption d;
                d.show();
                QWidget* field = d.findChild<QWidget*>(caseName);
                ShowPageOf(d, field);
                Focus(field);
                auto* box = d.findChild<QLineEdit*>(otherName);
                ShowPageOf(d, box);
                TypeInto(d, otherName, QStringLiteral("Правка"));
                QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdOK")),
                                  Qt::LeftButton);
                out.saved = d.result() == QDialog::Accepted;
                out.open = d.isVisible();
                out.edited = {
                    QStringLiteral("RASP#%1.%2").arg(rowid).arg(QString::fromLatin1(otherColumn))};
            };
            cases << c;
        }
    }
    return cases;
}

// ---- the student day card ----

// The stored row of absences the day card shows, and the fields of it that show: the
// hours in the grid's cells (or the option frames), the day, and the lesson number,
// subject and subgroup the row is placed by.
const std::pair<const char*, Shown> kDayFields[] = {
    {"nuv", Shown::Number}, {"uv", Shown::Number}, {"dat", Shown::Date},
    {"UR", Shown::List},    {"IDD", Shown::List},  {"IDDG", Shown::List},
};

const QDate kDayCardDay(2031, 3, 3);

struct DaySetup {
    qint64 student = 0;
    qint64 subject = 0;       // lesson 1, where the stored row is
    qint64 otherSubject = 0;  // lesson 5, which the user marks
    qint64 row = 0;           // the stored row's rowid
};

DaySetup StoreDay() {
    DaySetup s;
    s.student = gDatabase
                    ->scalar(QStringLiteral("SELECT min(ID) FROM SPSTUD WHERE coalesce(prikazOtch, "
                                            "'') = '' AND IDG IS NOT NULL"))
                    .toLongLong();
    const qint64 group =
        gDatabase->scalar(QStringLiteral("SELECT IDG FROM SPSTUD WHERE ID = ?"), {s.student})
            .toLongLong();
    s.subject = gDatabase->scalar(QStringLiteral("SELECT min(IDD) FROM SPPRED")).toLongLong();
    s.otherSubject = gDatabase->scalar(QStringLiteral("SELECT max(IDD) FROM SPPRED")).toLongLong();
    Exec(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDG, IDGG, IDD) VALUES (?, 1, ?, 0, ?), "
                        "(?, 5, ?, 0, ?)"),
         {kDayCardDay, group, s.subject, kDayCardDay, group, s.otherSubject});
    Exec(QStringLiteral(
             "INSERT INTO POS (ID, dat, UR, IDD, IDDG, uv, nuv) VALUES (?, ?, 1, ?, 0, 1, 2)"),
         {s.student, kDayCardDay, s.subject});
    s.row = gDatabase->lastInsertId();
    return s;
}

// The ways the card is used on the day: the grid of every lesson, lesson 5 marked; the
// option frames of the stored row's subject, left as filled (the row is the subject's
// day, so no other field shows beside it); and the card's save plan without a window.
enum class DayUse { Grid, Untouched, Plan };

QList<Case> DayCardCases(const DaySetup& s, const QList<DayUse>& usesOfCard) {
    QList<Case> cases;
    for (const auto& [column, shown] : kDayFields) {
        for (const QVariant& v : UnshownValues(shown, 0, kDayCardDay)) {
            for (const DayUse use : usesOfCard) {
                static const char* const uses[] = {"the grid, lesson 5 marked",
                                                   "its subject's frames, left",
                                                   "the save plan, lesson 5 marked"};
                Case c;
                c.name = QStringLiteral("Журнал посещаемости, POS.%1 = %2; %3")
                             .arg(QString::fromLatin1(column), Show(v),
                                  QString::fromLatin1(uses[int(use)]));
                c.table = QStringLiteral("POS");
                c.rowid = s.row;
                c.column = QString::fromLatin1(column);
                c.stored = v;
                c.drive = [s, use](Outcome& out) {
                    out.edited = use == DayUse::Untouched ? QStringList() : QStringList{"POS#+"};
                    if (use == DayUse::Plan) {
                        DayCard day = DayCard::Load(*gDatabase, false, s.student, kDayCardDay, 0);
                        for (int r = 0; r < day.lessons.size(); ++r)
                            if (day.lessons[r].lesson == 5) day.press(r, 0, 2);
                        QString error;
                        out.saved = ApplyDayCardSave(*gDatabase, s.student, kDayCardDay,
                                                     day.savePlan(), &error);
                        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
                        return;
                    }
                    frmHPosStud card;
                    card.StudId = s.student;
                    card.PosDate = kDayCardDay;
                    card.OneSubject = use != DayUse::Grid;
                    card.PredId = s.subject;
                    card.show();
                    ProcessEvents();
                    if (use == DayUse::Grid) {
                        for (int r = 1; r < card.HF1->rowCount() - 1; ++r)
                            if (card.HF1->item(r, 0) && card.HF1->item(r, 0)->text() == "5")
                                card.HF1->setCurrentCell(r, 3);
                        Focus(card.HF1);
                        QTest::keyClick(card.HF1, Qt::Key_Space);
                    }
                    QTest::mouseClick(card.Command1, Qt::LeftButton);
                    out.saved = card.result() == QDialog::Accepted;
                    out.open = card.isVisible();
                };
                cases << c;
            }
        }
    }
    return cases;
}

// ---- what a paste into a card's box becomes ----

// A paste into one box of a card, followed to the stored row: the box's text chosen, the
// clipboard's text pasted by Ctrl+V, Ctrl+Z back to the loaded text and the paste again,
// Tab and OK. `refusal`: what the card says instead of saving; `value`: what the column
// then holds (for a list, its code).
struct PasteCase {
    QString name;
    int field = -1;
    QString pasted;
    QString refusal;
    QVariant value;
    // Ctrl+Z comes back to the loaded text: not where a list completes a name in other
    // letters' case (it shows the entry's own, as the program sets it).
    bool undo = true;
};

void PasteByKeys(QWidget* control, const QString& text) {
    QLineEdit* edit = qobject_cast<QLineEdit*>(control);
    if (auto* list = qobject_cast<QComboBox*>(control)) edit = list->lineEdit();
    ASSERT_TRUE(edit);
    Focus(control);
    edit->selectAll();
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(control, Qt::Key_V, Qt::ControlModifier);
}

// The first blank of a name made the break given: a name copied over two lines, or two
// cells of a row.
QString BrokenAt(const QString& name, const QString& lineBreak) {
    const qsizetype blank = name.indexOf(QLatin1Char(' '));
    return blank < 0 ? name + lineBreak : name.left(blank) + lineBreak + name.mid(blank + 1);
}

// The cases of every one-line box of the card of a kind: each text box of a text column,
// each list of codes.
QList<PasteCase> PasteCases(const CardKindDef& def, const QList<CardField>& fields) {
    QList<PasteCase> cases;
    for (int i = 0; i < fields.size(); ++i) {
        const CardField& f = fields.at(i);
        FieldInfo column;
        if (f.name.isEmpty() || f.name.compare(def.idField, Qt::CaseInsensitive) == 0 ||
            !gDatabase->fieldInfo(def.table, f.name, &column))
            continue;
        const QString caption = QLatin1Char('"') + f.caption + QLatin1Char('"');
        auto add = [&](const QString& what, const QString& pasted, const QString& refusal,
                       const QVariant& value) {
            cases << PasteCase{QStringLiteral("%1, «%2», %3").arg(def.title, f.caption, what),
                               i,
                               pasted,
                               refusal,
                               value,
                               !what.contains(QStringLiteral("capitals"))};
        };
        if ((f.kind == kFieldText || f.kind == kFieldNarrowText) && IsTextColumn(column) &&
            f.numeric == 0) {
            const int room = BoxRoom(f, column);
            const QString name = QStringLiteral("Вставка строки");
            for (const auto& [what, pasted] :
                 {std::pair{"a break at the end", name + QStringLiteral("\r\n")},
                  std::pair{"a break at the start", QStringLiteral("\n") + name},
                  std::pair{"a break inside", BrokenAt(name, QStringLiteral("\r\n"))},
                  std::pair{"a tab inside", BrokenAt(name, QStringLiteral("\t"))}})
                add(QString::fromUtf8(what), pasted, QString(),
                    TrimmedText(JoinedLine(pasted).left(room)));
        }
        if (f.kind == kFieldList && !(f.flags & kFlagBoolList)) {
            const QList<ListItem> items = ListCodeItems(f.list);
            if (items.isEmpty()) continue;
            // The first entry: the plain row holds the last.
            const ListItem& item = items.first();
            for (const auto& [what, pasted] :
                 {std::pair{"its entry with a break at the end",
                            item.text + QStringLiteral("\r\n")},
                  std::pair{"its entry with a break at the start",
                            QStringLiteral("\r\n") + item.text},
                  std::pair{"its entry with a break inside",
                            BrokenAt(item.text, QStringLiteral("\n"))},
                  std::pair{"its entry with a tab inside, in capitals",
                            BrokenAt(item.text.toUpper(), QStringLiteral("\t"))}})
                add(QString::fromUtf8(what), pasted, QString(), item.data);
            const QString refusal = f.required ? QStringLiteral(
                                                     "Необходимо обязательно выбрать "
                                                     "строку в списке ") +
                                                     caption + QLatin1Char('.')
                                               : QString();
            // A name of no entry: an optional list keeps its code, a required one asks.
            add(QStringLiteral("a name of no entry with a break"),
                QStringLiteral("Нет такой строки\r\n"), refusal, QVariant());
            // Emptied by the user: no entry; a user's role emptied is a plain user's.
            const bool role = def.kind == kKindUsers && f.name == QLatin1String("ROLE");
            add(QStringLiteral("emptied"), QString(), refusal, role ? int(kRoleUser) : 0);
        }
    }
    return cases;
}

// Runs a paste case on the plain row of the kind, in a transaction put back afterwards.
void RunPasteCase(ChangeWatch& watch, const CardKindDef& def, qint64 rowid, qint64 key,
                  const QList<CardField>& fields, const PasteCase& c) {
    SCOPED_TRACE(c.name.toStdString());
    const CardField& f = fields.at(c.field);
    const QString read = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                             .arg(QuoteIdent(f.name), QuoteIdent(def.table));
    ASSERT_TRUE(gDatabase->begin());
    const QVariant before = gDatabase->scalar(read, {rowid});
    watch.clear();
    PromptScript script;
    bool open = false;
    const bool saved = RunCard(def.kind, key, false, [&](frmSD1& card) {
        QWidget* control = card.Элемент(c.field);
        ASSERT_TRUE(control);
        const QString loaded = card.text(c.field);
        if (c.pasted.isEmpty()) {
            Focus(control);
            TypeInto(card, control->objectName(), QString());
        } else {
            if (c.undo) {
                PasteByKeys(control, c.pasted);
                QTest::keyClick(control, Qt::Key_Z, Qt::ControlModifier);
                EXPECT_EQ(card.text(c.field), loaded) << "Ctrl+Z";
            }
            PasteByKeys(control, c.pasted);
        }
        QTest::keyClick(card.focusWidget(), Qt::Key_Tab);
        QTest::mouseClick(card.findChild<QPushButton*>(QStringLiteral("Ok")), Qt::LeftButton);
        open = card.isVisible();
    });
    const QStringList said = MessageTexts(script);
    if (c.refusal.isEmpty()) {
        EXPECT_TRUE(said.isEmpty()) << said.join('|').toStdString();
        EXPECT_TRUE(saved);
        const QVariant after = gDatabase->scalar(read, {rowid});
        const QVariant expected = c.value.isValid() ? c.value : before;
        EXPECT_EQ(after.toString(), expected.toString());
        // Nothing but the pasted field changes.
        QStringList changed;
        if (after.toString() != before.toString())
            changed << def.table + QLatin1Char('#') + QString::number(rowid) + QLatin1Char('.') +
                           column(def, f.name);
        EXPECT_EQ(watch.keys(), changed) << watch.described().join('\n').toStdString();
    } else {
        EXPECT_EQ(said, QStringList{c.refusal});
        EXPECT_TRUE(open);
        EXPECT_TRUE(watch.keys().isEmpty()) << watch.described().join('\n').toStdString();
    }
    ASSERT_TRUE(gDatabase->rollback());
}

// ---- the table ----

class WriteBackSweep : public CardTest {};

}  // namespace

// The card of every kind that has one, "Параметры" and the day card, one after another
// on one copy of the sample database: about four hundred cases, each rolled back.
TEST_F(WriteBackSweep, EveryWindowGivesBackWhatTheUserDidNotChange) {
    QList<Case> cases;
    for (const DirectoryKindDef& k : DirectoryKindDefs()) {
        if (!FindCardKind(k.kind) || !CardKindHasFields(k.kind)) continue;
        const QList<Case> card = CardCases(k.kind);
        // The chairs' card has one field, the lesson times' one text beside its key:
        // nothing beside them for the user to edit.
        if (k.kind == kKindChairs || k.kind == kKindLessonTimes)
            EXPECT_TRUE(card.isEmpty()) << k.table;
        else
            EXPECT_FALSE(card.isEmpty()) << k.table;
        cases << card;
    }
    const QList<Case> options = OptionCases();
    EXPECT_FALSE(options.isEmpty());
    cases << options << DayCardCases(StoreDay(), {DayUse::Grid, DayUse::Untouched, DayUse::Plan});
    ChangeWatch watch;
    for (const Case& c : cases) RunCase(watch, c);
}

// Every one-line box of every card (its text boxes, its lists) × a paste with a line break
// at its end, at its start, inside, a tab inside × Ctrl+Z × Tab and OK, followed to the
// stored row: a text is stored trimmed, as one line; a list stores the code of the entry
// the pasted name names, as a stored name is found; a name of no entry keeps an optional
// list's code (a required one asks for an entry), and only a list the user emptied stores
// no entry. Nothing else of the row changes.
TEST_F(WriteBackSweep, EveryBoxOfACardTakesAPasteToTheStoredRow) {
    ChangeWatch watch;
    int boxes = 0;
    for (const DirectoryKindDef& k : DirectoryKindDefs()) {
        const CardKindDef* def = FindCardKind(k.kind);
        if (!def || !CardKindHasFields(k.kind) || k.kind == kKindLessonTimes) continue;
        const qint64 rowid = PlainRow(*def);
        const qint64 key = KeyOfRow(*def, rowid);
        const QList<CardField> fields = CardFieldsFor(k.kind, 0);
        const QList<PasteCase> cases = PasteCases(*def, fields);
        for (const PasteCase& c : cases) RunPasteCase(watch, *def, rowid, key, fields, c);
        boxes += int(cases.size());
    }
    EXPECT_GT(boxes, 0);
}

// A row beside a second stored row that meets it by the name key (an older file's twin:
// the name in capitals, or with a no-break space for its blank), and a load whose classroom
// type is not its classroom's: another field edited and OK writes that field alone, on
// either row of the pair.
TEST_F(WriteBackSweep, ATwinRowAndTheColumnsACardDoesNotShowAreGivenBack) {
    ChangeWatch watch;
    QList<Case> cases;
    for (const DirectoryKindDef& k : DirectoryKindDefs()) {
        const CardKindDef* def = FindCardKind(k.kind);
        if (!def || !CardKindHasFields(k.kind)) continue;
        const QList<CardField> fields = CardFieldsFor(k.kind, 0);
        for (int i = 0; i < fields.size(); ++i) {
            const CardField& f = fields.at(i);
            FieldInfo info;
            if (f.required != 2 || (f.kind != kFieldText && f.kind != kFieldNarrowText) ||
                !gDatabase->fieldInfo(def->table, f.name, &info))
                continue;
            const int other = OtherField(fields, def->table, i);
            if (other < 0) continue;
            const qint64 first = PlainRow(*def);
            const qint64 twin = PlainRow(*def);
            const QString name = PlainValue(f, info).toString();
            for (const auto& [what, twinName] :
                 {std::pair{"in capitals", name.toUpper()},
                  std::pair{"with a no-break space",
                            QString(name).replace(QLatin1Char(' '), QChar(0x00A0))}}) {
                for (const qint64 rowid : {first, twin}) {
                    const qint64 key = KeyOfRow(*def, rowid);
                    const CardField o = fields.at(other);
                    FieldInfo otherColumn;
                    gDatabase->fieldInfo(def->table, o.name, &otherColumn);
                    Case c;
                    c.name = QStringLiteral("%1, «%2» of the %3 row, its twin %4; «%5» edited")
                                 .arg(def->title, f.caption,
                                      rowid == first ? QStringLiteral("first")
                                                     : QStringLiteral("second"),
                                      QString::fromUtf8(what), o.caption);
                    c.table = def->table;
                    c.rowid = twin;
                    c.column = f.name;
                    c.stored = twinName;
                    const DirectoryKind kind = k.kind;
                    const QString table = def->table;
                    c.drive = [kind, key, other, o, otherColumn, table, rowid](Outcome& out) {
                        out.saved = RunCard(kind, key, false, [&](frmSD1& card) {
                            QWidget* edited = card.Элемент(other);
                            if (o.kind == kFieldList)
                                ChooseIn(card, edited->objectName(),
                                         (card.listIndex(other) + 1) % card.listCount(other));
                            else if (o.kind == kFieldCheck)
                                QTest::keyClick(edited, Qt::Key_Space);
                            else
                                TypeInto(card, edited->objectName(),
                                         QStringLiteral("заметка").left(BoxRoom(o, otherColumn)));
                            QTest::mouseClick(card.findChild<QPushButton*>(QStringLiteral("Ok")),
                                              Qt::LeftButton);
                            out.open = card.isVisible();
                        });
                        out.edited = {table + QLatin1Char('#') + QString::number(rowid) +
                                      QLatin1Char('.') + otherColumn.name};
                    };
                    cases << c;
                }
            }
        }
    }
    EXPECT_FALSE(cases.isEmpty());

    // The load's classroom and its type are the row's own: a classroom of another type, of
    // none, and one the classrooms table lacks.
    const CardKindDef* load = FindCardKind(kKindNagr);
    ASSERT_TRUE(load);
    const QList<CardField> fields = CardFieldsFor(kKindNagr, 0);
    const qint64 rowid = PlainRow(*load);
    const qint64 key =
        gDatabase->scalar(QStringLiteral("SELECT IDN FROM SPNAGR WHERE rowid = ?"), {rowid})
            .toLongLong();
    Exec(
        QStringLiteral("INSERT INTO SPAUD (NAIM, SOKR) VALUES ('Тип один', 'Т1'), "
                       "('Тип два', 'Т2')"));
    const qint64 type1 =
        gDatabase->scalar(QStringLiteral("SELECT IDT FROM SPAUD WHERE NAIM='Тип один'"))
            .toLongLong();
    const qint64 type2 =
        gDatabase->scalar(QStringLiteral("SELECT IDT FROM SPAUD WHERE NAIM='Тип два'"))
            .toLongLong();
    Exec(QStringLiteral("INSERT INTO SPKAUD (IDT, KAUDI) VALUES (?, 'А-1'), (NULL, 'А-2')"),
         {type1});
    const qint64 typed =
        gDatabase->scalar(QStringLiteral("SELECT IDA FROM SPKAUD WHERE KAUDI='А-1'")).toLongLong();
    const qint64 untyped =
        gDatabase->scalar(QStringLiteral("SELECT IDA FROM SPKAUD WHERE KAUDI='А-2'")).toLongLong();
    Exec(QStringLiteral("UPDATE SPNAGR SET IDT = ? WHERE rowid = ?"), {type2, rowid});
    const int note = [&] {
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).name.compare(QStringLiteral("MEMO"), Qt::CaseInsensitive) == 0 ||
                fields.at(i).caption == QStringLiteral("Примечание"))
                return i;
        return OtherField(fields, load->table, 0);
    }();
    ASSERT_GE(note, 0);
    const CardField noteField = fields.at(note);
    FieldInfo noteColumn;
    ASSERT_TRUE(gDatabase->fieldInfo(load->table, noteField.name, &noteColumn));
    for (const auto& [what, classroom] :
         {std::pair{"a classroom of another type", typed},
          std::pair{"a classroom of no type", untyped},
          std::pair{"a classroom the table lacks", qint64(987654)}}) {
        Case c;
        c.name = QStringLiteral("Нагрузка, IDA = %1; «%2» edited")
                     .arg(QString::fromUtf8(what), noteField.caption);
        c.table = QStringLiteral("SPNAGR");
        c.rowid = rowid;
        c.column = QStringLiteral("IDA");
        c.stored = classroom;
        c.drive = [key, note, rowid, noteColumn](Outcome& out) {
            out.saved = RunCard(kKindNagr, key, false, [&](frmSD1& card) {
                TypeInto(card, card.Элемент(note)->objectName(), QStringLiteral("заметка"));
                QTest::mouseClick(card.findChild<QPushButton*>(QStringLiteral("Ok")),
                                  Qt::LeftButton);
                out.open = card.isVisible();
            });
            out.edited = {QStringLiteral("SPNAGR#%1.%2").arg(rowid).arg(noteColumn.name)};
        };
        cases << c;
    }
    for (const Case& c : cases) RunCase(watch, c);
}

// Every text box of every card and of "Параметры", loaded with a text longer than its field
// (an older file's): a text pasted in its place, longer still, is stored cut to the field's
// size; the loaded text only shortened (its last letter taken) is stored as the user left it.
TEST_F(WriteBackSweep, ALoadedTextLongerThanItsFieldTakesNewTextOnlyUpToTheField) {
    struct Box {
        QString name;
        QString table;
        qint64 rowid;
        QString column;
        int room;
        std::function<bool(const std::function<void(QWidget& window, QLineEdit* box)>&)> run;
    };
    QList<Box> boxes;
    for (const DirectoryKindDef& k : DirectoryKindDefs()) {
        const CardKindDef* def = FindCardKind(k.kind);
        if (!def || !CardKindHasFields(k.kind)) continue;
        const QList<CardField> fields = CardFieldsFor(k.kind, 0);
        const qint64 rowid = PlainRow(*def);
        const qint64 key = KeyOfRow(*def, rowid);
        for (int i = 0; i < fields.size(); ++i) {
            const CardField& f = fields.at(i);
            FieldInfo column;
            if ((f.kind != kFieldText && f.kind != kFieldNarrowText) || f.numeric != 0 ||
                !gDatabase->fieldInfo(def->table, f.name, &column) || !IsTextColumn(column))
                continue;
            const DirectoryKind kind = k.kind;
            boxes << Box{def->title + QStringLiteral(", «") + f.caption + QStringLiteral("»"),
                         def->table,
                         rowid,
                         f.name,
                         BoxRoom(f, column),
                         [kind, key, i](const auto& drive) {
                             return RunCard(kind, key, false, [&](frmSD1& card) {
                                 drive(card, qobject_cast<QLineEdit*>(card.Элемент(i)));
                                 QTest::mouseClick(
                                     card.findChild<QPushButton*>(QStringLiteral("Ok")),
                                     Qt::LeftButton);
                             });
                         }};
        }
    }
    FieldInfo naim;
    ASSERT_TRUE(gDatabase->fieldInfo(QStringLiteral("RASP"), QStringLiteral("NAIM"), &naim));
    boxes << Box{QStringLiteral("Параметры, txtNaim"),
                 QStringLiteral("RASP"),
                 gDatabase->scalar(QStringLiteral("SELECT min(rowid) FROM RASP")).toLongLong(),
                 QStringLiteral("NAIM"),
                 naim.size,
                 [](const auto& drive) {
                     frmOption d;
                     d.show();
                     auto* box = d.findChild<QLineEdit*>(QStringLiteral("txtNaim"));
                     ShowPageOf(d, box);
                     drive(d, box);
                     QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdOK")),
                                       Qt::LeftButton);
                     return d.result() == QDialog::Accepted;
                 }};
    ASSERT_GT(boxes.size(), 1);
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name.toStdString());
        const QString loaded = Long(b.room + 22);
        const QString read = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                 .arg(QuoteIdent(b.column), QuoteIdent(b.table));
        const QString pasted = QString(b.room + 40, QChar(u'ж'));
        for (const bool shortened : {false, true}) {
            ASSERT_TRUE(gDatabase->begin());
            Exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                     .arg(QuoteIdent(b.table), QuoteIdent(b.column)),
                 {loaded, b.rowid});
            PromptScript script;
            const bool saved = b.run([&](QWidget&, QLineEdit* box) {
                ASSERT_TRUE(box);
                EXPECT_EQ(box->text(), loaded);
                Focus(box);
                if (shortened) {
                    box->end(false);
                    QTest::keyClick(box, Qt::Key_Backspace);
                    // Typed at the end of it: no room.
                    QTest::keyClick(box, Qt::Key_X);
                } else {
                    box->selectAll();
                    QGuiApplication::clipboard()->setText(pasted);
                    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
                }
            });
            EXPECT_TRUE(saved) << MessageTexts(script).join('|').toStdString();
            EXPECT_EQ(gDatabase->scalar(read, {b.rowid}).toString(),
                      shortened ? TrimmedText(loaded.chopped(1)) : pasted.left(b.room));
            ASSERT_TRUE(gDatabase->rollback());
        }
    }
}
