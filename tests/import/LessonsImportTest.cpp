// The lessons import: the default period, the list of the source's lessons, the
// window, and the merge by natural keys.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <tuple>

#include "db/SharedState.h"
#include "db/TextRules.h"
#include "import/Form1.h"
#include "import/LessonsImport.h"
#include "platform/ListView.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "platform/TextFit.h"
#include "support/CutTexts.h"
#include "support/DateKeys.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"
#include "support/TextEnds.h"
#include "support/UserMouse.h"

namespace {

// A schedule program's database: two specialities, teachers, groups, subjects, loads
// 10, 11, 12 linked to 10 and a load 20 of a subgroup, and lessons of February 2026.
QString MakeSource(const QStringList& extra = {}) {
    // The working database, when one is open, is opened again afterwards.
    const QString work = gDatabase ? gDatabase->path() : QString();
    static int made = 0;
    const QString path = OpenEmptyDatabase(QStringLiteral("schedule%1.mdb").arg(++made));
    Exec(QStringLiteral(
        "INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES "
        "(5, '09.02.07', 'ИСП', 'Информационные системы'), (6, '38.02.01', 'Э', 'Экономика')"));
    Exec(
        QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO, TABNOM) VALUES (3, 'Петров П.П.', '17'), "
                       "(4, 'Сидорова С.С.', '18')"));
    Exec(QStringLiteral("INSERT INTO SPTIPZ (IDZ, NAIM) VALUES (1, 'Лекция')"));
    Exec(QStringLiteral(
        "INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM, IDP) VALUES (7, 5, 1, 'ИСП-11', 3), "
        "(8, 6, 2, 'Э-21', NULL)"));
    Exec(
        QStringLiteral("INSERT INTO SPPRED (IDD, KOD, NAIM) VALUES (2, 'ОП.01', 'Математика'), "
                       "(9, 'ОП.02', 'Физика')"));
    Exec(QStringLiteral(
        "INSERT INTO SPNAGR (IDN, IDP, IDG, IDD, IDGG, CHSEM, DATNN, DATKK, IDNN) VALUES "
        "(10, 3, 7, 2, NULL, 72, '2025-09-01', '2026-06-30', 10), "
        "(11, 3, 8, 2, NULL, 36, '2025-09-01', '2026-06-30', 10), "
        "(12, 4, 7, 9, NULL, 36, '2025-09-01', '2026-06-30', 10), "
        "(20, 4, 8, 9, 1, 18, '2026-02-01', '2026-02-28', NULL), "
        "(30, 4, 8, 2, 2, 10, '2024-09-01', '2024-12-31', NULL)"));
    Exec(
        QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDGG, IDD, IDN, IDR) VALUES "
                       "('2026-02-03', 1, 3, 7, NULL, 2, 10, 0), "
                       "('2026-02-02', 2, 3, 8, NULL, 2, 11, NULL), "
                       "('2026-02-04', 3, 4, 7, NULL, 9, 12, 5), "
                       "('2026-02-05', 1, 4, 8, 1, 9, 20, 0), "
                       "('2026-02-06', 2, 4, 8, 2, 2, 30, 0), "
                       "('2026-02-06', 3, 4, 8, NULL, 9, 99, 0), "
                       "('2026-03-02', 1, 3, 7, NULL, 2, 10, 0)"));
    for (const QString& sql : extra) Exec(sql);
    CloseTestDatabase();
    if (!work.isEmpty()) {
        DbError err;
        gDatabase = Database::open(work, true, &err);
    }
    return path;
}

class LessonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        source_ = MakeSource();
        OpenEmptyDatabase(QStringLiteral("work.mdb"));
        ASSERT_TRUE(gDatabase);
        gSchoolMode = 0;
    }
    void TearDown() override { CloseTestDatabase(); }

    LessonsMergeResult merge(const QString& path, QDate from = QDate(2026, 2, 1),
                             QDate to = QDate(2026, 2, 28)) {
        DbError err;
        auto source = LessonsSource::open(path, from, to, &err);
        EXPECT_TRUE(source) << err.description.toStdString();
        if (!source) return {};
        return MergeLessons(gDatabase.get(), *source, from, to);
    }
    // Every row the merge writes, with its keys and texts.
    QStringList merged() {
        QStringList out;
        for (const char* sql :
             {"SELECT IDO, KOD, SOKR, NAIM FROM SPOTD ORDER BY IDO",
              "SELECT IDP, FAMIO, TABNOM, MEMO FROM SPPREP ORDER BY IDP",
              "SELECT IDZ, NAIM, MEMO FROM SPTIPZ ORDER BY IDZ",
              "SELECT IDG, IDO, KURS, NAIM, IDP, MEMO FROM SPGRUP ORDER BY IDG",
              "SELECT IDD, KOD, NAIM, MEMO FROM SPPRED ORDER BY IDD",
              "SELECT IDN, IDP, IDG, IDD, IDGG, CHSEM, MEMO, IDNN FROM SPNAGR ORDER BY IDN",
              "SELECT DAT, UR, IDP, IDG, IDD, IDN FROM UROKI ORDER BY ID"})
            out << rows(QString::fromLatin1(sql));
        return out;
    }
    QStringList rows(const QString& sql) {
        QStringList out;
        auto rs = gDatabase->openRecordset(sql);
        for (; rs && !rs->eof(); rs->moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const QVariant v = rs->value(i);
                cells << (v.isValid() ? v.toString() : QStringLiteral("∅"));
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QString source_;
};

}  // namespace

TEST(LessonsPeriod, DefaultPeriodByTheDayOfTheMonth) {
    struct Case {
        QDate today, from, to;
    } cases[] = {
        {QDate(2026, 3, 15), QDate(2026, 2, 1), QDate(2026, 2, 28)},
        {QDate(2024, 3, 13), QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {QDate(2026, 3, 16), QDate(2026, 3, 1), QDate(2026, 3, 31)},
        {QDate(2026, 1, 1), QDate(2025, 12, 1), QDate(2025, 12, 31)},
    };
    for (const Case& c : cases) {
        QDate from, to;
        DefaultLessonsPeriod(c.today, &from, &to);
        EXPECT_EQ(from, c.from) << c.today.toString().toStdString();
        EXPECT_EQ(to, c.to);
    }
}

TEST_F(LessonsTest, ListShowsThePeriodsLessonsWithoutAProject) {
    const QString path = MakeSource({
        QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDD, IDR) VALUES "
                       "('2026-02-01', 4, 77, 7, 2, 0), ('2026-02-01', 5, 3, 7, 55, 0), "
                       "('2026-02-01', 6, 3, 66, 2, 0)"),
        QStringLiteral(
            "UPDATE SPPRED SET NAIM = 'Физика' || char(13, 10) || 'и астрономия' WHERE IDD = 9"),
    });
    DbError err;
    auto source = LessonsSource::open(path, QDate(2026, 2, 1), QDate(2026, 2, 28), &err);
    ASSERT_TRUE(source);
    QList<LessonListRow> list;
    ASSERT_TRUE(ListSourceLessons(*source, QDate(2026, 2, 1), QDate(2026, 2, 28), &list));
    QStringList got;
    for (const LessonListRow& r : list) got << r.texts.join(QLatin1Char('|'));
    EXPECT_EQ(got, (QStringList{
                       "01.02.2026|4||ИСП-11||Математика",
                       "02.02.2026|2|Петров П.П.|Э-21||Математика",
                       "03.02.2026|1|Петров П.П.|ИСП-11||Математика",
                       "05.02.2026|1|Сидорова С.С.|Э-21|1|Физика и астрономия",
                       "06.02.2026|2|Сидорова С.С.|Э-21|2|Математика",
                       "06.02.2026|3|Сидорова С.С.|Э-21||Физика и астрономия",
                   }));
}

TEST_F(LessonsTest, MergeAddsDirectoriesLoadsWithLinksAndLessons) {
    // A speciality already here under the same short name and name, in other letters.
    Exec(QStringLiteral(
        "INSERT INTO SPOTD (KOD, SOKR, NAIM) VALUES ('старый', 'исп', 'ИНФОРМАЦИОННЫЕ СИСТЕМЫ')"));
    const LessonsMergeResult r = merge(source_);
    ASSERT_TRUE(r.ok) << r.error.description.toStdString();
    // Lessons of the period with a load; the one whose load is missing is skipped.
    EXPECT_EQ(r.lessonsAdded, 4);
    EXPECT_EQ(rows(QStringLiteral("SELECT IDO, KOD, SOKR FROM SPOTD ORDER BY IDO")),
              (QStringList{"1|09.02.07|исп", "2|38.02.01|Э"}));
    EXPECT_EQ(
        rows(QStringLiteral("SELECT G.NAIM, G.KURS, O.SOKR, coalesce(P.FAMIO, '-') FROM SPGRUP G "
                            "JOIN SPOTD O ON O.IDO = G.IDO LEFT JOIN SPPREP P ON P.IDP = G.IDP "
                            "ORDER BY G.NAIM")),
        (QStringList{"ИСП-11|1|исп|Петров П.П.", "Э-21|2|Э|-"}));
    // Loads without a link first (20, then 30, which comes only because a lesson of
    // the period refers to it), linked 0; then 10, 11, 12 linked to the head 10.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT IDN, CHSEM, coalesce(IDNN, '∅') FROM SPNAGR ORDER BY IDN")),
        (QStringList{"1|18|0", "2|10|0", "3|72|3", "4|36|3", "5|36|3"}));
    EXPECT_EQ(
        rows(QStringLiteral("SELECT DAT, UR, IDN FROM UROKI ORDER BY DAT, UR")),
        (QStringList{"2026-02-02|2|4", "2026-02-03|1|3", "2026-02-05|1|1", "2026-02-06|2|2"}));

    // A second import of the month adds no lesson and no directory row.
    const LessonsMergeResult again = merge(source_);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.lessonsAdded, 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM UROKI")), QStringList{"4"});
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM SPNAGR")), QStringList{"5"});
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM SPPREP")), QStringList{"2"});
}

TEST_F(LessonsTest, EmptySubgroupMatchesZeroAndLinksFollowTheHead) {
    Exec(QStringLiteral(
        "INSERT INTO SPOTD (KOD, SOKR, NAIM) VALUES ('', 'ИСП', 'Информационные системы')"));
    Exec(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Петров П.П.')"));
    Exec(QStringLiteral("INSERT INTO SPGRUP (IDO, KURS, NAIM) VALUES (1, 1, 'ИСП-11')"));
    Exec(QStringLiteral("INSERT INTO SPPRED (NAIM) VALUES ('Математика')"));
    Exec(QStringLiteral("INSERT INTO SPNAGR (IDP, IDG, IDD, IDGG, CHSEM) VALUES (1, 1, 1, 0, 1)"));
    // Every load linked to 11: the head is ordered second, so load 10 keeps no link.
    const QString path =
        MakeSource({QStringLiteral("UPDATE SPNAGR SET IDNN = 11 WHERE IDN IN (10, 11, 12)")});
    const LessonsMergeResult r = merge(path);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT IDN, IDGG, CHSEM, coalesce(IDNN, '∅') FROM SPNAGR ORDER BY IDN")),
              (QStringList{"1|0|72|∅", "2|1|18|0", "3|2|10|0", "4|∅|36|4", "5|∅|36|4"}));
}

TEST_F(LessonsTest, FailuresLeaveEveryTableAsItWas) {
    Exec(QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Старый С.С.')"));
    // A group without a speciality ends the import.
    const QString orphan = MakeSource(
        {QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM) VALUES (40, 77, 1, 'Сирота')")});
    EXPECT_FALSE(merge(orphan).ok);
    // A subject without a name as well.
    const QString nameless =
        MakeSource({QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (41, NULL)")});
    EXPECT_FALSE(merge(nameless).ok);
    // And a disk that fills up in the middle.
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many << QStringLiteral("INSERT INTO SPPREP (FAMIO) VALUES ('Преподаватель %1 %2')")
                    .arg(i)
                    .arg(QString(150, QChar(u'Ж')));
    const QString big = MakeSource(many);
    Exec(QStringLiteral("PRAGMA max_page_count = %1")
             .arg(gDatabase->scalar(QStringLiteral("PRAGMA page_count")).toInt()));
    const LessonsMergeResult full = merge(big);
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.error.number, kErrDiskFull);
    EXPECT_EQ(rows(QStringLiteral("SELECT FAMIO FROM SPPREP")), QStringList{"Старый С.С."});
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM SPOTD")), QStringList{"0"});
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM SPNAGR")), QStringList{"0"});
    EXPECT_EQ(gDatabase->transactionDepth(), 0);
}

// Every text the merge writes passes the record card's rule: a text holding a control
// character, a direction mark or a noncharacter (blanks and line breaks at either end
// aside, which the card trims) stops the merge with the source's table, row and field,
// and nothing is stored.
TEST_F(LessonsTest, TextsTheCardWouldRefuseStopTheMergeAndStoreNothing) {
    Exec(
        QStringLiteral("INSERT INTO SPPREP (FAMIO, TABNOM, MEMO) VALUES ('Петров П.П.', '1', "
                       "'старое')"));
    const QString all = QStringLiteral(
        "SELECT (SELECT count(*) FROM SPOTD) || '/' || (SELECT group_concat(FAMIO || ':' || "
        "TABNOM || ':' || MEMO) FROM SPPREP) || '/' || (SELECT count(*) FROM SPTIPZ) || '/' || "
        "(SELECT count(*) FROM SPGRUP) || '/' || (SELECT count(*) FROM SPPRED) || '/' || "
        "(SELECT count(*) FROM SPNAGR) || '/' || (SELECT count(*) FROM UROKI)");
    const QStringList before = rows(all);
    const QString tail =
        QStringLiteral(" содержит управляющий символ или знак направления письма.");
    const struct {
        const char* what;
        QString sql;
        QString message;
    } cases[] = {
        {"a speciality ending in U+FFFE",
         QStringLiteral("INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES "
                        "(53, '40.02.01', 'П', 'Право' || char(65534))"),
         QStringLiteral("В таблице SPOTD источника у записи IDO 53 «Право<U+FFFE>» поле NAIM")},
        {"a teacher with a right-to-left override",
         QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) VALUES (50, 'Зайцев' || char(8238) || "
                        "'А.А.')"),
         QStringLiteral(
             "В таблице SPPREP источника у записи IDP 50 «Зайцев<U+202E>А.А.» поле FAMIO")},
        {"a present teacher's number with an escape character",
         QStringLiteral("UPDATE SPPREP SET TABNOM = char(27) || '17' WHERE IDP = 3"),
         QStringLiteral("В таблице SPPREP источника у записи IDP 3 «Петров П.П.» поле TABNOM")},
        {"a lesson type's note with a line separator",
         QStringLiteral("UPDATE SPTIPZ SET MEMO = 'Лек' || char(8232) || 'ция' WHERE IDZ = 1"),
         QStringLiteral("В таблице SPTIPZ источника у записи IDZ 1 «Лекция» поле MEMO")},
        {"a group with an escape character",
         QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM) VALUES (52, 5, 1, 'Р' || "
                        "char(27) || '11')"),
         QStringLiteral("В таблице SPGRUP источника у записи IDG 52 «Р<U+001B>11» поле NAIM")},
        {"a subject with U+0007",
         QStringLiteral("INSERT INTO SPPRED (IDD, KOD, NAIM) VALUES (51, 'ОП.05', 'Хим' || "
                        "char(7) || 'ия')"),
         QStringLiteral("В таблице SPPRED источника у записи IDD 51 «Хим<U+0007>ия» поле NAIM")},
        // A note keeps its line breaks, but a tab is no line break.
        {"a subject's note with a tab",
         QStringLiteral(
             "UPDATE SPPRED SET MEMO = 'Высшая' || char(9) || 'математика' WHERE IDD = 2"),
         QStringLiteral("В таблице SPPRED источника у записи IDD 2 «Математика» поле MEMO")},
        {"a load's note with a right-to-left mark",
         QStringLiteral("UPDATE SPNAGR SET MEMO = 'по' || char(8207) || 'ток' WHERE IDN = 10"),
         QStringLiteral("В таблице SPNAGR источника у записи IDN 10 поле MEMO")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LessonsMergeResult r = merge(MakeSource({c.sql}));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.number, kErrConstraint);
        EXPECT_EQ(r.error.description, c.message + tail);
        EXPECT_EQ(rows(all), before);
        EXPECT_EQ(gDatabase->transactionDepth(), 0);
    }
    // Blanks and a line break at either end go as the card trims them: the teacher is
    // found by his trimmed name, his note is stored trimmed, and no row is added.
    ASSERT_TRUE(merge(source_).ok);
    const QString counts = QStringLiteral(
        "SELECT (SELECT count(*) FROM SPOTD) || '/' || (SELECT count(*) FROM SPPREP) || '/' || "
        "(SELECT count(*) FROM SPTIPZ) || '/' || (SELECT count(*) FROM SPGRUP) || '/' || "
        "(SELECT count(*) FROM SPPRED) || '/' || (SELECT count(*) FROM SPNAGR) || '/' || "
        "(SELECT count(*) FROM UROKI)");
    const QStringList merged = rows(counts);
    const LessonsMergeResult edges = merge(MakeSource({QStringLiteral(
        "UPDATE SPPREP SET FAMIO = ' ' || FAMIO || char(9), MEMO = ' каб. 5' || char(13) || "
        "char(10) WHERE IDP = 4")}));
    EXPECT_TRUE(edges.ok) << edges.error.description.toStdString();
    EXPECT_EQ(rows(counts), merged);
    EXPECT_EQ(rows(QStringLiteral("SELECT FAMIO, TABNOM, coalesce(MEMO, '∅') FROM SPPREP ORDER BY "
                                  "IDP")),
              (QStringList{"Петров П.П.|17|∅", "Сидорова С.С.|18|каб. 5"}));
}

namespace {

// The texts the merge writes, by the source's table, key and field.
struct SourceText {
    const char* table;
    const char* key;
    const char* field;
};
const SourceText kSourceTexts[] = {
    {"SPOTD", "IDO", "KOD"},    {"SPOTD", "IDO", "SOKR"},    {"SPOTD", "IDO", "NAIM"},
    {"SPPREP", "IDP", "FAMIO"}, {"SPPREP", "IDP", "TABNOM"}, {"SPPREP", "IDP", "MEMO"},
    {"SPTIPZ", "IDZ", "NAIM"},  {"SPTIPZ", "IDZ", "MEMO"},   {"SPGRUP", "IDG", "NAIM"},
    {"SPGRUP", "IDG", "MEMO"},  {"SPPRED", "IDD", "KOD"},    {"SPPRED", "IDD", "NAIM"},
    {"SPPRED", "IDD", "MEMO"},  {"SPNAGR", "IDN", "MEMO"},
};

// The natural keys of the merge: the names it finds rows by.
const QList<SourceText> kNameKeys = {{"SPOTD", "IDO", "SOKR"},   {"SPOTD", "IDO", "NAIM"},
                                     {"SPPREP", "IDP", "FAMIO"}, {"SPTIPZ", "IDZ", "NAIM"},
                                     {"SPGRUP", "IDG", "NAIM"},  {"SPPRED", "IDD", "NAIM"}};

// The schedule with every text of the source set, notes included.
QString MakeSourceWithNotes() {
    return MakeSource({
        QStringLiteral("UPDATE SPPREP SET MEMO = 'каб. ' || IDP"),
        QStringLiteral("UPDATE SPTIPZ SET MEMO = 'лк'"),
        QStringLiteral("UPDATE SPGRUP SET MEMO = 'староста ' || IDG"),
        QStringLiteral("UPDATE SPPRED SET MEMO = 'цикл ' || IDD"),
        QStringLiteral("UPDATE SPNAGR SET MEMO = 'поток ' || IDN"),
    });
}

// The source's tables read, each text of the fields given changed by `change`.
std::unique_ptr<LessonsSource> ChangedSource(const LessonsSource& source,
                                             const QList<SourceText>& fields,
                                             const std::function<QString(const QString&)>& change,
                                             bool firstRowOnly = false) {
    QList<std::pair<QString, SourceTable>> tables;
    for (const char* name : {"SPOTD", "SPPREP", "SPTIPZ", "SPGRUP", "SPPRED", "SPNAGR", "UROKI"}) {
        SourceTable t = source.table(QString::fromLatin1(name));
        for (const SourceText& f : fields) {
            if (qstrcmp(f.table, name) != 0) continue;
            const int column = t.column(QString::fromLatin1(f.field));
            for (int r = 0; r < t.rows.size() && column >= 0; ++r) {
                const QVariant v = t.rows[r].value(column);
                if (v.isNull() || v.toString().isEmpty()) continue;
                t.rows[r][column] = change(v.toString());
                if (firstRowOnly) break;
            }
        }
        tables.append({QString::fromLatin1(name), t});
    }
    return LessonsSource::fromTables(tables);
}

}  // namespace

// Every text the merge writes is trimmed as the record card trims it, and that one text
// is checked, matched by its natural key and stored: in new rows and in rows found. A
// source whose texts carry blanks or format characters of any kind at either end stores
// what the same source without them stores, and merged again over what it stored, or
// over rows whose names carry such ends as older files hold them, adds no row; a text
// with a character no stored text may hold inside it, blanks at its ends or not, stops
// the merge.
TEST_F(LessonsTest, EveryTextIsTrimmedAsTheCardTrimsAndMatchedAndStoredSo) {
    const QString path = MakeSourceWithNotes();
    const QDate from(2026, 2, 1), to(2026, 2, 28);
    DbError err;
    const std::unique_ptr<LessonsSource> plain = LessonsSource::open(path, from, to, &err);
    ASSERT_TRUE(plain) << err.description.toStdString();
    const QList<SourceText> all(std::begin(kSourceTexts), std::end(kSourceTexts));
    // Each merge below goes into the empty working database within a transaction of
    // its own that then rolls back, so each starts from nothing, keys included.
    QStringList expected;
    {
        Transaction empty(gDatabase.get());
        ASSERT_TRUE(MergeLessons(gDatabase.get(), *plain, from, to).ok);
        expected = merged();
    }
    ASSERT_EQ(expected.size(), 2 + 2 + 1 + 2 + 2 + 5 + 4);
    ASSERT_TRUE(expected.contains(QStringLiteral("1|Петров П.П.|17|каб. 3")));
    ASSERT_EQ(rows(QStringLiteral("SELECT count(*) FROM SPPREP")), QStringList{"0"});

    // The natural keys of the working rows, edged as an older file holds them.
    const std::pair<const char*, const char*> keys[] = {{"SPOTD", "SOKR"},   {"SPOTD", "NAIM"},
                                                        {"SPPREP", "FAMIO"}, {"SPTIPZ", "NAIM"},
                                                        {"SPGRUP", "NAIM"},  {"SPPRED", "NAIM"}};
    for (const TextEnd& e : TextEnds()) {
        for (const bool before : {true, false}) {
            SCOPED_TRACE(std::string(e.name) + (before ? " before" : " after"));
            const QString end = e.text;
            const std::unique_ptr<LessonsSource> edged = ChangedSource(
                *plain, all, [&](const QString& t) { return before ? end + t : t + end; });
            {
                // Into the empty database: the new rows hold the trimmed texts.
                Transaction empty(gDatabase.get());
                const LessonsMergeResult r = MergeLessons(gDatabase.get(), *edged, from, to);
                ASSERT_TRUE(r.ok) << r.error.description.toStdString();
                EXPECT_EQ(merged(), expected);
            }
            {
                // Over what the plain source stored: every row is found by its trimmed
                // key and keeps its trimmed texts; no row is added.
                Transaction empty(gDatabase.get());
                ASSERT_TRUE(MergeLessons(gDatabase.get(), *plain, from, to).ok);
                const LessonsMergeResult r = MergeLessons(gDatabase.get(), *edged, from, to);
                ASSERT_TRUE(r.ok) << r.error.description.toStdString();
                EXPECT_EQ(r.lessonsAdded, 0);
                EXPECT_EQ(merged(), expected);
            }
            {
                // Over rows whose names carry the end, as an older import stored them:
                // each is found by its trimmed name, and no row is added.
                Transaction empty(gDatabase.get());
                ASSERT_TRUE(MergeLessons(gDatabase.get(), *plain, from, to).ok);
                for (const auto& [table, field] : keys)
                    Exec(QStringLiteral("UPDATE %1 SET %2 = %3")
                             .arg(QString::fromLatin1(table), QString::fromLatin1(field),
                                  before
                                      ? QStringLiteral("? || %1").arg(QString::fromLatin1(field))
                                      : QStringLiteral("%1 || ?").arg(QString::fromLatin1(field))),
                         {end});
                const QStringList edgedRows = merged();
                for (const LessonsSource* source : {plain.get(), edged.get()}) {
                    const LessonsMergeResult r = MergeLessons(gDatabase.get(), *source, from, to);
                    ASSERT_TRUE(r.ok) << r.error.description.toStdString();
                    EXPECT_EQ(r.lessonsAdded, 0);
                    EXPECT_EQ(merged(), edgedRows);
                }
            }
        }
    }

    // A character no stored text may hold, inside the text: in every field the merge
    // writes, the merge stops there, names the field and stores nothing.
    Transaction empty(gDatabase.get());
    ASSERT_TRUE(MergeLessons(gDatabase.get(), *plain, from, to).ok);
    for (const SourceText& f : all) {
        for (const QString& end : {QString(), QStringLiteral(" \t")}) {
            SCOPED_TRACE(std::string(f.table) + "." + f.field + (end.isEmpty() ? "" : " trimmed"));
            const std::unique_ptr<LessonsSource> unsafe = ChangedSource(
                *plain, {f},
                [&](const QString& t) { return end + t.left(1) + QChar(0x202E) + t.mid(1) + end; },
                true);
            const LessonsMergeResult r = MergeLessons(gDatabase.get(), *unsafe, from, to);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error.number, kErrConstraint);
            EXPECT_TRUE(r.error.description.startsWith(
                QStringLiteral("В таблице %1 источника у записи %2 ")
                    .arg(QString::fromLatin1(f.table), QString::fromLatin1(f.key))))
                << r.error.description.toStdString();
            EXPECT_TRUE(r.error.description.endsWith(
                QStringLiteral(" поле %1 содержит управляющий символ или знак направления письма.")
                    .arg(QString::fromLatin1(f.field))))
                << r.error.description.toStdString();
            EXPECT_EQ(merged(), expected);
        }
    }
}

// Every text the merge writes, by its kind, with a line break of each kind inside it (LF,
// CR LF, CR): a note (a MEMO field) is stored with its lines as the source holds them,
// every other text has the break joined into one blank, as a one-line box joins it; the
// merge is refused for none of them.
TEST_F(LessonsTest, ANoteKeepsItsLineBreaksAndEveryOtherTextIsOneLine) {
    const QString path = MakeSourceWithNotes();
    const QDate from(2026, 2, 1), to(2026, 2, 28);
    DbError err;
    const std::unique_ptr<LessonsSource> plain = LessonsSource::open(path, from, to, &err);
    ASSERT_TRUE(plain) << err.description.toStdString();
    const std::pair<const char*, QString> breaks[] = {{"LF", QStringLiteral("\n")},
                                                      {"CR LF", QStringLiteral("\r\n")},
                                                      {"CR", QStringLiteral("\r")}};
    for (const SourceText& f : kSourceTexts) {
        const QString field = QString::fromLatin1(f.field);
        const bool note = field == QLatin1String("MEMO");
        for (const auto& [name, lineBreak] : breaks) {
            SCOPED_TRACE(std::string(f.table) + "." + f.field + " " + name);
            QString before, sent;
            const std::unique_ptr<LessonsSource> broken = ChangedSource(
                *plain, {f},
                [&](const QString& t) {
                    before = t;
                    sent = t.left(1) + lineBreak + t.mid(1);
                    return sent;
                },
                true);
            ASSERT_FALSE(sent.isEmpty());
            QStringList expected;
            {
                // The plain source's rows, the text changed as it is to be stored.
                Transaction empty(gDatabase.get());
                ASSERT_TRUE(MergeLessons(gDatabase.get(), *plain, from, to).ok);
                QString stored = sent;
                if (!note) stored.replace(lineBreak, QStringLiteral(" "));
                Exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?")
                         .arg(QString::fromLatin1(f.table), field),
                     {stored, before});
                expected = merged();
            }
            Transaction empty(gDatabase.get());
            const LessonsMergeResult r = MergeLessons(gDatabase.get(), *broken, from, to);
            ASSERT_TRUE(r.ok) << r.error.description.toStdString();
            EXPECT_EQ(r.lessonsAdded, 4);
            EXPECT_EQ(merged(), expected);
        }
    }
}

// A source whose names carry another kind of blank or a character that shows nothing
// between their letters (the teacher 'П\u200Bетров П.П.', or 'Петров\u00A0П.П.' with a
// no-break space for the blank) meets the rows stored under the plain names: merged over them it
// adds no directory row and no load, and its lessons go to the stored teachers, groups and
// subjects. Into an empty database its rows keep the names as the source writes them,
// trimmed at their ends; and stored names carrying such characters meet a plain source.
TEST_F(LessonsTest, NamesMeetTheStoredOnesWhateverUnseenCharactersTheyCarry) {
    const QDate from(2026, 2, 1), to(2026, 2, 28);
    DbError err;
    const std::unique_ptr<LessonsSource> plain = LessonsSource::open(source_, from, to, &err);
    ASSERT_TRUE(plain) << err.description.toStdString();
    const QList<SourceText>& names = kNameKeys;
    QStringList expected;
    {
        Transaction empty(gDatabase.get());
        ASSERT_TRUE(MergeLessons(gDatabase.get(), *plain, from, to).ok);
        expected = merged();
    }
    ASSERT_EQ(rows(QStringLiteral("SELECT count(*) FROM UROKI")), QStringList{"0"});
    for (const TextInside& inside : TextInsides()) {
        SCOPED_TRACE(inside.name);
        const std::unique_ptr<LessonsSource> carried =
            ChangedSource(*plain, names, [&](const QString& t) { return WithInside(inside, t); });
        {
            // Over the rows the plain source stored, its lessons gone: no row beside them,
            // the lessons come in again with the stored keys.
            Transaction undo(gDatabase.get());
            ASSERT_TRUE(MergeLessons(gDatabase.get(), *plain, from, to).ok);
            Exec(QStringLiteral("DELETE FROM UROKI"));
            const LessonsMergeResult r = MergeLessons(gDatabase.get(), *carried, from, to);
            ASSERT_TRUE(r.ok) << r.error.description.toStdString();
            EXPECT_EQ(r.lessonsAdded, 4);
            EXPECT_EQ(merged(), expected);
        }
        {
            // Into the empty database: the names as the source writes them.
            Transaction undo(gDatabase.get());
            const LessonsMergeResult r = MergeLessons(gDatabase.get(), *carried, from, to);
            ASSERT_TRUE(r.ok) << r.error.description.toStdString();
            EXPECT_EQ(KeyedRows(merged()), KeyedRows(expected));
            EXPECT_EQ(
                rows(QStringLiteral("SELECT FAMIO FROM SPPREP ORDER BY IDP")),
                (QStringList{TrimmedText(WithInside(inside, QStringLiteral("Петров П.П."))),
                             TrimmedText(WithInside(inside, QStringLiteral("Сидорова С.С.")))}));
        }
        {
            // Stored names that carry the character, as an older file holds them, meet the
            // plain source: nothing is added.
            Transaction undo(gDatabase.get());
            ASSERT_TRUE(MergeLessons(gDatabase.get(), *plain, from, to).ok);
            for (const SourceText& f : names) {
                const QString table = QString::fromLatin1(f.table);
                const QString field = QString::fromLatin1(f.field);
                const QString key = QString::fromLatin1(f.key);
                for (const QString& row : rows(
                         QStringLiteral("SELECT %1 || '|' || %2 FROM %3").arg(key, field, table))) {
                    const QStringList cells = row.split(QLatin1Char('|'));
                    Exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, field, key),
                         {WithInside(inside, cells.at(1)), cells.at(0)});
                }
            }
            const QStringList carriedRows = merged();
            const LessonsMergeResult r = MergeLessons(gDatabase.get(), *plain, from, to);
            ASSERT_TRUE(r.ok) << r.error.description.toStdString();
            EXPECT_EQ(r.lessonsAdded, 0);
            EXPECT_EQ(merged(), carriedRows);
        }
    }
}

// Every character that shows nothing of its own, not a sample: every White_Space
// character and Hangul filler in place of the names' blanks, every other
// Default_Ignorable_Code_Point between their letters, each at their ends too. Merged over
// the rows a plain source stored, no name makes a twin: no directory row or load is added
// and the lessons go to the stored teachers, groups and subjects. A character that
// changes the direction of writing stops the merge, and nothing is stored.
TEST_F(LessonsTest, NoUnseenCharacterMakesATwinOfANameSweep) {
    const QDate from(2026, 2, 1), to(2026, 2, 28);
    DbError err;
    const std::unique_ptr<LessonsSource> plain = LessonsSource::open(source_, from, to, &err);
    ASSERT_TRUE(plain) << err.description.toStdString();
    const QList<SourceText>& names = kNameKeys;
    Transaction stored(gDatabase.get());
    ASSERT_TRUE(MergeLessons(gDatabase.get(), *plain, from, to).ok);
    const QStringList expected = merged();
    Exec(QStringLiteral("DELETE FROM UROKI"));
    const QStringList withoutLessons = merged();
    // Each merge takes the next characters, one for each name of the source; those that
    // change the direction of writing go by themselves.
    for (const bool direction : {false, true}) {
        QList<TextInside> all;
        for (const TextInside& inside : UnseenCharacters())
            if (ChangesDirection(inside) == direction) all << inside;
        ASSERT_FALSE(all.isEmpty());
        qsizetype next = 0;
        while (next < all.size()) {
            const qsizetype first = next;
            const std::unique_ptr<LessonsSource> carried =
                ChangedSource(*plain, names, [&](const QString& t) {
                    return next < all.size() ? WithInside(all.at(next++), t) : t;
                });
            QStringList carriedBy;
            for (qsizetype i = first; i < next; ++i)
                carriedBy << QString::fromLatin1(all.at(i).name);
            SCOPED_TRACE(carriedBy.join(QLatin1Char(' ')).toStdString());
            Transaction undo(gDatabase.get());
            const LessonsMergeResult r = MergeLessons(gDatabase.get(), *carried, from, to);
            if (direction) {
                EXPECT_FALSE(r.ok);
                EXPECT_EQ(merged(), withoutLessons);
                continue;
            }
            ASSERT_TRUE(r.ok) << r.error.description.toStdString();
            EXPECT_EQ(r.lessonsAdded, 4);
            EXPECT_EQ(merged(), expected);
        }
    }
}

namespace {

// The source's tables read, the one value of a row (by its key) and field set.
std::unique_ptr<LessonsSource> WithValue(const LessonsSource& source, const char* table,
                                         const char* keyField, qint64 key, const char* field,
                                         const QVariant& value) {
    QList<std::pair<QString, SourceTable>> tables;
    for (const char* name : {"SPOTD", "SPPREP", "SPTIPZ", "SPGRUP", "SPPRED", "SPNAGR", "UROKI"}) {
        SourceTable t = source.table(QString::fromLatin1(name));
        const int k = t.column(QString::fromLatin1(keyField));
        const int f = t.column(QString::fromLatin1(field));
        for (QVariantList& row : t.rows)
            if (qstrcmp(name, table) == 0 && row.value(k).toLongLong() == key) row[f] = value;
        tables.append({QString::fromLatin1(name), t});
    }
    return LessonsSource::fromTables(tables);
}

}  // namespace

// A text the record card requires (a speciality's code, short name and name, a teacher's
// name, the name of a lesson type, a group and a subject), missing in the source or
// nothing but blanks of any kind, stops the merge, over a stored row as in a new one:
// nothing is stored, and the reason names the source's table, record and field. A text
// the card may leave empty is stored as the card stores it, as no value.
TEST_F(LessonsTest, ARequiredTextEmptyOnceTrimmedStopsTheMergeAndStoresNothing) {
    // The speciality of the source's first group is here already, with its code.
    Exec(
        QStringLiteral("INSERT INTO SPOTD (KOD, SOKR, NAIM) VALUES ('090305', 'ИСП', "
                       "'Информационные системы')"));
    const QDate from(2026, 2, 1), to(2026, 2, 28);
    DbError err;
    const std::unique_ptr<LessonsSource> plain = LessonsSource::open(source_, from, to, &err);
    ASSERT_TRUE(plain) << err.description.toStdString();
    auto stored = [this] {
        QStringList out;
        for (const char* sql : {"SELECT IDO, KOD, SOKR, NAIM FROM SPOTD ORDER BY IDO",
                                "SELECT IDP, FAMIO, TABNOM, MEMO FROM SPPREP ORDER BY IDP",
                                "SELECT IDZ, NAIM FROM SPTIPZ ORDER BY IDZ",
                                "SELECT IDG, NAIM FROM SPGRUP", "SELECT IDD, KOD, NAIM FROM SPPRED",
                                "SELECT count(*) FROM SPNAGR", "SELECT count(*) FROM UROKI"})
            out << rows(QString::fromLatin1(sql));
        return out;
    };
    const QStringList before = stored();
    const struct {
        const char* table;
        const char* key;
        qint64 id;
        const char* field;
        const char* record;  // as the reason names it
    } fields[] = {
        {"SPOTD", "IDO", 5, "KOD", "IDO 5 «Информационные системы»"},  // the stored row's code
        {"SPOTD", "IDO", 6, "KOD", "IDO 6 «Экономика»"},               // a new row's
        {"SPOTD", "IDO", 6, "SOKR", "IDO 6 «Экономика»"},
        {"SPOTD", "IDO", 6, "NAIM", "IDO 6"},
        {"SPPREP", "IDP", 4, "FAMIO", "IDP 4"},
        {"SPTIPZ", "IDZ", 1, "NAIM", "IDZ 1"},
        {"SPGRUP", "IDG", 8, "NAIM", "IDG 8"},
        {"SPPRED", "IDD", 9, "NAIM", "IDD 9"},
    };
    // Missing, empty, and each kind of blanks alone.
    QList<std::pair<std::string, QVariant>> empties = {{"missing", QVariant()},
                                                       {"empty", QString()}};
    for (const TextEnd& b : TextEnds()) empties.append({b.name, b.text});
    for (const auto& f : fields) {
        for (const auto& [what, value] : empties) {
            SCOPED_TRACE(std::string(f.table) + "." + f.field + ", " + what);
            const std::unique_ptr<LessonsSource> source =
                WithValue(*plain, f.table, f.key, f.id, f.field, value);
            const LessonsMergeResult r = MergeLessons(gDatabase.get(), *source, from, to);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error.number, kErrConstraint);
            EXPECT_EQ(r.error.description,
                      QStringLiteral("В таблице %1 источника у записи %2 поле %3 не заполнено.")
                          .arg(QString::fromLatin1(f.table), QString::fromUtf8(f.record),
                               QString::fromLatin1(f.field)));
            EXPECT_EQ(stored(), before);
            EXPECT_EQ(gDatabase->transactionDepth(), 0);
        }
    }

    // A teacher's number and a subject's code, which the card may leave empty: nothing
    // but blanks is stored as no value.
    auto blankOptional =
        WithValue(*WithValue(*plain, "SPPREP", "IDP", 3, "TABNOM", QStringLiteral(" \t\u00A0")),
                  "SPPRED", "IDD", 2, "KOD", QStringLiteral("\uFEFF "));
    const LessonsMergeResult r = MergeLessons(gDatabase.get(), *blankOptional, from, to);
    ASSERT_TRUE(r.ok) << r.error.text().toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT FAMIO, coalesce(TABNOM, '∅') FROM SPPREP ORDER BY IDP")),
              (QStringList{"Петров П.П.|∅", "Сидорова С.С.|18"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT NAIM, coalesce(KOD, '∅') FROM SPPRED ORDER BY IDD")),
              (QStringList{"Математика|∅", "Физика|ОП.02"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT KOD FROM SPOTD ORDER BY IDO")),
              (QStringList{"09.02.07", "38.02.01"}));
}

namespace {

class LessonsWindowTest : public LessonsTest {
protected:
    void SetUp() override {
        LessonsTest::SetUp();
        shell_ = new FakeShell(3, 2026);
        SetShell(shell_);
    }
    void TearDown() override {
        SetShell(nullptr);
        delete shell_;
        ProcessEvents();
        LessonsTest::TearDown();
    }
    // The window opened on a source in a main window of a common laptop screen's size.
    Form1* openAt1366(const QString& source) {
        shell_->resize(1366, 768);
        shell_->showActive();
        ProcessEvents();
        PromptScript script;
        script.answerText(source);
        Form1* w = ShowLessonsImport();
        ProcessEvents();
        return w;
    }
    // The columns keep their shares of the list's width (the date an eighth, the teacher a
    // fifth, the subject a quarter...), never less than their captions and a date.
    static void expectShares(QTreeWidget* list) {
        const int divisors[] = {0, 8, 10, 5, 6, 10, 4};
        const int width = list->viewport()->width();
        for (int c = 1; c < 7; ++c) {
            int floor = HeaderTextWidth(list, c);
            if (c == 1) floor = std::max(floor, CellTextWidth(list, QStringLiteral("00.00.0000")));
            EXPECT_EQ(list->columnWidth(c), std::max(width / divisors[c], floor)) << c;
        }
    }
    static QStringList column(QTreeWidget* list, int c) {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(c);
        return out;
    }
    FakeShell* shell_ = nullptr;
};

}  // namespace

TEST_F(LessonsWindowTest, OpensWithThePreviousMonthListsAndWarnsOfLongPeriods) {
    PromptScript script;
    script.answerText(source_);
    Form1 w;
    ASSERT_TRUE(w.Form_Load(QDate(2026, 3, 15)));
    EXPECT_EQ(script.records().at(0).filter,
              QStringLiteral("Базы данных Microsoft Access (*.mdb)"));
    EXPECT_EQ(w.Dat1->date(), QDate(2026, 2, 1));
    EXPECT_EQ(w.Dat2->date(), QDate(2026, 2, 28));
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Готово."));
    EXPECT_EQ(column(w.Спр, 1),
              (QStringList{"02.02.2026", "03.02.2026", "05.02.2026", "06.02.2026", "06.02.2026"}));
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("frmImpFile")), source_);

    w.Dat2->setDate(QDate(2026, 3, 5));
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Период не должен быть больше 31 дня."));
    EXPECT_EQ(w.Спр->topLevelItemCount(), 6);
    w.Dat1->setDate(QDate(2026, 2, 1));
    w.Dat2->setDate(QDate(2026, 3, 4));  // 31 days' difference passes
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Готово."));

    // Dates sort as dates, numbers as numbers.
    w.Спр_ColumnClick(2);
    w.Спр_ColumnClick(2);
    EXPECT_EQ(column(w.Спр, 1).first(), QStringLiteral("02.03.2026"));
    w.Спр_ColumnClick(3);
    EXPECT_EQ(column(w.Спр, 2).first(), QStringLiteral("3"));
}

TEST_F(LessonsWindowTest, FileChoiceFailures) {
    {
        PromptScript script;
        script.cancel();
        Form1 w;
        EXPECT_FALSE(w.Form_Load(QDate(2026, 3, 15)));
        EXPECT_EQ(shell_->statusText(), QStringLiteral("Файл не был открыт."));
    }
    {
        PromptScript script;
        script.answerText(QStringLiteral("  "));
        Form1 w;
        EXPECT_FALSE(w.Form_Load(QDate(2026, 3, 15)));
        EXPECT_EQ(script.texts().value(1), QStringLiteral("Не было выбрано имя файла."));
    }
    const QString broken = WriteTestFile(QStringLiteral("broken.mdb"), "this is no database");
    PromptScript script;
    script.answerText(broken);
    Form1 w;
    EXPECT_FALSE(w.Form_Load(QDate(2026, 3, 15)));
    EXPECT_TRUE(script.texts().value(1).startsWith(
        QStringLiteral("Возникла ошибка открытия файла базы данных: ") + broken +
        QStringLiteral(" 3343 ")));
    EXPECT_EQ(script.records().value(1).icon, vbExclamation);
    EXPECT_EQ(GetSetting(QStringLiteral("User"), QStringLiteral("frmImpFile")), broken);
}

TEST_F(LessonsWindowTest, OkMergesReportsAndClosesTheOneWindow) {
    PromptScript script;
    script.answerText(source_);
    Form1* w = ShowLessonsImport();
    ASSERT_TRUE(w);
    EXPECT_EQ(gSprKind, kKindLessons);
    EXPECT_EQ(ShowLessonsImport(), w);  // brought to the front, not opened twice
    EXPECT_EQ(shell_->mdiArea()->subWindowList().size(), 1);
    // The default period is this month or the last; show February.
    w->Dat1->setDate(QDate(2026, 2, 1));
    w->Dat2->setDate(QDate(2026, 2, 28));
    QTest::mouseClick(w->OKButton, Qt::LeftButton);
    ProcessEvents();
    // The lesson of 6 February whose load the source lacks is listed and not written: said.
    EXPECT_EQ(script.texts().last(),
              QStringLiteral("Импорт завершен. Импортировано: 4 занятий. Не импортировано "
                             "занятий списка: 1 (без нагрузки: 1, первое — запись ID 6, "
                             "06.02.2026)."));
    EXPECT_EQ(script.records().last().icon, vbExclamation);
    EXPECT_EQ(shell_->statusText(), script.texts().last());
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM UROKI")), QStringList{"4"});
    for (QMdiSubWindow* sub : shell_->mdiArea()->subWindowList()) EXPECT_TRUE(sub->isHidden());
}

// The readers' limits count the lessons the period takes, never the rest of the file: a
// schedule that holds, beside February's lessons, as many lessons as a table may hold of
// another study year, or of February in a timetable project, lists and imports February
// as the schedule without them does. A lesson of February whose date is written in
// another form a file may hold is one of the period all the same.
TEST_F(LessonsWindowTest, OnlyTheLessonsOfThePeriodCountAgainstTheLimits) {
    // The lessons the file holds: its own, and the many ones, each `count` lessons from
    // `first` on, given by a view (written one by one they would take the test long).
    const auto many = [](const QList<std::tuple<int, const char*, int, const char*>>& runs) {
        QString view = QStringLiteral(
            "CREATE VIEW UROKI AS SELECT ID, DAT, UR, IDP, IDG, IDGG, IDA, IDD, IDN, IDR, ZP, "
            "MORE, HAND FROM LESSONS");
        for (const auto& [count, first, days, project] : runs)
            view += QStringLiteral(
                        " UNION ALL SELECT * FROM (WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL "
                        "SELECT x + 1 FROM n LIMIT %1) SELECT NULL, date('%2', '+' || (x % %3) "
                        "|| ' days'), 1 + x % 6, 3, 7, NULL, NULL, 2, 10, %4, 0, 0, 0 FROM n)")
                        .arg(count)
                        .arg(QString::fromLatin1(first))
                        .arg(days)
                        .arg(QString::fromLatin1(project));
        return QStringList{QStringLiteral("ALTER TABLE UROKI RENAME TO LESSONS"), view};
    };
    const QStringList february = {"02.02.2026", "03.02.2026", "05.02.2026", "06.02.2026",
                                  "06.02.2026"};
    const struct {
        const char* what;
        QStringList extra;
        QStringList dates;  // of the list, in its order
        int imported;
    } cases[] = {
        {"another study year", many({{kMaxSourceRows, "2024-09-01", 300, "0"}}), february, 4},
        {"February of a timetable project", many({{kMaxSourceRows, "2026-02-01", 28, "1"}}),
         february, 4},
        {"February of timetable projects numbered by texts and fractions",
         many({{kMaxSourceRows / 2, "2026-02-01", 28, "'1'"},
               {kMaxSourceRows / 2, "2026-02-01", 28, "2.5"}}),
         february, 4},
        {"dates written otherwise",
         {QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDD, IDN, IDR) VALUES "
                         "('09.02.2026', 1, 3, 7, 2, 10, 0), ('2026-02-10 08:30:00', 1, 3, 7, "
                         "2, 10, '0'), (' 2026-02-11', 1, 3, 7, 2, 10, 0.5), ('01.03.2026', 1, "
                         "3, 7, 2, 10, 0), ('2026-02-12', 1, 3, 7, 2, 10, '1')")},
         {"02.02.2026", "03.02.2026", "05.02.2026", "06.02.2026", "06.02.2026", "09.02.2026",
          "10.02.2026", "11.02.2026"},
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Exec(QStringLiteral("DELETE FROM UROKI"));
        const QString path = MakeSource(c.extra);
        PromptScript script;
        script.answerText(path);
        Form1 w;
        ASSERT_TRUE(w.Form_Load(QDate(2026, 3, 15))) << script.texts().join(u'\n').toStdString();
        EXPECT_EQ(script.texts().size(), 1);  // the file's choice, and no refusal
        w.Спр_ColumnClick(2);
        EXPECT_EQ(column(w.Спр, 1), c.dates);
        QTest::mouseClick(w.OKButton, Qt::LeftButton);
        // The source's lesson of 6 February with a load it lacks is told, not written.
        EXPECT_EQ(shell_->statusText(),
                  QStringLiteral("Импорт завершен. Импортировано: %1 занятий. Не импортировано "
                                 "занятий списка: 1 (без нагрузки: 1, первое — запись ID 6, "
                                 "06.02.2026).")
                      .arg(c.imported));
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM UROKI")),
                  QStringList{QString::number(c.imported)});
    }
}

// Digits typed into the period's boxes change the period, as in every date box of the
// program, and the source is read once the user is done with the date, never at a digit
// that happens to make one: Enter in the box, the box left, a second after the last key
// in it (stepping by the arrow keys likewise), or a day chosen in the calendar. No key is
// lost and no question is asked meanwhile; Enter that chose a period imports nothing,
// and once the list shows the period it presses OK.
TEST_F(LessonsWindowTest, APeriodIsReadOnceItIsChosenNeverAtADigit) {
    PromptScript script;
    script.answerText(source_);
    Form1 w;
    ASSERT_TRUE(w.Form_Load(QDate(2026, 3, 15)));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(w.Спр->topLevelItemCount(), 5);
    const auto reads = [this] {
        return shell_->statusLog.count(QStringLiteral("Идет обновление списков..."));
    };
    const auto dates = [&] { return column(w.Спр, 1); };
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    int before = reads();

    // Enter: "0", "5" into the end's day read nothing until Enter; Enter reads the period
    // once and imports nothing.
    TypeIntoDateSection(w.Dat2, 0, QStringLiteral("05"));
    EXPECT_EQ(w.Dat2->date(), QDate(2026, 2, 5));
    EXPECT_EQ(reads(), before);
    EXPECT_EQ(dates().size(), 5);
    press(Qt::Key_Return);
    EXPECT_EQ(reads(), before + 1);
    EXPECT_EQ(dates(), (QStringList{"02.02.2026", "03.02.2026", "05.02.2026"}));
    EXPECT_TRUE(w.isVisible());

    // The box left: "0", "3" into the start's day; Tab goes on through its sections (no
    // read), then out of the box (the read).
    before = reads();
    TypeIntoDateSection(w.Dat1, 0, QStringLiteral("03"));
    EXPECT_EQ(w.Dat1->date(), QDate(2026, 2, 3));
    for (int i = 0; i < 4 && QApplication::focusWidget() == w.Dat1; ++i) {
        EXPECT_EQ(reads(), before);
        press(Qt::Key_Tab);
    }
    EXPECT_NE(QApplication::focusWidget(), w.Dat1);
    EXPECT_EQ(reads(), before + 1);
    EXPECT_EQ(dates(), (QStringList{"03.02.2026", "05.02.2026"}));

    // A second after the last key: keys a little apart read nothing, then the period is
    // read once; the year typed digit by digit makes no date before its last digit.
    before = reads();
    TypeIntoDateSection(w.Dat2, 2, QString());
    for (const QChar digit : QStringLiteral("2026")) {
        QTest::keyClicks(QApplication::focusWidget(), QString(digit));
        QTest::qWait(Form1::kPeriodSettlesMs / 2);
        EXPECT_EQ(reads(), before);
    }
    TypeIntoDateSection(w.Dat2, 0, QString());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("06"));
    QTest::qWait(Form1::kPeriodSettlesMs / 2);
    EXPECT_EQ(reads(), before);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return reads() == before + 1; }, 5 * Form1::kPeriodSettlesMs));
    QTest::qWait(Form1::kPeriodSettlesMs + 200);
    EXPECT_EQ(reads(), before + 1);
    EXPECT_EQ(w.Dat2->date(), QDate(2026, 2, 6));
    EXPECT_EQ(dates(), (QStringList{"03.02.2026", "05.02.2026", "06.02.2026", "06.02.2026"}));

    // The arrow keys step the day: three steps back, one read a second after the last.
    before = reads();
    TypeIntoDateSection(w.Dat2, 0, QString());
    for (int i = 0; i < 3; ++i) press(Qt::Key_Down);
    EXPECT_EQ(w.Dat2->date(), QDate(2026, 2, 3));
    EXPECT_EQ(reads(), before);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return reads() == before + 1; }, 5 * Form1::kPeriodSettlesMs));
    EXPECT_EQ(dates(), QStringList{"03.02.2026"});

    // The calendar, dropped down by a click on the box's arrow: the days it passes over
    // are no choice; the day it closes on is.
    before = reads();
    QTest::mouseClick(w.Dat2, Qt::LeftButton, {},
                      QPoint(w.Dat2->width() - 6, w.Dat2->height() / 2));
    QCalendarWidget* calendar = w.Dat2->calendarWidget();
    ASSERT_TRUE(QTest::qWaitFor([calendar] { return calendar->isVisible(); }));
    // Keys go to the calendar that dropped down, as the desktop sends them.
    const auto inCalendar = [](Qt::Key key) {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, key);
    };
    for (int i = 0; i < 2; ++i) inCalendar(Qt::Key_Right);
    EXPECT_EQ(w.Dat2->date(), QDate(2026, 2, 5));
    EXPECT_EQ(reads(), before);
    inCalendar(Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return reads() == before + 1; }));
    EXPECT_EQ(w.Dat2->date(), QDate(2026, 2, 5));
    EXPECT_EQ(dates(), (QStringList{"03.02.2026", "05.02.2026"}));

    // No question was asked on the way (the file's choice alone), and nothing imported.
    EXPECT_EQ(script.texts().size(), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM UROKI")), QStringList{"0"});
    // Enter with the period listed presses OK: the lessons shown are imported.
    // The desktop gives the window back its activation once the calendar is gone (the
    // offscreen platform leaves it with the hidden calendar).
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    TypeIntoDateSection(w.Dat1, 0, QString());
    press(Qt::Key_Return);
    EXPECT_EQ(script.texts().last(), QStringLiteral("Импорт успешно завершен."));
    EXPECT_EQ(rows(QStringLiteral("SELECT DAT FROM UROKI ORDER BY DAT")),
              (QStringList{"2026-02-03", "2026-02-05"}));
}

// The window opens wide enough for its columns: every date, name and subject of the
// period shows whole, with no sideways scroll, within the main window's area.
TEST_F(LessonsWindowTest, OpensWideEnoughForItsColumns) {
    QDate from, to;
    DefaultLessonsPeriod(QDate::currentDate(), &from, &to);
    const QString day = from.toString(Qt::ISODate);
    const QString path = MakeSource(
        {QStringLiteral(
             "INSERT INTO SPPREP (IDP, FAMIO) VALUES (60, 'Колокольцева-Преображенская В.П.')"),
         QStringLiteral("INSERT INTO SPPRED (IDD, KOD, NAIM) VALUES "
                        "(40, 'ОП.04', 'Основы алгоритмизации и программирования')"),
         QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDGG, IDD, IDN, IDR) VALUES "
                        "('%1', 1, 60, 7, NULL, 40, 10, 0), ('%1', 2, 3, 8, 1, 2, 11, 0)")
             .arg(day)});
    Form1* w = openAt1366(path);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->Спр->topLevelItemCount(), 2);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_TRUE(shell_->mdiArea()->viewport()->rect().contains(sub->geometry()));
    EXPECT_EQ(w->Спр->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(w->Спр->isColumnHidden(0));
    for (int c = 1; c < w->Спр->columnCount(); ++c) {
        SCOPED_TRACE(w->Спр->headerItem()->text(c).toStdString());
        EXPECT_GE(w->Спр->columnWidth(c), HeaderTextWidth(w->Спр, c));
        EXPECT_GE(w->Спр->columnWidth(c), ColumnContentWidth(w->Спр, c, 10));
    }
    EXPECT_GE(w->Спр->columnWidth(1), CellTextWidth(w->Спр, QStringLiteral("00.00.0000")));
    for (QWidget* button :
         {static_cast<QWidget*>(w->OKButton), static_cast<QWidget*>(w->CancelButton),
          static_cast<QWidget*>(w->Комманда2)})
        EXPECT_TRUE(w->rect().contains(button->geometry()));
    sub->close();
    ProcessEvents();
}

// The columns keep their shares of the list's width (the date an eighth, the teacher a
// fifth, the subject a quarter...). The window opens wide enough for the shares to hold
// the period's longest teacher and subject, widens when another period brings longer
// ones, and keeps a size the user gave it: there a longer subject ends in "…" and is
// whole in its tooltip.
TEST_F(LessonsWindowTest, ColumnsKeepTheirSharesAndTheWindowWidensForLongerNames) {
    QDate from, to;
    DefaultLessonsPeriod(QDate::currentDate(), &from, &to);
    const QDate next = from.addMonths(1), later = from.addMonths(2);
    const QString teacher = QStringLiteral("КУКУШКИНА-ВОРОБЬЁВА А.В.");
    const QString subject = QStringLiteral("Робототехника и мехатронные системы");
    const QString longest =
        QStringLiteral("Робототехника, мехатронные системы и автоматизация производства");
    const QString path = MakeSource(
        {QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) VALUES (60, '%1')").arg(teacher),
         QStringLiteral("INSERT INTO SPPRED (IDD, KOD, NAIM) VALUES (40, 'ОП.04', '%1'), "
                        "(41, 'ОП.05', '%2')")
             .arg(subject, longest),
         QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDGG, IDD, IDN, IDR) VALUES "
                        "('%1', 1, 3, 7, NULL, 2, 10, 0), ('%2', 1, 60, 7, NULL, 40, 10, 0), "
                        "('%3', 1, 60, 7, NULL, 41, 10, 0)")
             .arg(from.toString(Qt::ISODate), next.toString(Qt::ISODate),
                  later.toString(Qt::ISODate))});
    Form1* w = openAt1366(path);
    ASSERT_TRUE(w);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    QTreeWidget* list = w->Спр;
    auto sharesKept = [&] { expectShares(list); };
    auto shownWhole = [&] {
        EXPECT_TRUE(shell_->mdiArea()->viewport()->rect().contains(sub->geometry()));
        for (int c : {3, 6}) EXPECT_GE(list->columnWidth(c), ColumnContentWidth(list, c, 10)) << c;
    };
    ASSERT_EQ(list->topLevelItemCount(), 1);
    sharesKept();
    shownWhole();
    const int first = sub->width();

    // The next month's teacher and subject are longer: the window widens for them.
    w->Dat1->setDate(next);
    w->Dat2->setDate(next.addMonths(1).addDays(-1));
    ProcessEvents();
    ASSERT_EQ(column(list, 6), QStringList{subject});
    // (Names the main window holds at their shares.)
    ASSERT_LT(std::max(5 * ColumnContentWidth(list, 3, 10), 4 * ColumnContentWidth(list, 6, 10)),
              shell_->mdiArea()->viewport()->width() - 60);
    EXPECT_GT(sub->width(), first);
    sharesKept();
    shownWhole();

    // Sized by the user (he drags its corner), the window keeps his size; the longest
    // subject is cut.
    DragFrameCorner(sub, first - sub->width(), 0);
    w->Dat1->setDate(later);
    w->Dat2->setDate(later.addMonths(1).addDays(-1));
    ProcessEvents();
    ASSERT_EQ(column(list, 6), QStringList{longest});
    EXPECT_EQ(sub->width(), first);
    sharesKept();
    const QModelIndex cell = list->model()->index(0, 6);
    EXPECT_TRUE(CellTextCut(list, cell));
    EXPECT_EQ(ToolTipAt(list->viewport(), list->visualRect(cell).center()), longest);
    sub->close();
    ProcessEvents();
}

// Dragged narrower than its columns, the window stops where every column keeps its least
// width (its caption, a date whole) beside the others: no column goes behind a sideways
// scroll bar, and every text cut ends in "…" and is whole in its tooltip.
TEST_F(LessonsWindowTest, ANarrowWindowKeepsEveryColumnInView) {
    QDate from, to;
    DefaultLessonsPeriod(QDate::currentDate(), &from, &to);
    const QString path = MakeSource(
        {QStringLiteral(
             "INSERT INTO SPPREP (IDP, FAMIO) VALUES (60, 'Колокольцева-Преображенская В.П.')"),
         QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM) VALUES "
                        "(61, 5, 3, 'ИСП-31 (программирование в компьютерных системах)')"),
         QStringLiteral("INSERT INTO SPPRED (IDD, KOD, NAIM) VALUES "
                        "(40, 'ОП.04', 'Основы алгоритмизации и программирования')"),
         QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDGG, IDD, IDN, IDR) VALUES "
                        "('%1', 1, 60, 61, 2, 40, 10, 0), ('%1', 2, 3, 8, 1, 2, 11, 0)")
             .arg(from.toString(Qt::ISODate))});
    Form1* w = openAt1366(path);
    ASSERT_TRUE(w);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    QTreeWidget* list = w->Спр;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    for (const int width : {300, 470}) {
        SCOPED_TRACE(width);
        DragFrameCorner(sub, width - sub->width(), 0);
        ProcessEvents();
        EXPECT_GE(sub->width(), width);
        EXPECT_LT(sub->width(), 560);  // it did narrow, down to its least width
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
        int right = 0;
        for (int c = 1; c < list->columnCount(); ++c) {
            EXPECT_GE(list->columnWidth(c), HeaderTextWidth(list, c)) << c;
            right += list->columnWidth(c);
        }
        EXPECT_LE(right, list->viewport()->width());
        int cut = 0;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            for (int c = 1; c < list->columnCount(); ++c) {
                const QModelIndex cell = list->model()->index(r, c);
                const QString text = cell.data().toString();
                SCOPED_TRACE(text.toStdString());
                if (CellTextWidth(list, text) <= list->columnWidth(c)) continue;
                ++cut;
                EXPECT_TRUE(CellTextCut(list, cell));
                EXPECT_EQ(ToolTipAt(list->viewport(), list->visualRect(cell).center()), text);
            }
        }
        EXPECT_GE(cut, 3);  // the teacher, the group and the subject of the first lesson
    }
    sub->close();
    ProcessEvents();
}

// Opened over a maximized window, the window is maximized too. Its columns follow the
// frame's size whenever it changes: maximized, restored and maximized again by its
// buttons, dragged by its corner.
TEST_F(LessonsWindowTest, ColumnsFollowTheFrameOpenedOverAMaximizedWindow) {
    shell_->resize(1366, 768);
    shell_->showActive();
    QMdiSubWindow* under = shell_->mdiArea()->addSubWindow(new QWidget);
    under->widget()->setWindowTitle(QStringLiteral("Под ним"));
    under->showMaximized();
    ProcessEvents();
    Form1* w = openAt1366(source_);
    ASSERT_TRUE(w);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    QTreeWidget* list = w->Спр;
    const auto follows = [&](const char* when, bool maximized) {
        SCOPED_TRACE(when);
        EXPECT_EQ(sub->isMaximized(), maximized);
        expectShares(list);
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    };
    follows("opened", true);
    ClickRestoreButton(sub);
    follows("restored", false);
    ClickTitleButton(sub, QStyle::SC_TitleBarMaxButton);
    follows("maximized", true);
    ClickRestoreButton(sub);
    DragFrameCorner(sub, -120, -60);
    follows("dragged", false);
    sub->close();
    ProcessEvents();
}

// Every failure of the merge is told as a failed write, "Ошибка записи, данные не
// удалось импортировать.", and then its reason, which names the source's table and,
// where there is one, its record (and field).
TEST_F(LessonsWindowTest, AFailedMergeShowsItsRealReason) {
    const QString failed = QStringLiteral("Ошибка записи, данные не удалось импортировать. ");
    struct Case {
        const char* what;
        QStringList extra;
        QString message;
    } cases[] = {
        {"a teacher without a name",
         {QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) VALUES (50, '')")},
         failed + QStringLiteral("Ошибка: 3315 В таблице SPPREP источника у записи IDP 50 поле "
                                 "FAMIO не заполнено.")},
        {"a subject without a name",
         {QStringLiteral("INSERT INTO SPPRED (IDD, KOD, NAIM) VALUES (41, 'ОП.09', NULL)")},
         failed + QStringLiteral("Ошибка: 3315 В таблице SPPRED источника у записи IDD 41 поле "
                                 "NAIM не заполнено.")},
        {"a subject named by blanks",
         {QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (42, ' ' || char(9))")},
         failed + QStringLiteral("Ошибка: 3315 В таблице SPPRED источника у записи IDD 42 поле "
                                 "NAIM не заполнено.")},
        {"a group without a speciality",
         {QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM) VALUES (40, 77, 1, 'Сирота')")},
         failed + QStringLiteral("Ошибка: 3315 В таблице SPGRUP источника у записи IDG 40 "
                                 "«Сирота» поле IDO не называет ни одной специальности таблицы "
                                 "SPOTD источника.")},
        {"a source without lesson types",
         {QStringLiteral("DROP TABLE SPTIPZ")},
         failed + QStringLiteral("Ошибка: 3078 Не удается найти входную таблицу или запрос "
                                 "\"SPTIPZ\".")},
        {"a source without subjects",
         {QStringLiteral("DROP TABLE SPPRED")},
         failed + QStringLiteral("Ошибка: 3078 Не удается найти входную таблицу или запрос "
                                 "\"SPPRED\".")},
        {"a teacher with a direction mark",
         {QStringLiteral(
             "INSERT INTO SPPREP (IDP, FAMIO) VALUES (50, 'Зайцев' || char(8238) || 'А.А.')")},
         failed + QStringLiteral("Ошибка: 3315 В таблице SPPREP источника у записи IDP 50 "
                                 "«Зайцев<U+202E>А.А.» поле FAMIO содержит управляющий символ или "
                                 "знак направления письма.")},
        // A value its working field does not take is a write refused: named with the
        // source's table, record and field.
        {"a lesson type's note longer than its field",
         {QStringLiteral(
             "UPDATE SPTIPZ SET MEMO = ' ' || replace(hex(zeroblob(151)), '00', 'ж') || "
             "' ' WHERE IDZ = 1")},
         failed + QStringLiteral("В таблице SPTIPZ источника у записи IDZ 1 «Лекция» поле MEMO. "
                                 "Ошибка: 3163 Поле \"MEMO\" слишком мало для принимаемого "
                                 "объема данных (не более 150 знаков).")},
        {"a load's hours that are no number",
         {QStringLiteral("UPDATE SPNAGR SET CHSEM = 'много' WHERE IDN = 11")},
         failed + QStringLiteral("В таблице SPNAGR источника у записи IDN 11 поле CHSEM. Ошибка: "
                                 "3421 Ошибка преобразования типа данных.")},
        {"a group's year past its field's range",
         {QStringLiteral("UPDATE SPGRUP SET KURS = 40000 WHERE IDG = 8")},
         failed + QStringLiteral("В таблице SPGRUP источника у записи IDG 8 «Э-21» поле KURS. "
                                 "Ошибка: 3349 Переполнение поля \"KURS\".")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = MakeSource(c.extra);
        PromptScript script;
        script.answerText(path);
        Form1 w;
        ASSERT_TRUE(w.Form_Load(QDate(2026, 3, 15)));
        QTest::mouseClick(w.OKButton, Qt::LeftButton);
        EXPECT_EQ(script.texts().last(), c.message);
        EXPECT_EQ(script.records().last().icon, vbExclamation);
        EXPECT_EQ(shell_->statusText(), QStringLiteral("Ошибка импорта."));
        EXPECT_EQ(rows(QStringLiteral("SELECT (SELECT count(*) FROM SPOTD) + (SELECT count(*) "
                                      "FROM SPPREP) + (SELECT count(*) FROM SPGRUP)")),
                  QStringList{"0"});
    }
}

TEST_F(LessonsTest, SourceTablesWithoutRowNumbersAreMerged) {
    const QString path = MakeSource(
        {QStringLiteral("ALTER TABLE SPTIPZ RENAME TO OLD_SPTIPZ"),
         QStringLiteral("CREATE TABLE SPTIPZ (NAIM TEXT PRIMARY KEY, MEMO TEXT, IDZ INTEGER) "
                        "WITHOUT ROWID"),
         QStringLiteral("INSERT INTO SPTIPZ VALUES ('Практика', 'пр', 2), ('Лекция', 'лк', 1)")});
    const LessonsMergeResult r = merge(path);
    EXPECT_TRUE(r.ok) << r.error.description.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT NAIM, MEMO FROM SPTIPZ ORDER BY IDZ")),
              (QStringList{"Лекция|лк", "Практика|пр"}));
}

namespace {

// The lessons table of a source as the program writes it, or as another tool may: a table
// whose columns have no type keeps every value as it was written (a number, a text, a
// blob), with an index of its dates or without one. Each replaces the source's lessons.
const QString kUntypedLessons = QStringLiteral(
    "CREATE TABLE UROKI (ID INTEGER PRIMARY KEY, DAT, UR, IDP, IDG, IDGG, IDA, IDD, IDN, IDR, ZP, "
    "MORE, HAND)");
const struct {
    const char* what;
    QStringList sql;
} kLessonsTables[] = {
    {"the program's own table", {QStringLiteral("DELETE FROM UROKI")}},
    {"columns without a type, the dates indexed",
     {QStringLiteral("DROP TABLE UROKI"), kUntypedLessons,
      QStringLiteral("CREATE INDEX lessons_by_date ON UROKI (DAT)")}},
    {"columns without a type, no index", {QStringLiteral("DROP TABLE UROKI"), kUntypedLessons}},
};

}  // namespace

// A lesson of no timetable project, whatever form its empty project takes in a file (Null,
// an empty text or blanks, 0 as a number or a text, false as a text in the words and
// letters files write a flag's "no" in: "False", "Ложь", "Нет", "No", "N", "F"), is listed
// and imported, and written with the project 0; a lesson of a project (1 as a number or a
// text, any other number, true as a text: "True", "Истина", "Да", "Yes", "Y", "T") is
// neither: the list and the merge take the same lessons, whether the file keeps each form
// as it was written or not. Any other form (another text, a date, bytes) is neither listed
// nor imported, and told under the list with its count and first record.
TEST_F(LessonsTest, TheListAndTheMergeTakeTheSameLessonsWhateverFormTheProjectTakes) {
    enum Read { None, Project, Told };
    const struct {
        const char* value;
        Read read;
    } projects[] = {
        {"NULL", None},         {"''", None},          {"' '", None},      {"char(9)", None},
        {"'0'", None},          {"' 0'", None},        {"0", None},        {"0.0", None},
        {"'0.0'", None},        {"0.5", None},         {"'False'", None},  {"'false'", None},
        {"'FALSE'", None},      {"'Ложь'", None},      {"'Нет'", None},    {"'нет'", None},
        {"' НЕТ '", None},      {"'no'", None},        {"'No'", None},     {"'N'", None},
        {"'n'", None},          {"'F'", None},         {"'f'", None},      {"'1'", Project},
        {"1", Project},         {"-1", Project},       {"2.5", Project},   {"'True'", Project},
        {"'true'", Project},    {"'Истина'", Project}, {"'Да'", Project},  {"'да'", Project},
        {"'yes'", Project},     {"'YES'", Project},    {"'Y'", Project},   {"'y'", Project},
        {"'T'", Project},       {"'t'", Project},      {"'проект'", Told}, {"'2026-02-03'", Told},
        {"'03.02.2026'", Told}, {"'Нет.'", Told},      {"'no no'", Told},  {"'Off'", Told},
        {"X'01'", Told},
    };
    const QDate from(2026, 2, 1), to(2026, 2, 28);
    // Each form's lesson: its day of February and its number that day.
    const auto lesson = [&](int k) {
        return QStringLiteral("%1|%2")
            .arg(from.addDays(k % 28).toString(Qt::ISODate))
            .arg(1 + k / 28);
    };
    for (const auto& table : kLessonsTables) {
        SCOPED_TRACE(table.what);
        QStringList sql = table.sql;
        int told = 0, firstTold = -1;
        for (int k = 0; k < int(std::size(projects)); ++k) {
            sql << QStringLiteral(
                       "INSERT INTO UROKI (ID, DAT, UR, IDP, IDG, IDD, IDN, IDR) VALUES "
                       "(%1, '%2', %3, 3, 7, 2, 10, %4)")
                       .arg(100 + k)
                       .arg(from.addDays(k % 28).toString(Qt::ISODate))
                       .arg(1 + k / 28)
                       .arg(QString::fromUtf8(projects[k].value));
            if (projects[k].read != Told) continue;
            ++told;
            if (firstTold < 0) firstTold = k;
        }
        DbError err;
        const std::unique_ptr<LessonsSource> source =
            LessonsSource::open(MakeSource(sql), from, to, &err);
        ASSERT_TRUE(source) << err.text().toStdString();
        QList<LessonListRow> list;
        LessonsListNotes notes;
        ASSERT_TRUE(ListSourceLessons(*source, from, to, &list, &notes));
        QStringList listed;
        for (const LessonListRow& r : list)
            listed << r.date.toString(Qt::ISODate) + QLatin1Char('|') + r.texts.at(1);
        EXPECT_EQ(UnreadProjectsText(notes.unreadProjects),
                  QStringLiteral("Занятий периода с проектом расписания (поле IDR), который не "
                                 "удалось прочитать: %1 (первое — запись ID %2, проект "
                                 "«проект»). Они не будут импортированы.")
                      .arg(told)
                      .arg(100 + firstTold));
        Transaction empty(gDatabase.get());
        const LessonsMergeResult merged = MergeLessons(gDatabase.get(), *source, from, to);
        ASSERT_TRUE(merged.ok) << LessonsMergeFailureText(merged).toStdString();
        const QStringList imported = rows(QStringLiteral("SELECT DAT || '|' || UR FROM UROKI"));
        // Row for row: the project's form, whether it is listed, whether it is imported.
        QStringList got, expected;
        for (int k = 0; k < int(std::size(projects)); ++k) {
            const QString form = QString::fromUtf8(projects[k].value);
            got << form + (listed.contains(lesson(k)) ? " listed" : " -") +
                       (imported.contains(lesson(k)) ? " imported" : " -");
            expected << form + (projects[k].read == None ? " listed imported" : " - -");
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT IDR FROM UROKI")), QStringList{"0"});
    }
}

// A lesson's date is read in every form a file may hold it in: an ISO 8601 calendar date
// alone or with its time after "T" or a blank, with or without fractions of a second and a
// zone (the date as written, whatever the zone), or a day as this program writes one. The
// lessons of the period are listed and imported whatever their date's form. A date that
// cannot be read (a number, whose count of days or seconds the file does not say, a text
// that is no date, nothing at all) is told in the window before OK, how many and the
// first by its record and value, and that lesson is never imported: a list that left
// lessons out never ends unsaid in "Импортировано: 0".
// A teaching load of the period comes in without a lesson, its dates read as a lesson's
// are, whatever form the file gives them; a number is no date for a load either.
TEST_F(LessonsTest, ALoadsDatesAreReadAsALessonsAre) {
    const struct {
        const char* start;
        const char* end;
        bool comes;
    } cases[] = {
        {"'2026-02-01'", "'2026-02-28'", true},
        {"'2026-02-01T00:00:00'", "'2026-02-28T00:00:00'", true},
        {"'2026-02-01T00:00:00.000Z'", "'2026-02-28T23:59:59+03:00'", true},
        {"'2026-02-01 00:00:00.000'", "'2026-02-28 00:00'", true},
        {"'01.02.2026'", "' 28.02.2026 '", true},
        {"'2025-09-01T08:00:00-05:00'", "'2026-06-30T00:00:00Z'", true},
        {"'2026-03-01T00:00:00'", "'2026-03-31T00:00:00'", false},
        {"46054", "46081", false},
        {"'46054'", "'46081'", false},
        {"NULL", "'2026-02-28T00:00:00'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " .. " + c.end);
        const QString source = MakeSource(
            {QStringLiteral(
                 "INSERT INTO SPNAGR (IDN, IDP, IDG, IDD, IDGG, CHSEM, DATNN, DATKK, IDNN) VALUES "
                 "(40, 3, 8, 9, NULL, 44, %1, %2, NULL)")
                 .arg(QString::fromLatin1(c.start), QString::fromLatin1(c.end))});
        const LessonsMergeResult r = merge(source);
        ASSERT_TRUE(r.ok) << r.error.description.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM SPNAGR WHERE CHSEM = 44")),
                  QStringList{c.comes ? QStringLiteral("1") : QStringLiteral("0")});
        Exec(QStringLiteral("DELETE FROM SPNAGR WHERE CHSEM = 44"));
    }

    // A load of another year that a lesson of the period refers to comes in with its
    // dates as read, and the lesson with it.
    const QString source = MakeSource(
        {QStringLiteral("INSERT INTO SPNAGR (IDN, IDP, IDG, IDD, IDGG, CHSEM, DATNN, DATKK, IDNN) "
                        "VALUES (41, 3, 8, 9, NULL, 45, '2024-09-01T00:00:00+03:00', "
                        "'2024-12-31T00:00:00Z', NULL)"),
         QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDGG, IDD, IDN, IDR) VALUES "
                        "('2026-02-09T08:30:00Z', 4, 3, 8, NULL, 9, 41, 0)")});
    const LessonsMergeResult r = merge(source);
    ASSERT_TRUE(r.ok) << r.error.description.toStdString();
    EXPECT_EQ(rows(QStringLiteral("SELECT DATNN, DATKK FROM SPNAGR WHERE CHSEM = 45")),
              QStringList{QStringLiteral("2024-09-01|2024-12-31")});
    EXPECT_EQ(rows(QStringLiteral("SELECT U.DAT, U.UR FROM UROKI U JOIN SPNAGR N ON N.IDN = U.IDN "
                                  "WHERE N.CHSEM = 45")),
              QStringList{QStringLiteral("2026-02-09|4")});
}

// Every form of the two families of written dates, generated from their parts: a day
// and a month of one digit or two, a time or none with an hour of one digit or two and
// seconds or none; in the ISO family also "T" or a blank before the time, a fraction of
// the second and a zone (one that moves the day in UTC too). Each is read as the day
// written and imported; a date written with slashes, whose order is not certain, is not.
TEST_F(LessonsTest, EveryFormOfBothDateFamiliesIsReadAsTheDayWritten) {
    struct Form {
        QString text;
        QString day;  // as stored; empty: not read
    };
    QList<Form> forms;
    const QStringList hours = {QStringLiteral("8"), QStringLiteral("08"), QStringLiteral("23")};
    for (const int day : {3, 17}) {
        const QString stored = QStringLiteral("2026-02-%1").arg(day, 2, 10, QLatin1Char('0'));
        QStringList days = {QString::number(day)};
        if (day < 10) days << QStringLiteral("0%1").arg(day);
        for (const QString& d : days) {
            for (const QString& m : {QStringLiteral("2"), QStringLiteral("02")}) {
                const QString iso = QStringLiteral("2026-%1-%2").arg(m, d);
                forms.append({iso, stored});
                for (const QString& mark : {QStringLiteral("T"), QStringLiteral(" ")})
                    for (const QString& h : hours)
                        for (const QString& seconds :
                             {QString(), QStringLiteral(":05"), QStringLiteral(":05.5"),
                              QStringLiteral(":05,123456")})
                            for (const QString& zone :
                                 {QString(), QStringLiteral("Z"), QStringLiteral("+03:00"),
                                  QStringLiteral("-0500"), QStringLiteral("+03")})
                                forms.append(
                                    {iso + mark + h + QStringLiteral(":30") + seconds + zone,
                                     stored});
                for (const QString& year : {QStringLiteral("2026"), QStringLiteral("26")}) {
                    const QString dotted = d + QLatin1Char('.') + m + QLatin1Char('.') + year;
                    forms.append({dotted, stored});
                    for (const QString& h : hours)
                        for (const QString& seconds : {QString(), QStringLiteral(":05")})
                            forms.append(
                                {dotted + QLatin1Char(' ') + h + QStringLiteral(":30") + seconds,
                                 stored});
                }
            }
        }
    }
    for (const char* slashed : {"3/2/2026", "03/02/2026", "2026/02/03", "2026/2/3 8:30",
                                "2/3/2026 08:30:00", "17/02/2026"})
        forms.append({QString::fromLatin1(slashed), QString()});
    QStringList sql;
    QStringList expected;
    for (int k = 0; k < forms.size(); ++k) {
        sql << QStringLiteral(
                   "INSERT INTO UROKI (DAT, UR, IDP, IDG, IDD, IDN, IDR) VALUES "
                   "('%1', %2, 3, 7, 2, 10, 0)")
                   .arg(forms.at(k).text)
                   .arg(1000 + k);
        if (!forms.at(k).day.isEmpty())
            expected << QStringLiteral("%1|%2").arg(1000 + k).arg(forms.at(k).day);
    }
    const LessonsMergeResult r = merge(MakeSource(sql));
    ASSERT_TRUE(r.ok) << r.error.description.toStdString();
    EXPECT_EQ(r.lessonsAdded, 4 + expected.size());
    const QStringList got =
        rows(QStringLiteral("SELECT UR, DAT FROM UROKI WHERE UR >= 1000 ORDER BY UR"));
    QStringList wrong;  // the forms not read as the day written, or read though unreadable
    for (int k = 0; k < forms.size(); ++k) {
        const QString lesson = QStringLiteral("%1|%2").arg(1000 + k).arg(forms.at(k).day);
        if (got.contains(lesson) == forms.at(k).day.isEmpty()) wrong << forms.at(k).text;
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(got, expected);
}

TEST_F(LessonsWindowTest, EveryDateIsReadOrToldBeforeOkAndAnUnreadOneIsNeverImported) {
    const struct {
        const char* value;
        const char* read;  // the day read (nullptr: none)
    } dates[] = {
        {"'2026-02-02'", "02.02.2026"},
        {"'2026-02-03 08:30'", "03.02.2026"},
        {"'2026-02-04 08:30:00'", "04.02.2026"},
        {"'2026-02-05T08:30:00'", "05.02.2026"},
        {"'2026-02-06T08:30:00.000'", "06.02.2026"},
        {"'2026-02-09T08:30:00Z'", "09.02.2026"},
        {"'2026-02-10T08:30:00.123+03:00'", "10.02.2026"},
        {"'2026-02-11 23:30:00-05:00'", "11.02.2026"},  // as written, not the 12th of UTC
        {"'2026-02-12 08:30:00,5+0300'", "12.02.2026"},
        {"'13.02.2026'", "13.02.2026"},
        {"'16.02.2026 08:30'", "16.02.2026"},
        {"' 2026-02-17 '", "17.02.2026"},
        {"2461073.5", nullptr},   // a Julian day
        {"46066", nullptr},       // a spreadsheet's day
        {"'46067'", nullptr},     // and as a text
        {"1771113600", nullptr},  // seconds since 1970
        {"NULL", nullptr},
        {"''", nullptr},
        {"'вчера'", nullptr},
        {"'2026-02-30'", nullptr},
        {"'2026-13-01'", nullptr},
        {"'2026-02-03 25:00'", nullptr},
        {"'2026-02-03T08:30:00+25:00'", nullptr},
        {"'2026-02-03x'", nullptr},
        {"'2026-02-03Z'", nullptr},
        {"X'00FF'", nullptr},  // bytes
        {"'2026-01-31T23:30:00-02:00'", "31.01.2026"},
        {"'2026-03-02T08:30:00Z'", "02.03.2026"},
        {"'01.03.2026'", "01.03.2026"},
    };
    const auto inFebruary = [](const char* read) {
        return read && QByteArray(read).endsWith(".02.2026");
    };
    struct File {
        const char* what;
        QStringList sql;
        bool unreadOnly;  // only the lessons whose date cannot be read
    };
    QList<File> files;
    for (const auto& table : kLessonsTables) files.append({table.what, table.sql, false});
    files.append({"only dates that cannot be read", kLessonsTables[0].sql, true});
    for (const File& file : files) {
        SCOPED_TRACE(file.what);
        QStringList sql = file.sql;
        QStringList listed, imported;
        int unread = 0;
        for (int k = 0; k < int(std::size(dates)); ++k) {
            if (file.unreadOnly && dates[k].read) continue;
            sql << QStringLiteral(
                       "INSERT INTO UROKI (ID, DAT, UR, IDP, IDG, IDD, IDN, IDR) "
                       "VALUES (%1, %2, %3, 3, 7, 2, 10, 0)")
                       .arg(100 + k)
                       .arg(QString::fromUtf8(dates[k].value))
                       .arg(k + 1);
            if (!dates[k].read) ++unread;
            if (!inFebruary(dates[k].read)) continue;
            listed << QString::fromLatin1(dates[k].read);
            imported << QString::number(k + 1);
        }
        listed.sort();  // "dd.02.2026" sorts as the days
        PromptScript script;
        script.answerText(MakeSource(sql));
        Form1 w;
        ASSERT_TRUE(w.Form_Load(QDate(2026, 3, 15)));
        EXPECT_EQ(column(w.Спр, 1), listed);
        // Told in the window as the list shows, before OK: the first is the Julian day.
        EXPECT_FALSE(w.StatusLine->isHidden());
        EXPECT_EQ(w.StatusLine->text(),
                  QStringLiteral("Занятий источника с датой, которую не удалось прочитать: %1 "
                                 "(первое — запись ID 112, дата «2461073.5»). Они не будут "
                                 "импортированы.")
                      .arg(unread));
        EXPECT_EQ(script.texts().size(), 1);  // the file's choice: no question
        QTest::mouseClick(w.OKButton, Qt::LeftButton);
        // Nothing listed, nothing written: no success is told.
        const QString closing =
            imported.isEmpty()
                ? QStringLiteral(
                      "Импорт завершен. Импортировано: 0 занятий. В списке за период "
                      "не было занятий.")
                : QStringLiteral("Импорт успешно завершен.");
        EXPECT_EQ(script.texts().last(), closing);
        EXPECT_EQ(shell_->statusText(),
                  imported.isEmpty()
                      ? closing
                      : QStringLiteral("Импорт успешно завершен. Импортировано: %1 занятий.")
                            .arg(imported.size()));
        EXPECT_EQ(rows(QStringLiteral("SELECT UR FROM UROKI ORDER BY UR")), imported);
        Exec(QStringLiteral("DELETE FROM UROKI"));
    }
}

// Every join by which the merge finds a listed lesson's references, each left finding
// nothing in a source that holds such lessons: the window tells before OK how many listed
// lessons will not be written and why, with the first; that count is the list's lessons
// less those written, and the closing message gives both numbers. "Успешно" only when
// every lesson of the list is written.
TEST_F(LessonsWindowTest, ListedLessonsTheMergeLeavesOutAreToldBeforeOkAndCountedAfter) {
    // Lessons of 9 and 10 February, each of group 7, subject 2 (listed), failing one join.
    const auto lessons = [](const char* teacher, const char* load) {
        return QStringLiteral(
                   "INSERT INTO UROKI (ID, DAT, UR, IDP, IDG, IDD, IDN, IDR) VALUES "
                   "(100, '2026-02-09', 1, %1, 7, 2, %2, 0), "
                   "(101, '2026-02-10', 1, %1, 7, 2, %2, 0)")
            .arg(QString::fromLatin1(teacher), QString::fromLatin1(load));
    };
    const struct {
        const char* what;
        QStringList sql;
        LessonSkip reason;
    } cases[] = {
        {"no teacher", {lessons("NULL", "10")}, kSkipNoTeacher},
        {"a teacher the source lacks", {lessons("77", "10")}, kSkipNoTeacher},
        {"no load", {lessons("3", "NULL")}, kSkipNoLoad},
        {"the load 0, as the program's own sample writes it", {lessons("3", "0")}, kSkipNoLoad},
        {"a load the source lacks", {lessons("3", "98")}, kSkipNoLoad},
        {"a load of a teacher the source lacks",
         {QStringLiteral("INSERT INTO SPNAGR (IDN, IDP, IDG, IDD, CHSEM, DATNN, DATKK) VALUES "
                         "(50, 77, 7, 2, 1, '2026-02-01', '2026-02-28')"),
          lessons("3", "50")},
         kSkipLoadIncomplete},
        {"a load of a group the source lacks",
         {QStringLiteral("INSERT INTO SPNAGR (IDN, IDP, IDG, IDD, CHSEM) VALUES "
                         "(50, 3, 66, 2, 1)"),
          lessons("3", "50")},
         kSkipLoadIncomplete},
        {"a load of a subject the source lacks",
         {QStringLiteral("INSERT INTO SPNAGR (IDN, IDP, IDG, IDD, CHSEM) VALUES "
                         "(50, 3, 7, 55, 1)"),
          lessons("3", "50")},
         kSkipLoadIncomplete},
    };
    const QStringList reasons = {"без преподавателя", "без нагрузки",
                                 "с нагрузкой, у которой нет преподавателя, группы или дисциплины"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PromptScript script;
        script.answerText(MakeSource(c.sql));
        Form1 w;
        ASSERT_TRUE(w.Form_Load(QDate(2026, 3, 15)));
        const int listed = w.Спр->topLevelItemCount();
        ASSERT_EQ(listed, 7);
        // The source's own lesson of 6 February with load 99, and the case's two.
        SkippedLessons told;
        told.by[kSkipNoLoad].count = 1;
        told.by[c.reason].count += 2;
        for (int k = 0; k < kSkipNoLoad + 2; ++k)
            EXPECT_EQ(w.Notes.skipped.by[k].count, told.by[k].count) << k;
        QString expected;
        for (int k = 0; k < 3; ++k) {
            if (told.by[k].count == 0) continue;
            const bool sourceOwn = k == kSkipNoLoad && c.reason != kSkipNoLoad;
            expected += (expected.isEmpty() ? "" : "; ") + reasons.at(k) +
                        QStringLiteral(": %1, первое — запись ID %2, %3")
                            .arg(told.by[k].count)
                            .arg(sourceOwn || k == kSkipNoLoad ? 6 : 100)
                            .arg(sourceOwn || k == kSkipNoLoad ? "06.02.2026" : "09.02.2026");
        }
        EXPECT_FALSE(w.StatusLine->isHidden());
        EXPECT_EQ(w.StatusLine->text(),
                  QStringLiteral("Занятий списка, которые не будут импортированы: %1 (%2).")
                      .arg(told.total())
                      .arg(expected));
        EXPECT_EQ(script.texts().size(), 1);  // told in the window, not asked
        QTest::mouseClick(w.OKButton, Qt::LeftButton);
        const int written = rows(QStringLiteral("SELECT count(*) FROM UROKI")).value(0).toInt();
        EXPECT_EQ(told.total(), listed - written);
        const QString closing = QStringLiteral(
                                    "Импорт завершен. Импортировано: %1 занятий. Не "
                                    "импортировано занятий списка: %2 (")
                                    .arg(written)
                                    .arg(listed - written);
        EXPECT_TRUE(script.texts().last().startsWith(closing))
            << script.texts().last().toStdString();
        EXPECT_EQ(script.records().last().icon, vbExclamation);
        EXPECT_EQ(shell_->statusText(), script.texts().last());
        Exec(QStringLiteral("DELETE FROM UROKI"));
    }
}

// The program's own sample as a source: its lessons have no teaching load, so none is
// written, and the window says so before OK and after; never "успешно" with nothing
// written. A second import of a month imported already writes nothing and says why.
TEST_F(LessonsWindowTest, NothingWrittenIsNeverTheSuccessOfAnImport) {
    // Every lesson of February without a load.
    PromptScript script;
    script.answerText(MakeSource({QStringLiteral("UPDATE UROKI SET IDN = 0")}));
    Form1 w;
    ASSERT_TRUE(w.Form_Load(QDate(2026, 3, 15)));
    EXPECT_EQ(w.StatusLine->text(),
              QStringLiteral("Занятий списка, которые не будут импортированы: 5 (без нагрузки: "
                             "5, первое — запись ID 2, 02.02.2026)."));
    QTest::mouseClick(w.OKButton, Qt::LeftButton);
    EXPECT_EQ(script.texts().last(),
              QStringLiteral("Импорт завершен. Импортировано: 0 занятий. Не импортировано "
                             "занятий списка: 5 (без нагрузки: 5, первое — запись ID 2, "
                             "02.02.2026)."));
    EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM UROKI")), QStringList{"0"});

    // February imported, then again: the second finds every lesson in the database.
    for (int run = 0; run < 2; ++run) {
        PromptScript again;
        again.answerText(source_);
        Form1 window;
        ASSERT_TRUE(window.Form_Load(QDate(2026, 3, 15)));
        QTest::mouseClick(window.OKButton, Qt::LeftButton);
        if (run == 1) {
            EXPECT_EQ(again.texts().last(),
                      QStringLiteral("Импорт завершен. Импортировано: 0 занятий. Не "
                                     "импортировано занятий списка: 5 (без нагрузки: 1, первое "
                                     "— запись ID 6, 06.02.2026; уже есть в базе: 4, первое — "
                                     "запись ID 2, 02.02.2026)."));
        }
    }

    // A period without lessons: the directories and loads come in, and no success is told.
    PromptScript empty;
    empty.answerText(source_);
    Form1 none;
    ASSERT_TRUE(none.Form_Load(QDate(2025, 3, 15)));
    EXPECT_EQ(none.Спр->topLevelItemCount(), 0);
    QTest::mouseClick(none.OKButton, Qt::LeftButton);
    EXPECT_EQ(empty.texts().last(),
              QStringLiteral("Импорт завершен. Импортировано: 0 занятий. В списке за период не "
                             "было занятий."));
}

// Two source teachers of one name and different personnel numbers meet one stored teacher:
// the window tells it before OK, and no stored personnel number is changed, whichever of
// them the source gives first, whether the database holds the name once, twice or not.
TEST_F(LessonsWindowTest, NamesakeTeachersAreToldAndNoPersonnelNumberIsReplaced) {
    const struct {
        const char* what;
        const char* stored;    // the working database's teachers
        const char* second;    // the source's namesake of «Петров П.П.» (17)
        QStringList expected;  // FAMIO|TABNOM afterwards
        const char* numbers;
    } cases[] = {
        {"stored once",
         "('Петров П.П.', '17')",
         "(5, 'ПЕТРОВ П.П.', '19')",
         {"Петров П.П.|17", "Сидорова С.С.|18"},
         "17, 19"},
        {"stored twice",
         "('Петров П.П.', '17'), ('Петров П.П.', '19')",
         "(5, 'петров п.п.', '19')",
         {"Петров П.П.|17", "Петров П.П.|19", "Сидорова С.С.|18"},
         "17, 19"},
        {"stored under the second's number",
         "('Петров П.П.', '19')",
         "(5, 'Петров П.П.', NULL)",
         {"Петров П.П.|19", "Сидорова С.С.|18"},
         "17, без номера"},
        {"not stored",
         "('Иванов И.И.', '17')",
         "(5, 'Петров П.П.', '19')",
         {"Иванов И.И.|17", "Петров П.П.|17", "Сидорова С.С.|18"},
         "17, 19"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Exec(QStringLiteral("DELETE FROM SPPREP"));
        Exec(QStringLiteral("INSERT INTO SPPREP (FAMIO, TABNOM) VALUES ") +
             QString::fromUtf8(c.stored));
        PromptScript script;
        script.answerText(MakeSource(
            {QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO, TABNOM) VALUES ") +
                 QString::fromUtf8(c.second),
             QStringLiteral("INSERT INTO UROKI (ID, DAT, UR, IDP, IDG, IDD, IDN, IDR) VALUES "
                            "(100, '2026-02-09', 1, 5, 7, 2, 10, 0)")}));
        Form1 w;
        ASSERT_TRUE(w.Form_Load(QDate(2026, 3, 15)));
        // Under the source's own lesson without a load.
        EXPECT_EQ(w.StatusLine->text().split(QLatin1Char('\n')).value(1),
                  QStringLiteral("Преподавателей источника с одинаковыми фамилией и инициалами и "
                                 "разными табельными номерами: 1 (первые — «Петров П.П.», "
                                 "табельные номера %1). Каждые из них будут импортированы как "
                                 "один преподаватель, его табельный номер в базе не изменится.")
                      .arg(QString::fromUtf8(c.numbers)));
        QTest::mouseClick(w.OKButton, Qt::LeftButton);
        EXPECT_EQ(rows(QStringLiteral("SELECT FAMIO, TABNOM FROM SPPREP ORDER BY FAMIO, IDP")),
                  c.expected);
        Exec(QStringLiteral("DELETE FROM UROKI"));
        Exec(QStringLiteral("DELETE FROM SPNAGR"));
    }
}

// Enter in a date box with the period the list shows (nothing changed, or a date changed
// and put back) starts the merge without reading the source again.
TEST_F(LessonsWindowTest, EnterOnTheListedPeriodImportsWithoutReadingAgain) {
    const auto reads = [this] {
        return shell_->statusLog.count(QStringLiteral("Идет обновление списков..."));
    };
    // Keys typed in the window shown on February: no read, and February imported.
    const auto typed = [&](const std::function<void(Form1&)>& keys) {
        PromptScript script;
        script.answerText(source_);
        Form1 w;
        ASSERT_TRUE(w.Form_Load(QDate(2026, 3, 15)));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::setActiveWindow(&w);
        const qsizetype before = reads();
        keys(w);
        EXPECT_EQ(reads(), before);
        EXPECT_EQ(rows(QStringLiteral("SELECT count(*) FROM UROKI")), QStringList{"4"});
        Exec(QStringLiteral("DELETE FROM UROKI"));
    };
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        for (int box = 0; box < 2; ++box) {
            SCOPED_TRACE(QStringLiteral("key %1, box %2").arg(int(enter)).arg(box).toStdString());
            typed([&](Form1& w) {
                TypeIntoDateSection(box ? w.Dat2 : w.Dat1, 0, QString());
                press(enter, enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            });
        }
    }
    // A day stepped away and back before the period settles: still the period listed.
    typed([&](Form1& w) {
        TypeIntoDateSection(w.Dat2, 0, QString());
        press(Qt::Key_Down);
        press(Qt::Key_Up);
        press(Qt::Key_Return);
    });
}
