// The plans of the directory commands, computed and applied without a window: what
// each command would ask, refuse and write for a selection, read in a few queries.
#include <gtest/gtest.h>

#include <QList>
#include <QStringList>

#include "db/DataAccess.h"
#include "db/SharedState.h"
#include "directories/CommandSupport.h"
#include "directories/DirectoryFixture.h"
#include "directories/DirectoryKinds.h"
#include "directories/NagrCopyPlan.h"
#include "directories/NagrLinkPlan.h"
#include "directories/SprDelete.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"

namespace {

// Each test starts from a reset shared state and the sample database, plus one fresh teacher
// (teacher_) whose loads the tests add. TearDown closes the database, so every test works on its
// own copy of the sample.
class CommandPlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        OpenSampleDatabase();
        teacher_ = AddTeacher();
    }
    void TearDown() override { CloseTestDatabase(); }

    // Reads a load's IDNN field, which these tests treat as its link. A result of 0 means the load
    // is in no link, as the checks after unlinking expect.
    static qint64 linkOf(qint64 load) {
        return Number(QStringLiteral("SELECT IDNN FROM SPNAGR WHERE IDN = ?"), {load});
    }
    // Writes IDNN directly to build a starting state without going through a plan. The tests pass
    // the head's own key as the link, as in setLink({a, b}, a).
    static void setLink(const QList<qint64>& loads, qint64 link) {
        for (qint64 load : loads)
            Exec(QStringLiteral("UPDATE SPNAGR SET IDNN = ? WHERE IDN = ?"), {link, load});
    }
    // The statements a plan needed.
    template <typename F>
    static quint64 statements(F&& f) {
        // Takes the difference of the database's statement counter around f. Reads count as well
        // as writes, so the bounds checked against this number cover every query a plan makes.
        const quint64 before = gDatabase->statementCount();
        f();
        return gDatabase->statementCount() - before;
    }

    qint64 teacher_ = 0;
};

// Keeps only the prompt texts, in order, so the comparisons check wording and sequence but not the
// refusal flags. Those flags are checked separately through last().refusal.
QStringList texts(const QList<CommandPrompt>& prompts) {
    QStringList out;
    for (const CommandPrompt& p : prompts) out << p.text;
    return out;
}

// The answer when the selection can be neither linked nor unlinked. Both the empty selection and a
// single unlinked load get it.
const QString kNothing = QStringLiteral(
    "Выделите строки, которые необходимо связать, либо одну или несколько ранее связанных "
    "строк, которые нужно рассоединить.");
const QString kLink = QStringLiteral("Связать выделенные нагрузки?");
const QString kTwoLinks =
    QStringLiteral("Выделено несколько связанных в разные связи нагрузок. Связать воедино?");
// The refusal for loads whose parameters differ. For example, f has 72 hours while e has the
// default 36.
const QString kUnequal = QStringLiteral(
    "Связывание не выполнено, так как связываемые нагрузки должны иметь одинаковые параметры "
    "(количество часов, период выполнения и др.), за исключением параметров: преподаватель, "
    "группа, подгруппа, дисциплина. Занятия всех связанных нагрузок проводятся в одной "
    "аудитории в одно и то же время.");
// %1 is filled with the action noun: "Связывание" when linking, "Рассоединение" when unlinking.
const QString kLessons = QStringLiteral(
    "По выделенным нагрузкам имеются назначенные занятия (см. Журнал занятий). %1 нагрузок "
    "может привести к нежелательным последствиям, например, к неправильному подсчету "
    "количества выполненных часов. Рекомендуется в справочнике нагрузки создать "
    "дополнительные аналогичные нагрузки с другими параметрами связывания. Продолжить?");

}  // namespace

// ---- linking loads ----

TEST_F(CommandPlanTest, LinkPlanDecidesFromTheSelection) {
    // Loads a..e of one teacher: a+b in link a, c+d in link c, e alone; f has other
    // hours; g..k are a link of five; l has a lesson in the journal.
    QList<qint64> k;
    // Groups 1..5, subject 1, default 36 hours, no link yet. These five become a, b, c, d and e.
    for (int g = 1; g <= 5; ++g) k << AddLoad(teacher_, g, 1);
    const qint64 a = k[0], b = k[1], c = k[2], d = k[3], e = k[4];
    setLink({a, b}, a);
    setLink({c, d}, c);
    // Same teacher and subject as the others but with 72 hours. This makes f unequal to e only in
    // its hours.
    const qint64 f = AddLoad(teacher_, 6, 1, 0, 72);
    QList<qint64> five;
    // A second set of five loads, on subject 2, which all end up in the link headed by five[0].
    for (int g = 1; g <= 5; ++g) five << AddLoad(teacher_, g, 2);
    setLink(five, five[0]);
    const qint64 l = AddLoad(teacher_, 7, 1);
    // A lesson row pointing at l by IDN, so that any plan touching l must warn about the journal.
    Exec(QStringLiteral("INSERT INTO UROKI (IDN) VALUES (?)"), {l});

    using M = NagrLinkPlan::Mode;
    // One expected outcome per selection. Each row is a {load, its link} pair, with 0 for no link.
    // merged lists links absorbed into the target, joining lists unlinked loads that enter it, and
    // leaving lists loads taken out.
    struct Case {
        const char* label;
        QList<LoadSelection> rows;
        M mode;
        QStringList prompts;
        bool refusedAtEnd;
        QList<qint64> merged, joining, leaving;
        qint64 target;
    };
    // Traced example, "two links and a single load": selecting c, a and e gives target c (the
    // first selected link). a's link becomes merged, and e becomes joining. Two distinct links add
    // kTwoLinks after kLink. In "other hours", planning gets as far as kLink and then refuses with
    // kUnequal.
    const QList<Case> cases = {
        {"nothing", {}, M::Refused, {kNothing}, true, {}, {}, {}, 0},
        {"one unlinked", {{e, 0}}, M::Refused, {kNothing}, true, {}, {}, {}, 0},
        {"one linked",
         {{b, a}},
         M::Unlink,
         {QStringLiteral("Отсоединить нагрузку от связанных нагрузок?")},
         false,
         {},
         {},
         {b},
         a},
        {"three of five",
         {{five[0], five[0]}, {five[1], five[0]}, {five[2], five[0]}},
         M::Unlink,
         {QStringLiteral("Отсоединить связанные нагрузки?")},
         false,
         {},
         {},
         five.mid(0, 3),
         five[0]},
        {"all five",
         {{five[0], five[0]},
          {five[1], five[0]},
          {five[2], five[0]},
          {five[3], five[0]},
          {five[4], five[0]}},
         M::Unlink,
         {QStringLiteral("Рассоединить связанные нагрузки?")},
         false,
         {},
         {},
         five,
         five[0]},
        {"an unlinked load joins a link",
         {{e, 0}, {a, a}},
         M::Link,
         {kLink},
         false,
         {},
         {e},
         {},
         a},
        {"two links and a single load",
         {{c, c}, {a, a}, {e, 0}},
         M::Link,
         {kLink, kTwoLinks},
         false,
         {a},
         {e},
         {},
         c},
        {"other hours", {{e, 0}, {f, 0}}, M::Refused, {kLink, kUnequal}, true, {}, {}, {}, e},
        {"a load with a lesson",
         {{e, 0}, {l, 0}},
         M::Link,
         {kLink, kLessons.arg(QStringLiteral("Связывание"))},
         false,
         {},
         {e, l},
         {},
         e},
        {"the head of a link alone",
         {{a, a}},
         M::Unlink,
         {QStringLiteral("Отсоединить нагрузку от связанных нагрузок?")},
         false,
         {},
         {},
         {a},
         a},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.label);
        NagrLinkPlan plan;
        // Only the planning call runs inside statements(), so n counts the queries used to decide,
        // not any writes.
        const quint64 n = statements([&] { plan = PlanNagrLink(t.rows); });
        EXPECT_TRUE(plan.error.ok());
        EXPECT_EQ(plan.mode, t.mode);
        EXPECT_EQ(texts(plan.prompts), t.prompts);
        // Asserted before last() is used, since last() on an empty list is not allowed.
        ASSERT_FALSE(plan.prompts.isEmpty());
        EXPECT_EQ(plan.prompts.last().refusal, t.refusedAtEnd);
        EXPECT_EQ(plan.mergedLinks, t.merged);
        EXPECT_EQ(plan.joiningLoads, t.joining);
        EXPECT_EQ(plan.leavingLoads, t.leaving);
        // The target is checked only for plans that are carried out. Refused cases carry 0 or e
        // there, and that value is not compared.
        if (t.mode != M::Refused) {
            EXPECT_EQ(plan.target, t.target);
        }
        // A few queries whatever the size of the selection.
        EXPECT_LE(n, 3u);
        // selected reports how many rows the plan saw, duplicates and unlinked ones included.
        EXPECT_EQ(plan.selected, t.rows.size());
    }

    // The lesson of another member of a's link counts once a's link is selected.
    Exec(QStringLiteral("INSERT INTO UROKI (IDN) VALUES (?)"), {b});
    // Only b, another member of a's link, has a lesson now. Selecting a alone still brings the
    // lessons warning, worded for unlinking.
    const NagrLinkPlan withLesson = PlanNagrLink({{a, a}});
    EXPECT_EQ(texts(withLesson.prompts),
              (QStringList{QStringLiteral("Отсоединить нагрузку от связанных нагрузок?"),
                           kLessons.arg(QStringLiteral("Рассоединение"))}));
}

// Applies plans and reads the links back through linkOf, covering a merge, a dissolve, a refused
// plan and a write that fails partway.
TEST_F(CommandPlanTest, LinkPlanAppliedMergesAndDissolvesInOneTransaction) {
    QList<qint64> k;
    for (int g = 1; g <= 5; ++g) k << AddLoad(teacher_, g, 1);
    setLink({k[0], k[1]}, k[0]);
    setLink({k[2], k[3]}, k[2]);

    // Merging: both links and the single load end in link k[2].
    NagrLinkPlan plan = PlanNagrLink({{k[2], k[2]}, {k[0], k[0]}, {k[4], 0}});
    DbError err;
    ASSERT_TRUE(ApplyNagrLink(plan, &err));
    for (qint64 load : k) EXPECT_EQ(linkOf(load), k[2]) << load;
    EXPECT_EQ(NagrLinkSize(k[2]), 5);

    // Four of five leave: the one left is in no link any more.
    plan = PlanNagrLink({{k[0], k[2]}, {k[1], k[2]}, {k[2], k[2]}, {k[3], k[2]}});
    ASSERT_TRUE(ApplyNagrLink(plan, &err));
    for (qint64 load : k) EXPECT_EQ(linkOf(load), 0) << load;

    // A refused plan writes nothing; a failing write stores none of the plan.
    setLink({k[0], k[1]}, k[0]);
    // The empty selection plans a refusal, and applying a refused plan returns false.
    EXPECT_FALSE(ApplyNagrLink(PlanNagrLink({}), &err));
    plan = PlanNagrLink({{k[0], k[0]}, {k[2], 0}, {k[3], 0}});
    // The trigger aborts any update of k[3]'s row. Its key is spliced into the SQL text in place
    // of the single '?' instead of being bound as a parameter.
    Exec(QStringLiteral("CREATE TRIGGER no_link BEFORE UPDATE ON SPNAGR WHEN NEW.IDN = ? "
                        "BEGIN SELECT RAISE(ABORT, 'запрещено'); END")
             .replace(QLatin1Char('?'), QString::number(k[3])));
    // The update of k[3] aborts, yet k[2] still has no link and k[1] is still in k[0]'s link. So
    // no part of the plan was stored.
    EXPECT_FALSE(ApplyNagrLink(plan, &err));
    EXPECT_FALSE(err.ok());
    EXPECT_EQ(linkOf(k[2]), 0);
    EXPECT_EQ(linkOf(k[1]), k[0]);
}

// ---- copying loads to groups ----

namespace {

// Uses the same "source field=value link" format as the test's row lambda, so plans and
// expectations compare as plain strings.
QStringList copyRows(const NagrCopyPlan& plan) {
    QStringList out;
    for (const NagrCopyRow& r : plan.rows)
        out << QStringLiteral("%1 %2=%3 link %4")
                   .arg(r.source)
                   .arg(r.field)
                   .arg(r.value)
                   .arg(r.link);
    return out;
}

}  // namespace

TEST_F(CommandPlanTest, CopyPlanFollowsTheChoice) {
    const qint64 a = AddLoad(teacher_, 1, 1);
    // Load b is in group 2, with subject 2 and 72 hours.
    const qint64 b = AddLoad(teacher_, 2, 2, 0, 72);
    // This load starts in link 57 and is then moved to subgroup 2 (IDGG), the subgroup the copy
    // must skip.
    const qint64 linked = AddLoad(teacher_, 1, 3, 57);
    Exec(QStringLiteral("UPDATE SPNAGR SET IDGG = 2 WHERE IDN = ?"), {linked});
    // gone is inserted and then deleted, so its key names no row when the plan is built.
    const qint64 gone = AddLoad(teacher_, 1, 4);
    Exec(QStringLiteral("DELETE FROM SPNAGR WHERE IDN = ?"), {gone});
    const qint64 speciality = Number(QStringLiteral("SELECT IDO FROM SPGRUP WHERE IDG = 1"));
    // The other groups of group 1's speciality, in rowid order. sameSpeciality expects copies in
    // exactly this order.
    const QStringList ofSpeciality = QueryTexts(
        QStringLiteral("SELECT IDG FROM SPGRUP WHERE IDO = ? AND IDG <> 1 ORDER BY rowid"),
        QStringLiteral("IDG"), {speciality});
    const qint64 groups = Number(QStringLiteral("SELECT Count(*) FROM SPGRUP"));

    auto row = [](qint64 source, const char* field, qint64 value, qint64 link) {
        return QStringLiteral("%1 %2=%3 link %4")
            .arg(source)
            .arg(QString::fromLatin1(field))
            .arg(value)
            .arg(link);
    };
    QStringList sameSpeciality;
    for (const QString& g : ofSpeciality) sameSpeciality << row(a, "IDG", g.toLongLong(), 0);

    struct Case {
        const char* label;
        QList<qint64> sources;
        NagrCopyChoice choice;
        QStringList rows;
        QList<qint64> heads;
    };
    // First case traced: a (group 1) goes to groups 2, 3 and 4, giving three rows. b (group 2)
    // skips its own group, giving two. Because the copies are linked, each source heads a new
    // link, so the link column equals the source key and newLinkHeads is {a, b}. For subgroups, 0
    // and 5 are kept and the source's own subgroup 2 is dropped; the link stays 57 and no new head
    // appears. In "beyond the count", 3 is kept and 12 is dropped.
    const QList<Case> cases = {
        {"two loads to three groups, linked",
         {a, b},
         {2, {2, 3, 4}, true, 9},
         {row(a, "IDG", 2, a), row(a, "IDG", 3, a), row(a, "IDG", 4, a), row(b, "IDG", 3, b),
          row(b, "IDG", 4, b)},
         {a, b}},
        {"the own group is left out, unlinked",
         {a},
         {2, {1, 2}, false, 9},
         {row(a, "IDG", 2, 0)},
         {}},
        {"a speciality", {a}, {1, {speciality}, false, 9}, sameSpeciality, {}},
        {"subgroups keep the source's link",
         {linked},
         {3, {0, 2, 5}, true, 9},
         {row(linked, "IDGG", 0, 57), row(linked, "IDGG", 5, 57)},
         {}},
        {"a subgroup beyond the count", {a}, {3, {3, 12}, false, 9}, {row(a, "IDGG", 3, 0)}, {}},
        {"a load deleted since the list was built", {gone}, {0, {}, true, 9}, {}, {}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.label);
        NagrCopyPlan plan;
        // Planning a copy is bounded at two statements, whatever the number of sources or targets.
        const quint64 n = statements([&] { plan = PlanNagrCopy(t.sources, t.choice); });
        EXPECT_TRUE(plan.error.ok());
        EXPECT_EQ(copyRows(plan), t.rows);
        EXPECT_EQ(plan.newLinkHeads, t.heads);
        EXPECT_LE(n, 2u);
    }
    // Every group but the load's own.
    EXPECT_EQ(PlanNagrCopy({a}, {0, {}, false, 9}).rows.size(), groups - 1);
}

TEST_F(CommandPlanTest, CopyPlanAppliedStoresAllCopiesOrNone) {
    const qint64 a = AddLoad(teacher_, 1, 1);
    // A memo is set on the source so the stored copies can be seen to carry it.
    Exec(QStringLiteral("UPDATE SPNAGR SET MEMO = 'примечание' WHERE IDN = ?"), {a});
    const NagrCopyPlan plan = PlanNagrCopy({a}, {2, {2, 3, 4}, true, 9});
    ASSERT_EQ(plan.rows.size(), 3);

    // The third group refuses its copy: nothing is stored, the source heads no link.
    Exec(
        QStringLiteral("CREATE TRIGGER no_copy BEFORE INSERT ON SPNAGR WHEN NEW.IDG = 4 "
                       "BEGIN SELECT RAISE(ABORT, 'запрещено'); END"));
    DbError err;
    EXPECT_FALSE(ApplyNagrCopy(plan, &err));
    EXPECT_FALSE(err.ok());
    // Only the source load of this teacher remains, so the copies to groups 2 and 3, inserted
    // before the failure, were undone too.
    EXPECT_EQ(Number(QStringLiteral("SELECT Count(*) FROM SPNAGR WHERE IDP = ?"), {teacher_}), 1);
    // The source is not left heading a link either, which shows that setting its link belongs to
    // the same transaction as the copies.
    EXPECT_EQ(linkOf(a), 0);

    Exec(QStringLiteral("DROP TRIGGER no_copy"));
    ASSERT_TRUE(ApplyNagrCopy(plan, &err));
    // Once the copies are stored, the source heads the new link, with its own key as the link.
    EXPECT_EQ(linkOf(a), a);
    EXPECT_EQ(QueryTexts(QStringLiteral("SELECT IDG || '/' || IDNN || '/' || MEMO AS X FROM SPNAGR "
                                        "WHERE IDP = ? AND IDN <> ? ORDER BY IDN"),
                         QStringLiteral("X"), {teacher_, a}),
              (QStringList{"2/" + QString::number(a) + "/примечание",
                           "3/" + QString::number(a) + "/примечание",
                           "4/" + QString::number(a) + "/примечание"}));
}

// ---- deleting directory rows ----

namespace {

// Builds one selected row for a delete plan: its key, the name used in messages, and its link (0
// for none).
DeleteSelection sel(qint64 key, const char* name = "", qint64 link = 0) {
    DeleteSelection row;
    row.key = key;
    row.name = QString::fromUtf8(name);
    row.link = link;
    return row;
}

QStringList stepTexts(const DeletePlan& plan) {
    // Indexed by the step's kind, so this array's order must follow the order of the kind values.
    // Steps with empty text print as the bare kind name.
    static const char* names[] = {"Delete", "Refuse", "RefuseNoQuestion", "AskJournal", "Skip"};
    QStringList out;
    for (const DeleteStep& s : plan.steps)
        out << QString::fromLatin1(names[s.kind]) + (s.text.isEmpty() ? QString() : ": " + s.text);
    return out;
}

}  // namespace

TEST_F(CommandPlanTest, DeletePlanDecidesEveryRowInAFewQueries) {
    // free1 and free2 are referenced nowhere. inLoad is referenced by a load, and inLessons by a
    // lesson row.
    const qint64 free1 = AddTeacher(QStringLiteral("Свободный А.А."));
    const qint64 free2 = AddTeacher(QStringLiteral("Свободный Б.Б."));
    const qint64 inLoad = AddTeacher(QStringLiteral("Нагрузкин В.В."));
    AddLoad(inLoad, 1, 1);
    const qint64 inLessons = AddTeacher(QStringLiteral("Урокин Г.Г."));
    Exec(QStringLiteral("INSERT INTO UROKI (IDP) VALUES (?)"), {inLessons});

    const qint64 plain = Insert(QStringLiteral(
        "INSERT INTO SPSTUD (IDG, IDGG, FAM, IM, OTCH) VALUES (1, 0, 'Чистов', 'Петр', NULL)"));
    // Unlike plain, this student has a USP row, which must turn deleting into a question.
    const qint64 journal =
        Insert(QStringLiteral("INSERT INTO SPSTUD (IDG, IDGG, FAM, IM, OTCH) "
                              "VALUES (1, 0, 'Журналов', 'Иван', 'Иванович')"));
    Exec(QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it) VALUES (?, 1, 5, '2022-09-05', 0)"),
         {journal});

    // a and b form a link headed by a. taught has a lesson, so it can only be refused.
    const qint64 a = AddLoad(teacher_, 1, 1);
    const qint64 b = AddLoad(teacher_, 2, 1);
    setLink({a, b}, a);
    const qint64 taught = AddLoad(teacher_, 3, 1);
    Exec(QStringLiteral("INSERT INTO UROKI (IDN) VALUES (?)"), {taught});

    struct Case {
        const char* label;
        DirectoryKind kind;
        QList<DeleteSelection> rows;
        QStringList steps;
        quint64 mostStatements;
    };
    // For teachers, the row with key 0 becomes Skip with no text. The other refusals come from
    // ReferenceRefusalText, naming the teacher. Five rows are still decided in at most three
    // statements. The lessons list plans no step at all and runs no statement.
    const QList<Case> cases = {
        {"teachers",
         kKindTeachers,
         {sel(free1, "Свободный А.А."), sel(inLoad, "Нагрузкин В.В."), sel(0, "без ключа"),
          sel(inLessons, "Урокин Г.Г."), sel(free2, "Свободный Б.Б.")},
         {"Delete",
          "Refuse: " + ReferenceRefusalText(kKindTeachers, 0, QStringLiteral("Нагрузкин В.В.")),
          "Skip",
          "Refuse: " + ReferenceRefusalText(kKindTeachers, 2, QStringLiteral("Урокин Г.Г.")),
          "Delete"},
         3},
        {"students",
         kKindStudents,
         {sel(plain, "Чистов"), sel(journal, "Журналов")},
         {"Delete",
          QStringLiteral("AskJournal: У Журналов Иван Иванович заполнен Журнал посещаемости "
                         "и/или Журнал успеваемости. Удалить студента вместе с посещаемостью и "
                         "успеваемостью по всем дисциплинам без возможности восстановления?")},
         3},
        {"loads",
         kKindNagr,
         {sel(a, "", a), sel(taught)},
         {"Delete", "Refuse: Невозможно удалить нагрузку: " + GetSprFieldById(1, 3).toString() +
                        " - Ааронов А.А. - " + GetSprFieldById(8, 1).toString() +
                        ", так как такие занятия имеются в расписании."},
         6},
        {"the first forms of study",
         kKindStudyForms,
         {sel(2, "Очная")},
         {QStringLiteral("RefuseNoQuestion: Первые 4 вида обучения нельзя удалять из "
                         "справочника, так как будет нарушена возможность экспорта данных в "
                         "программы государственной отчетности.")},
         1},
        {"the lessons list", kKindLessons, {sel(1, "")}, {}, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.label);
        DeletePlan plan;
        // Only planning is measured here. The statement bounds are per directory kind, not per
        // selected row.
        const quint64 n = statements([&] { plan = PlanSprDelete(t.kind, t.rows); });
        EXPECT_TRUE(plan.error.ok());
        EXPECT_EQ(stepTexts(plan), t.steps);
        EXPECT_LE(n, t.mostStatements);
    }
}

TEST_F(CommandPlanTest, DeletePlanAppliedInOneTransaction) {
    const qint64 journal = Insert(QStringLiteral(
        "INSERT INTO SPSTUD (IDG, IDGG, FAM, IM) VALUES (1, 0, 'Журналов', 'Иван')"));
    const qint64 plain =
        Insert(QStringLiteral("INSERT INTO SPSTUD (IDG, IDGG, FAM, IM) VALUES (1, 0, 'Чистов', "
                              "'Петр')"));
    Exec(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (?, 0, 2, "
                        "'2022-09-05', 1, 1)"),
         {journal});
    Exec(QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it) VALUES (?, 1, 5, '2022-09-05', 0)"),
         {journal});
    // Adds up the journal student's POS and USP rows and both SPSTUD rows: 1+1+2 = 4 before
    // deleting, 0 after.
    auto journalRows = [&] {
        return Number(QStringLiteral("SELECT (SELECT Count(*) FROM POS WHERE ID = ?) + "
                                     "(SELECT Count(*) FROM USP WHERE ID = ?) + "
                                     "(SELECT Count(*) FROM SPSTUD WHERE ID IN (?, ?))"),
                      {journal, journal, journal, plain});
    };
    // Both students are planned as steps, the journal one included, and applying them removes the
    // journal rows too.
    const DeletePlan plan = PlanSprDelete(kKindStudents, {sel(journal, ""), sel(plain, "")});
    ASSERT_EQ(plan.steps.size(), 2);

    // A failure of the last statement keeps every row.
    Exec(
        QStringLiteral("CREATE TRIGGER keep_student BEFORE DELETE ON SPSTUD "
                       "BEGIN SELECT RAISE(ABORT, 'удаление запрещено'); END"));
    DbError err;
    EXPECT_FALSE(ApplySprDelete(kKindStudents, plan.steps, &err));
    EXPECT_FALSE(err.ok());
    EXPECT_EQ(journalRows(), 4);
    Exec(QStringLiteral("DROP TRIGGER keep_student"));
    ASSERT_TRUE(ApplySprDelete(kKindStudents, plan.steps, &err));
    EXPECT_EQ(journalRows(), 0);

    // Two of a link of three go: the one left is in no link; refused rows stay.
    const qint64 a = AddLoad(teacher_, 1, 1);
    const qint64 b = AddLoad(teacher_, 2, 1);
    const qint64 c = AddLoad(teacher_, 3, 1);
    setLink({a, b, c}, a);
    // a, the head, and b, a member, are deleted from the link of three a, b and c.
    const DeletePlan loads = PlanSprDelete(kKindNagr, {sel(a, "", a), sel(b, "", a)});
    ASSERT_TRUE(ApplySprDelete(kKindNagr, loads.steps, &err));
    EXPECT_EQ(Number(QStringLiteral("SELECT Count(*) FROM SPNAGR WHERE IDN IN (?, ?)"), {a, b}), 0);
    // c, now alone, has its link cleared instead of staying in a link of one.
    EXPECT_EQ(linkOf(c), 0);
}
