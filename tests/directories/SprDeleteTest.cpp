// Deleting directory rows: the reference checks of every kind with their texts, the
// teaching load's link, the student cascade, the users' rules and the whole teaching
// load at once.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <functional>

#include "db/DataAccess.h"
#include "db/Session.h"
#include "db/SharedState.h"
#include "directories/CommandSupport.h"
#include "directories/DirectoryKinds.h"
#include "directories/LessonListModel.h"
#include "directories/frmSPRAV.h"
#include "platform/PasswordHash.h"
#include "platform/Prompt.h"
#include "support/TestSupport.h"

namespace {

class SprDeleteTest : public DirectoryTest {
protected:
    // Signs out before the base teardown, so a user signed in by one test does not carry over to
    // the next.
    void TearDown() override {
        Session::SignOut();
        DirectoryTest::TearDown();
    }
};

// kAskOne is the question for a single selected row. kMore is appended to a refusal while other
// selected rows remain, which turns that refusal into a Yes/No question.
const QString kAskOne = QStringLiteral("Удалить выделенную строку?");
const QString kMore = QStringLiteral("\r\n\r\nУдалить остальные выделенные строки?");

// One reference check: a row of the kind, a row of another table that refers to it,
// and the refusal that names the row.
struct RefCase {
    const char* label;
    DirectoryKind kind;
    int schoolMode;
    const char* table;
    const char* key;
    std::function<qint64()> makeRow;
    const char* referSql;  // one "?" for the row's key
    const char* text;      // "%1" stands for the key where the text shows it
};

// KOD '99' is what the school-mode refusal names, while the other mode names the speciality by
// NAIM.
qint64 speciality() {
    return Insert(
        QStringLiteral("INSERT INTO SPOTD (KOD, NAIM, SOKR) VALUES ('99', 'Тестовая "
                       "специальность', 'ТС')"));
}
// Each call also inserts a new speciality for the group to belong to.
qint64 group() {
    return Insert(QStringLiteral("INSERT INTO SPGRUP (IDO, NAIM) VALUES (?, 'Т-1')"),
                  {speciality()});
}
// The table name is spliced into the SQL text, and only the name is bound.
qint64 named(const char* table, const char* name) {
    return Insert(
        QStringLiteral("INSERT INTO %1 (NAIM) VALUES (?)").arg(QString::fromLatin1(table)),
        {QString::fromUtf8(name)});
}

// Built once and kept for every later call.
const QList<RefCase>& refCases() {
    static const QList<RefCase> cases = {
        {"speciality", kKindSpecialities, 0, "SPOTD", "IDO", speciality,
         "INSERT INTO SPGRUP (IDO, NAIM) VALUES (?, 'Т-2')",
         "Невозможно удалить специальность \"Тестовая специальность\", так как она используется "
         "в справочнике групп."},
        {"speciality, school", kKindSpecialities, 1, "SPOTD", "IDO", speciality,
         "INSERT INTO SPGRUP (IDO, NAIM) VALUES (?, 'Т-2')",
         "Невозможно удалить параллель \"99\", так как она используется в справочнике классов."},
        {"group in load", kKindGroups, 0, "SPGRUP", "IDG", group,
         "INSERT INTO SPNAGR (IDG, IDP, IDD) VALUES (?, 1, 1)",
         "Невозможно удалить группу \"Т-1\" специальность \"Тестовая специальность\", так как она "
         "используется в справочнике нагрузки."},
        {"group in load, school", kKindGroups, 1, "SPGRUP", "IDG", group,
         "INSERT INTO SPNAGR (IDG, IDP, IDD) VALUES (?, 1, 1)",
         "Невозможно удалить класс \"Т-1\" специальность \"Тестовая специальность\", так как он "
         "используется в справочнике нагрузки."},
        {"group in lessons", kKindGroups, 0, "SPGRUP", "IDG", group,
         "INSERT INTO UROKI (IDG) VALUES (?)",
         "Невозможно удалить группу \"Т-1\" специальность \"Тестовая специальность\", так как "
         "имеются занятия или запреты группы в расписании."},
        {"teacher in load", kKindTeachers, 0, "SPPREP", "IDP",
         [] { return AddTeacher(QStringLiteral("Тестов Т.Т.")); },
         "INSERT INTO SPNAGR (IDP, IDG, IDD) VALUES (?, 1, 1)",
         "Невозможно удалить преподавателя \"Тестов Т.Т.\", так как он обнаружен в справочнике "
         "нагрузки."},
        {"class teacher", kKindTeachers, 0, "SPPREP", "IDP",
         [] { return AddTeacher(QStringLiteral("Тестов Т.Т.")); },
         "INSERT INTO SPGRUP (IDP, NAIM) VALUES (?, 'Т-3')",
         "Невозможно удалить преподавателя \"Тестов Т.Т.\", так как он обнаружен в справочнике "
         "групп в графе \"Классный руководитель\"."},
        {"teacher in lessons", kKindTeachers, 0, "SPPREP", "IDP",
         [] { return AddTeacher(QStringLiteral("Тестов Т.Т.")); },
         "INSERT INTO UROKI (IDP) VALUES (?)",
         "Невозможно удалить преподавателя \"Тестов Т.Т.\", так как имеются занятия или запреты "
         "преподавателя в расписании."},
        {"classroom in load", kKindClassrooms, 0, "SPKAUD", "IDA",
         [] { return Insert(QStringLiteral("INSERT INTO SPKAUD (KAUDI) VALUES ('101')")); },
         "INSERT INTO SPNAGR (IDA, IDP, IDG, IDD) VALUES (?, 1, 1, 1)",
         "Невозможно удалить аудиторию \"101\", так как она используется в справочнике нагрузки."},
        {"classroom in lessons", kKindClassrooms, 0, "SPKAUD", "IDA",
         [] { return Insert(QStringLiteral("INSERT INTO SPKAUD (KAUDI) VALUES ('101')")); },
         "INSERT INTO UROKI (IDA) VALUES (?)",
         "Невозможно удалить аудиторию \"101\", так как имеются учебные занятия или запреты "
         "аудитории в расписании."},
        {"classroom type", kKindClassroomTypes, 0, "SPAUD", "IDT",
         [] { return named("SPAUD", "Лаборатория"); },
         "INSERT INTO SPKAUD (IDT, KAUDI) VALUES (?, '202')",
         "Невозможно удалить тип аудиторий \"Лаборатория\", так как он используется в "
         "справочнике аудиторий."},
        {"subject in load", kKindSubjects, 0, "SPPRED", "IDD",
         [] { return named("SPPRED", "Тестовая дисциплина"); },
         "INSERT INTO SPNAGR (IDD, IDP, IDG) VALUES (?, 1, 1)",
         "Невозможно удалить дисциплину \"Тестовая дисциплина\", так как она используется в "
         "справочнике нагрузки."},
        {"subject in load, school", kKindSubjects, 1, "SPPRED", "IDD",
         [] { return named("SPPRED", "Тестовая дисциплина"); },
         "INSERT INTO SPNAGR (IDD, IDP, IDG) VALUES (?, 1, 1)",
         "Невозможно удалить предмет \"Тестовая дисциплина\", так как он используется в "
         "справочнике нагрузки."},
        {"subject in lessons", kKindSubjects, 0, "SPPRED", "IDD",
         [] { return named("SPPRED", "Тестовая дисциплина"); },
         "INSERT INTO UROKI (IDD) VALUES (?)",
         "Невозможно удалить дисциплину \"Тестовая дисциплина\", так как имеются занятия данного "
         "типа в расписании."},
        {"chair", kKindChairs, 0, "SPKAF", "IDK", [] { return named("SPKAF", "Кафедра физики"); },
         "INSERT INTO SPPREP (IDK, FAMIO) VALUES (?, 'Физиков Ф.Ф.')",
         "Невозможно удалить кафедру \"Кафедра физики\", так как она указана в справочнике "
         "преподавателей."},
        {"chair, school", kKindChairs, 1, "SPKAF", "IDK",
         [] { return named("SPKAF", "Кафедра физики"); },
         "INSERT INTO SPPREP (IDK, FAMIO) VALUES (?, 'Физиков Ф.Ф.')",
         "Невозможно удалить методическое объединение \"Кафедра физики\", так как оно указана в "
         "справочнике учителей."},
        {"ban reason", kKindBanReasons, 0, "SPPRIH", "IDI",
         [] { return named("SPPRIH", "Болезнь"); }, "INSERT INTO UROKI (IDI, ZP) VALUES (?, -1)",
         "Невозможно удалить причину \"Болезнь\", так как она используется в планшете занятий."},
        {"lesson type", kKindLessonTypes, 0, "SPTIPZ", "IDZ",
         [] { return named("SPTIPZ", "Лекция"); },
         "INSERT INTO SPNAGR (IDZ, IDP, IDG, IDD) VALUES (?, 1, 1, 1)",
         "Невозможно удалить тип занятия \"Лекция\", так как он используется в справочнике "
         "нагрузки."},
        {"group type", kKindGroupTypes, 0, "SPTIPG", "IDF", [] { return named("SPTIPG", "Очная"); },
         "INSERT INTO SPGRUP (IDF, NAIM) VALUES (?, 'Т-4')",
         "Невозможно удалить тип группы \"Очная\", так как он используется в справочнике групп."},
        {"timetable project", kKindProjects, 0, "SPRASP", "IDR",
         [] {
             // The project's refusal names it by its key, so its text carries "%1".
             return Insert(
                 QStringLiteral("INSERT INTO SPRASP (DAT1, DAT2, MEMO) VALUES ('2022-09-01', "
                                "'2022-12-31', 'Осень')"));
         },
         "INSERT INTO UROKI (IDR) VALUES (?)",
         "Невозможно удалить проект расписания \"%1\", так как имеются назначенные занятия "
         "(и/или запреты), соответствующие данному проекту."},
        {"form of study", kKindStudyForms, 0, "SPVID", "IDV",
         [] {
             // Four filler rows come first, so the tested row is not one of the first four forms
             // of study. Those get their own refusal, as FirstFourFormsOfStudyStay shows.
             for (int i = 0; i < 4; ++i) named("SPVID", "Служебный");
             return named("SPVID", "Заочная");
         },
         "INSERT INTO SPGRUP (IDV, NAIM) VALUES (?, 'Т-5')",
         "Невозможно удалить вид обучения \"Заочная\", так как он используется в справочнике "
         "групп."},
        {"form of study, school", kKindStudyForms, 1, "SPVID", "IDV",
         [] {
             for (int i = 0; i < 4; ++i) named("SPVID", "Служебный");
             return named("SPVID", "Заочная");
         },
         "INSERT INTO SPGRUP (IDV, NAIM) VALUES (?, 'Т-5')",
         "Невозможно удалить вид обучения \"Заочная\", так как он используется в справочнике "
         "классов."},
    };
    return cases;
}

}  // namespace

TEST_F(SprDeleteTest, ReferencedRowsAreRefusedAndFreeRowsDeleted) {
    for (const RefCase& c : refCases()) {
        SCOPED_TRACE(c.label);
        gSchoolMode = c.schoolMode;
        // Key of the new row. The same key is bound into referSql and counted in `exists`.
        const qint64 key = c.makeRow();
        const qint64 reference = Insert(QString::fromUtf8(c.referSql), {key});
        const QString table = QString::fromLatin1(c.table);
        const QString exists = QStringLiteral("SELECT Count(*) FROM %1 WHERE %2 = ?")
                                   .arg(table, QString::fromLatin1(c.key));
        frmSPRAV* w = open(c.kind);
        ASSERT_TRUE(w);
        // The refusal must leave the change counter where it is, so the counter is taken before
        // the first attempt.
        const int counter = gChangeCounter;

        {
            PromptScript script;
            // Yes to the delete question, then OK to the refusal.
            script.answer(vbYes).answer(vbOK);
            SelectKeys(w, w->Спр, {key});
            w->DeleteSprRows(w->Спр);
            ASSERT_EQ(script.records().size(), 2);
            EXPECT_EQ(script.records()[0].text, kAskOne);
            EXPECT_EQ(script.records()[0].buttons, vbYesNo);
            EXPECT_EQ(script.records()[0].defaultButton, vbDefaultButton2);
            const PromptRecord& refusal = script.records()[1];
            // Only the project text contains "%1", so for every other case replace changes
            // nothing.
            EXPECT_EQ(refusal.text, QString::fromUtf8(c.text).replace(QStringLiteral("%1"),
                                                                      QString::number(key)));
            EXPECT_EQ(refusal.buttons, vbOKOnly);  // nothing else selected: no question
            EXPECT_EQ(refusal.icon, vbExclamation);
        }
        // The refused row is still in its table, and the status reports zero deleted.
        EXPECT_EQ(Number(exists, {key}), 1);
        EXPECT_EQ(gChangeCounter, counter);
        EXPECT_EQ(shell_->statusText(), QStringLiteral("Удалено строк: 0"));

        // Without the reference the same row goes.
        const QString referTable = QString::fromUtf8(c.referSql).section(QLatin1Char(' '), 2, 2);
        Exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(referTable), {reference});
        {
            PromptScript script;
            script.answer(vbYes);
            SelectKeys(w, w->Спр, {key});
            w->DeleteSprRows(w->Спр);
            // Without a reference, only the question is asked.
            EXPECT_EQ(MessageTexts(script), QStringList{kAskOne});
        }
        EXPECT_EQ(Number(exists, {key}), 0);
        // One successful deletion raises the counter by one.
        EXPECT_EQ(gChangeCounter, counter + 1);
        EXPECT_EQ(shell_->statusText(), QStringLiteral("Удалено строк: 1"));
        EXPECT_FALSE(RowKeys(w, w->Спр).contains(key));
        // Closes this window and lets its events run, so the next case opens a fresh one.
        w->close();
        ProcessEvents();
    }
}

TEST_F(SprDeleteTest, RefusalsAskAboutTheRestWhileRowsRemain) {
    const QList<qint64> teachers = {AddTeacher(QStringLiteral("Тестов А.А.")),
                                    AddTeacher(QStringLiteral("Тестов Б.Б.")),
                                    AddTeacher(QStringLiteral("Тестов В.В."))};
    // Each teacher gets a load, so each is refused for the same reason.
    for (qint64 t : teachers) AddLoad(t, 1, 1);
    frmSPRAV* w = open(kKindTeachers);
    const QString refusal = QStringLiteral(
        "Невозможно удалить преподавателя \"%1\", так как он обнаружен в справочнике нагрузки.");

    {
        PromptScript script;
        // Yes to the delete question, Yes to continue after the first two refusals, OK to the last
        // one.
        script.answer(vbYes).answer(vbYes).answer(vbYes).answer(vbOK);
        SelectKeys(w, w->Спр, teachers);
        w->DeleteSprRows(w->Спр);
        const QList<PromptRecord>& r = script.records();
        ASSERT_EQ(r.size(), 4);
        EXPECT_EQ(r[0].text, QStringLiteral("Удалить выделенные строки?"));
        EXPECT_EQ(r[1].text, refusal.arg(QStringLiteral("Тестов А.А.")) + kMore);
        EXPECT_EQ(r[1].buttons, vbYesNo);
        EXPECT_EQ(r[1].defaultButton, vbDefaultButton2);
        EXPECT_EQ(r[2].text, refusal.arg(QStringLiteral("Тестов Б.Б.")) + kMore);
        // Nothing selected remains after В.В., so the refusal is a plain message with OK only.
        EXPECT_EQ(r[3].text, refusal.arg(QStringLiteral("Тестов В.В.")));
        EXPECT_EQ(r[3].buttons, vbOKOnly);
    }
    {
        // No at the first refusal: the other rows are not even looked at.
        PromptScript script;
        // No at the first refusal ends the run after two records.
        script.answer(vbYes).answer(vbNo);
        SelectKeys(w, w->Спр, teachers);
        w->DeleteSprRows(w->Спр);
        EXPECT_EQ(script.records().size(), 2);
    }
    {
        // A deleted row does not lower the count: the refusal after it still asks.
        const qint64 free = AddTeacher(QStringLiteral("Свободнов С.С."));
        // Reloads the list so the new teacher's row can be selected.
        w->ref();
        const int counter = gChangeCounter;
        PromptScript script;
        script.answer(vbYes).answer(vbYes);
        // "Свободнов" sorts before "Тестов". The free row is deleted first, and В.В. is refused
        // after it.
        SelectKeys(w, w->Спр, {free, teachers[2]});
        w->DeleteSprRows(w->Спр);
        // Both selected rows are still counted when В.В. is refused, so his refusal carries kMore
        // and the second Yes answers it.
        EXPECT_EQ(MessageTexts(script),
                  (QStringList{QStringLiteral("Удалить выделенные строки?"),
                               refusal.arg(QStringLiteral("Тестов В.В.")) + kMore}));
        EXPECT_EQ(Number(QStringLiteral("SELECT Count(*) FROM SPPREP WHERE IDP = ?"), {free}), 0);
        EXPECT_EQ(gChangeCounter, counter + 1);
        EXPECT_EQ(shell_->statusText(), QStringLiteral("Удалено строк: 1"));
    }
    {
        // No to the question deletes nothing and asks nothing more.
        PromptScript script;
        // No to the opening question stops everything, so only one record is made.
        script.answer(vbNo);
        SelectKeys(w, w->Спр, {teachers[0]});
        w->DeleteSprRows(w->Спр);
        EXPECT_EQ(script.records().size(), 1);
    }
}

TEST_F(SprDeleteTest, ChangeCounterWrapsAndTheFirstPositionStaysSelected) {
    const qint64 a = AddTeacher(QStringLiteral("Яковлев А.А."));
    // "Яшин" sorts after "Яковлев", so b is the last row.
    const qint64 b = AddTeacher(QStringLiteral("Яшин Б.Б."));  // sorts last
    frmSPRAV* w = open(kKindTeachers);
    const QList<qint64> before = RowKeys(w, w->Спр);
    ASSERT_EQ(before.last(), b);
    // Trace: the counter starts at 30000, and one deletion leaves it at 0, not 30001.
    gChangeCounter = 30000;
    PromptScript script;
    script.answer(vbYes);
    SelectKeys(w, w->Спр, {b});
    w->DeleteSprRows(w->Спр);
    EXPECT_EQ(gChangeCounter, 0);
    // The last row went: the new last row is the one selected.
    ASSERT_EQ(w->Спр->selectedItems().size(), 1);
    // The deleted row was last, so the selection moves to the row that is now last, a.
    EXPECT_EQ(frmSPRAV::RowKey(w->Спр->selectedItems().first(), w->KeyColumn()), a);
}

TEST_F(SprDeleteTest, NothingSelectedAndTheLessonsListDeleteNothing) {
    for (DirectoryKind kind : {kKindTeachers, kKindLessons}) {
        SCOPED_TRACE(KindNumber(kind));
        frmSPRAV* w = open(kind);
        const bool lessons = kind == kKindLessons;
        // For lessons, the row count comes from LessonModel instead of the tree.
        const int rows = lessons ? w->LessonModel->rowCount() : w->Спр->topLevelItemCount();
        // The lessons list has no rule: even its selected rows stay.
        w->Спр->clearSelection();
        if (lessons) {
            // For lessons a row is selected, yet it still stays. For teachers nothing is selected.
            ASSERT_TRUE(w->SelectLessonRow(0));
        }
        PromptScript script;
        script.answer(vbYes);
        w->DeleteSprRows(w->Спр);
        // The question is asked even when nothing will be deleted.
        EXPECT_EQ(MessageTexts(script), QStringList{kAskOne});
        EXPECT_EQ(shell_->statusText(), QStringLiteral("Удалено строк: 0"));
        EXPECT_EQ(lessons ? w->LessonModel->rowCount() : w->Спр->topLevelItemCount(), rows);
    }
    // The lessons table still has rows after the lessons-list attempt.
    EXPECT_GT(Number(QStringLiteral("SELECT Count(*) FROM UROKI")), 0);
}

TEST_F(SprDeleteTest, FirstFourFormsOfStudyStay) {
    QList<qint64> keys;
    for (const char* name : {"Очная", "Заочная", "Вечерняя", "Экстернат", "Дистанционная"})
        keys << Insert(QStringLiteral("INSERT INTO SPVID (NAIM) VALUES (?)"),
                       {QString::fromUtf8(name)});
    // The keys must be exactly 1 to 5, because the rule is about the first four forms of study.
    ASSERT_EQ(keys, (QList<qint64>{1, 2, 3, 4, 5}));
    frmSPRAV* w = open(kKindStudyForms);
    PromptScript script;
    script.answer(vbYes);
    SelectKeys(w, w->Спр, keys);
    w->DeleteSprRows(w->Спр);
    const QString protectedText = QStringLiteral(
        "Первые 4 вида обучения нельзя удалять из справочника, так как будет нарушена "
        "возможность экспорта данных в программы государственной отчетности.");
    // Each of the first four gets the same refusal, and the fifth is deleted silently.
    EXPECT_EQ(MessageTexts(script),
              (QStringList{QStringLiteral("Удалить выделенные строки?"), protectedText,
                           protectedText, protectedText, protectedText}));
    // These refusals have OK only, even though selected rows remain after them, so kMore does not
    // apply.
    for (const PromptRecord& r : script.records().mid(1)) EXPECT_EQ(r.buttons, vbOKOnly);
    EXPECT_EQ(RowKeys(w, w->Спр).size(), 4);
    EXPECT_EQ(Number(QStringLiteral("SELECT Count(*) FROM SPVID WHERE IDV = 5")), 0);
}

// ---- the teaching load ----

TEST_F(SprDeleteTest, DeletingALoadDissolvesALinkLeftWithOneLoad) {
    // a and c head two links. Each head's IDNN is set to its own key, so it counts as a member of
    // its link. b joins a's link, and d and e join c's link.
    const qint64 teacher = AddTeacher();
    const qint64 a = AddLoad(teacher, 1, 1);
    const qint64 b = AddLoad(teacher, 2, 1, a);
    Exec(QStringLiteral("UPDATE SPNAGR SET IDNN = ? WHERE IDN = ?"), {a, a});
    const qint64 c = AddLoad(teacher, 1, 2);
    const qint64 d = AddLoad(teacher, 2, 2, c);
    const qint64 e = AddLoad(teacher, 3, 2, c);
    Exec(QStringLiteral("UPDATE SPNAGR SET IDNN = ? WHERE IDN = ?"), {c, c});
    frmSPRAV* w = open(kKindNagr);
    ChooseFilter(w, teacher);

    PromptScript script;
    script.answer(vbYes);
    SelectKeys(w, w->Спр, {a, c});
    w->DeleteSprRows(w->Спр);
    const QString link = QStringLiteral("SELECT IDNN FROM SPNAGR WHERE IDN = ?");
    // With a gone, b is the only load left in its link, so its IDNN goes back to 0.
    EXPECT_EQ(Number(link, {b}), 0);  // alone: no longer linked
    // With c gone, d and e still make two loads, so they keep c's key even though c no longer
    // exists.
    EXPECT_EQ(Number(link, {d}), c);  // two left: still a link
    EXPECT_EQ(Number(link, {e}), c);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Удалено строк: 2"));
    // Five loads of this teacher minus the two deleted.
    EXPECT_EQ(RowKeys(w, w->Спр).size(), 3);
}

TEST_F(SprDeleteTest, ALoadWithLessonsIsRefusedWithItsNames) {
    const qint64 teacher = AddTeacher(QStringLiteral("Ааронов А.А."));
    const qint64 subject = Insert(QStringLiteral("INSERT INTO SPPRED (NAIM) VALUES ('Логика')"));
    // own has its own lesson. linked has none itself and is tied to partner.
    const qint64 own = AddLoad(teacher, 1, subject);
    const qint64 linked = AddLoad(teacher, 1, subject);
    const qint64 partner = AddLoad(teacher, 2, subject, linked);
    Exec(QStringLiteral("UPDATE SPNAGR SET IDNN = ? WHERE IDN = ?"), {linked, linked});
    Insert(QStringLiteral("INSERT INTO UROKI (IDN, IDG, IDP, IDD) VALUES (?, 1, ?, ?)"),
           {own, teacher, subject});
    // A lesson of the link counts for every load of it.
    Insert(QStringLiteral("INSERT INTO UROKI (IDNN, IDN) VALUES (?, ?)"), {linked, partner});
    const QString groupName = GetFieldValue(QStringLiteral("SELECT NAIM FROM SPGRUP WHERE IDG = 1"),
                                            QStringLiteral("NAIM"))
                                  .toString();
    frmSPRAV* w = open(kKindNagr);
    ChooseFilter(w, teacher);

    PromptScript script;
    script.answer(vbYes).answer(vbYes).answer(vbOK);
    SelectKeys(w, w->Спр, {own, linked});
    w->DeleteSprRows(w->Спр);
    // Group, teacher and subject are the same for own and linked, so both refusals read alike.
    const QString refusal = QStringLiteral("Невозможно удалить нагрузку: ") + groupName +
                            QStringLiteral(
                                " - Ааронов А.А. - Логика, так как такие занятия имеются "
                                "в расписании.");
    EXPECT_EQ(MessageTexts(script), (QStringList{QStringLiteral("Удалить выделенные строки?"),
                                                 refusal + kMore, refusal}));
    // All three loads stay.
    EXPECT_EQ(Number(QStringLiteral("SELECT Count(*) FROM SPNAGR WHERE IDP = ?"), {teacher}), 3);
}

// ---- students ----

namespace {

struct Student {
    qint64 id;
    qint64 group;
};

// Each student goes into group 1, so one filter by group shows them all.
Student addStudent(const char* surname) {
    const qint64 group = 1;
    return {Insert(QStringLiteral("INSERT INTO SPSTUD (IDG, IDGG, FAM, IM, OTCH) VALUES (?, 0, ?, "
                                  "'Иван', 'Иванович')"),
                   {group, QString::fromUtf8(surname)}),
            group};
}

// Adds one attendance row (POS) and one grade row (USP) for the student.
void addJournal(qint64 student) {
    Insert(QStringLiteral("INSERT INTO POS (ID, uv, nuv, dat, UR, IDD) VALUES (?, 0, 2, "
                          "'2022-09-05', 1, 1)"),
           {student});
    Insert(
        QStringLiteral("INSERT INTO USP (ID, IDD, OC, DAT, it) VALUES (?, 1, 5, '2022-09-05', 0)"),
        {student});
}

// Counts of the student's POS rows, USP rows and own SPSTUD row.
struct JournalCounts {
    qint64 pos, usp, stud;
    bool operator==(const JournalCounts&) const = default;
};

JournalCounts journalOf(qint64 student) {
    return {Number(QStringLiteral("SELECT Count(*) FROM POS WHERE ID = ?"), {student}),
            Number(QStringLiteral("SELECT Count(*) FROM USP WHERE ID = ?"), {student}),
            Number(QStringLiteral("SELECT Count(*) FROM SPSTUD WHERE ID = ?"), {student})};
}

// The cascade question names the student in full, with the first name and patronymic that
// addStudent always gives.
QString cascadeQuestion(const char* surname) {
    return QStringLiteral("У ") + QString::fromUtf8(surname) +
           QStringLiteral(
               " Иван Иванович заполнен Журнал посещаемости и/или Журнал успеваемости. "
               "Удалить студента вместе с посещаемостью и успеваемостью по всем "
               "дисциплинам без возможности восстановления?");
}

}  // namespace

TEST_F(SprDeleteTest, AStudentGoesWithHisJournalRowsAfterAQuestion) {
    const Student plain = addStudent("Южанин");
    const Student kept = addStudent("Остающийся");
    // kept and marked get journal rows, and plain has none.
    const Student marked = addStudent("Журналов");
    addJournal(kept.id);
    addJournal(marked.id);
    frmSPRAV* w = open(kKindStudents);
    // Filters the list to the group that holds all three students.
    ChooseFilter(w, plain.group);

    {
        // No to the cascade stops the run: the later rows are not visited.
        PromptScript script;
        script.answer(vbYes).answer(vbNo);
        // "Журналов" sorts before "Южанин", so the cascade question comes before plain's row is
        // reached.
        SelectKeys(w, w->Спр, {marked.id, plain.id});
        w->DeleteSprRows(w->Спр);
        EXPECT_EQ(MessageTexts(script), (QStringList{QStringLiteral("Удалить выделенные строки?"),
                                                     cascadeQuestion("Журналов")}));
        EXPECT_EQ(script.records()[1].defaultButton, vbDefaultButton2);
        // No to the cascade leaves the student and both journal rows.
        EXPECT_EQ(journalOf(marked.id), (JournalCounts{1, 1, 1}));
        EXPECT_EQ(journalOf(plain.id).stud, 1);
    }
    {
        PromptScript script;
        script.answer(vbYes).answer(vbYes);
        SelectKeys(w, w->Спр, {marked.id, plain.id});
        w->DeleteSprRows(w->Спр);
        // Yes to the cascade removes marked with his journal rows. plain has no journal rows, so
        // he goes without a question.
        EXPECT_EQ(script.records().size(), 2);  // no question for the student without rows
        EXPECT_EQ(journalOf(marked.id), (JournalCounts{0, 0, 0}));
        EXPECT_EQ(journalOf(plain.id).stud, 0);
        // The unselected student's rows are untouched.
        EXPECT_EQ(journalOf(kept.id), (JournalCounts{1, 1, 1}));
        EXPECT_EQ(shell_->statusText(), QStringLiteral("Удалено строк: 2"));
    }
}

TEST_F(SprDeleteTest, AFailureInsideTheCascadeLeavesAllThreeTables) {
    const Student s = addStudent("Журналов");
    addJournal(s.id);
    // The student's own row refuses to go, after his absences and grades went.
    Exec(
        QStringLiteral("CREATE TRIGGER keep_student BEFORE DELETE ON SPSTUD "
                       "BEGIN SELECT RAISE(ABORT, 'удаление запрещено'); END"));
    frmSPRAV* w = open(kKindStudents);
    ChooseFilter(w, s.group);
    const int counter = gChangeCounter;

    PromptScript script;
    script.answer(vbYes).answer(vbYes).answer(vbOK);
    SelectKeys(w, w->Спр, {s.id});
    w->DeleteSprRows(w->Спр);
    // Records are the delete question, the cascade question and the error message.
    ASSERT_EQ(script.records().size(), 3);
    EXPECT_TRUE(
        script.records()[2].text.startsWith(QStringLiteral("Произошла непредвиденная ошибка: ")));
    EXPECT_TRUE(script.records()[2].text.endsWith(QStringLiteral(" Строка не удалена.")));
    // All three counts are back at 1, so the POS and USP deletions do not survive the failed
    // SPSTUD delete.
    EXPECT_EQ(journalOf(s.id), (JournalCounts{1, 1, 1}));
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Строка не удалена."));
    // A failed delete leaves the change counter unchanged.
    EXPECT_EQ(gChangeCounter, counter);
}

// ---- users ----

namespace {

qint64 userId(const char* name) {
    // Returns 0 when no user has that name, which is how the checks below see a deleted user.
    return Number(QStringLiteral("SELECT IDU FROM USERS WHERE NAIM = ?"),
                  {QString::fromUtf8(name)});
}

void setPassword(qint64 user, const QString& password) {
    // Stores the output of HashPassword rather than the password text.
    Exec(QStringLiteral("UPDATE USERS SET PSSW = ? WHERE IDU = ?"), {HashPassword(password), user});
}

const QString kNotAdmin =
    QStringLiteral("Невозможно удалить пользователя без прав Администратора.");
const QString kOwnAccount = QStringLiteral(
    "Пользователь не может удалить свою учетную запись (под которой он вошел в программу).");
const QString kLastAdmin = QStringLiteral(
    "Нельзя удалить этого пользователя, так как после удаления в справочнике не останется ни "
    "одного пользователя с правами Администратора.");

}  // namespace

TEST_F(SprDeleteTest, TheLastAdministratorStays) {
    // Nobody has a password: the program runs as the administrator.
    EXPECT_FALSE(Session::AnyUserHasPassword());
    EXPECT_TRUE(Session::IsAdministrator());
    const qint64 admin = userId("Администратор");
    const qint64 operatorId = userId("Оператор");
    ASSERT_GT(admin, 0);
    frmSPRAV* w = open(kKindUsers);

    PromptScript script;
    script.answer(vbYes).answer(vbOK);
    // The operator is deleted. The only administrator is refused with an OK-only message.
    SelectKeys(w, w->Спр, {admin, operatorId});
    w->DeleteSprRows(w->Спр);
    EXPECT_EQ(MessageTexts(script),
              (QStringList{QStringLiteral("Удалить выделенные строки?"), kLastAdmin}));
    EXPECT_EQ(script.records()[1].buttons, vbOKOnly);
    EXPECT_EQ(userId("Администратор"), admin);
    EXPECT_EQ(userId("Оператор"), 0);

    // Of two administrators selected together, the second is the last one.
    const qint64 second =
        Insert(QStringLiteral("INSERT INTO USERS (NAIM, ROLE) VALUES ('Завуч', 0)"));
    w->ref();
    script.clear();
    script.answer(vbYes).answer(vbOK);
    SelectKeys(w, w->Спр, {admin, second});
    w->DeleteSprRows(w->Спр);
    EXPECT_EQ(Number(QStringLiteral("SELECT Count(*) FROM USERS WHERE ROLE = 0")), 1);
    // Trace: two administrators are selected. The first goes, which leaves one, so the second is
    // refused as the last.
    EXPECT_EQ(MessageTexts(script).last(), kLastAdmin);
}

TEST_F(SprDeleteTest, OnlyAnAdministratorDeletesUsersAndNobodyHisOwnAccount) {
    // Lowers the iteration count used for password hashing in this test.
    SetPasswordIterations(1000);
    const qint64 admin = userId("Администратор");
    const qint64 operatorId = userId("Оператор");
    const qint64 plain = userId("Пользователь");
    setPassword(operatorId, QStringLiteral("оп-123"));
    setPassword(admin, QStringLiteral("секрет"));
    EXPECT_TRUE(Session::AnyUserHasPassword());

    // A wrong password neither signs in nor leaves a signed-in session.
    EXPECT_FALSE(Session::SignIn(QStringLiteral("Оператор"), QStringLiteral("неверный")));
    EXPECT_FALSE(Session::SignedIn());
    // The user name is written in lower case here and still matches "Оператор".
    ASSERT_TRUE(Session::SignIn(QStringLiteral("оператор"), QStringLiteral("оп-123")));
    EXPECT_EQ(Session::CurrentUserId(), operatorId);
    EXPECT_EQ(Session::CurrentRole(), int(kRoleDispatcher));
    EXPECT_FALSE(Session::IsAdministrator());

    frmSPRAV* w = open(kKindUsers);
    {
        PromptScript script;
        script.answer(vbYes);
        SelectKeys(w, w->Спр, {plain, operatorId});
        // A non-administrator is refused for every selected user, one message each, and no row
        // goes.
        w->DeleteSprRows(w->Спр);
        EXPECT_EQ(MessageTexts(script), (QStringList{QStringLiteral("Удалить выделенные строки?"),
                                                     kNotAdmin, kNotAdmin}));
        EXPECT_EQ(Number(QStringLiteral("SELECT Count(*) FROM USERS")), 3);
    }

    ASSERT_TRUE(Session::SignIn(QStringLiteral("Администратор"), QStringLiteral("секрет")));
    EXPECT_TRUE(Session::IsAdministrator());
    // A second administrator exists, yet one's own account stays.
    Insert(QStringLiteral("INSERT INTO USERS (NAIM, ROLE) VALUES ('Завуч', 0)"));
    {
        PromptScript script;
        script.answer(vbYes);
        SelectKeys(w, w->Спр, {admin, plain});
        w->DeleteSprRows(w->Спр);
        // The own-account refusal comes for admin, and plain is deleted without a message.
        EXPECT_EQ(MessageTexts(script),
                  (QStringList{QStringLiteral("Удалить выделенные строки?"), kOwnAccount}));
        EXPECT_EQ(userId("Администратор"), admin);
        EXPECT_EQ(userId("Пользователь"), 0);
    }
}

TEST_F(SprDeleteTest, SignInChecksTheStoredPassword) {
    SetPasswordIterations(1000);
    const qint64 plain = userId("Пользователь");
    // A password kept as plain text by an older version still lets its user in.
    Exec(QStringLiteral("UPDATE USERS SET PSSW = 'старый' WHERE IDU = ?"), {plain});
    EXPECT_TRUE(Session::AnyUserHasPassword());
    // The password check keeps case: "Старый" fails where "старый" succeeds.
    EXPECT_FALSE(Session::SignIn(QStringLiteral("Пользователь"), QStringLiteral("Старый")));
    EXPECT_TRUE(Session::SignIn(QStringLiteral("Пользователь"), QStringLiteral("старый")));
    EXPECT_EQ(Session::CurrentRole(), int(kRoleUser));
    // A user without a password signs in with an empty one only.
    EXPECT_FALSE(Session::SignIn(QStringLiteral("Оператор"), QStringLiteral("x")));
    EXPECT_TRUE(Session::SignIn(QStringLiteral("Оператор"), QString()));
    EXPECT_FALSE(Session::SignIn(QStringLiteral("Никто"), QString()));
    // The failed sign-in as "Никто" leaves the earlier sign-in in place.
    EXPECT_EQ(Session::CurrentUserName(), QStringLiteral("Оператор"));
    Session::SignOut();
    // After sign-out the session reports administrator rights and user id 0, even though a
    // password now exists.
    EXPECT_TRUE(Session::IsAdministrator());
    EXPECT_EQ(Session::CurrentUserId(), 0);
}

// ---- the whole teaching load ----

namespace {

// The three questions of DeleteAllNagr, in the order they are asked.
const QStringList kDeleteAllQuestions = {
    QStringLiteral("Удалить всю нагрузку?"),
    QStringLiteral("Будут удалены ВСЕ записи у ВСЕХ преподавателей и групп. Вы уверены?"),
    QStringLiteral("Подтвердите удаление нагрузки. Удаляем?")};

qint64 loads() { return Number(QStringLiteral("SELECT Count(*) FROM SPNAGR")); }

}  // namespace

TEST_F(SprDeleteTest, DeleteAllIsRefusedWhileLessonsOrGradesExist) {
    frmSPRAV* w = open(kKindNagr);
    const qint64 before = loads();
    ASSERT_GT(before, 0);
    const QString refusal =
        QStringLiteral("Нельзя удалить всю нагрузку, пока есть назначенные занятия.");

    PromptScript script;
    // The refusal comes before any question, with the critical icon.
    w->DeleteAllNagr();  // the sample has lessons and grades
    EXPECT_EQ(MessageTexts(script), QStringList{refusal});
    EXPECT_EQ(script.records()[0].icon, vbCritical);

    // Bans do not count, grades of any kind do.
    Exec(QStringLiteral("UPDATE UROKI SET ZP = -1"));
    Exec(QStringLiteral("DELETE FROM USP WHERE rowid > (SELECT min(rowid) FROM USP)"));
    script.clear();
    w->DeleteAllNagr();
    EXPECT_EQ(MessageTexts(script), QStringList{refusal});
    EXPECT_EQ(loads(), before);
}

TEST_F(SprDeleteTest, DeleteAllAsksThreeTimes) {
    Exec(QStringLiteral("UPDATE UROKI SET ZP = -1"));
    Exec(QStringLiteral("DELETE FROM USP"));
    frmSPRAV* w = open(kKindNagr);
    const qint64 before = loads();
    const int counter = gChangeCounter;

    // noAt is the question answered No. Trace: noAt = 1 is Yes to the first question and No to the
    // second, so two questions are recorded and nothing is deleted.
    for (int noAt = 0; noAt < 3; ++noAt) {
        SCOPED_TRACE(noAt);
        PromptScript script;
        for (int i = 0; i < noAt; ++i) script.answer(vbYes);
        script.answer(vbNo);
        w->DeleteAllNagr();
        EXPECT_EQ(MessageTexts(script), kDeleteAllQuestions.mid(0, noAt + 1));
        // Each question is Yes/No with the exclamation icon and No as the default.
        for (const PromptRecord& r : script.records()) {
            EXPECT_EQ(r.buttons, vbYesNo);
            EXPECT_EQ(r.icon, vbExclamation);
            EXPECT_EQ(r.defaultButton, vbDefaultButton2);
        }
        EXPECT_EQ(loads(), before);
    }

    PromptScript script;
    script.answer(vbYes).answer(vbYes).answer(vbYes);
    w->DeleteAllNagr();
    EXPECT_EQ(MessageTexts(script), kDeleteAllQuestions);
    // Three Yes answers delete every load and empty the list.
    EXPECT_EQ(loads(), 0);
    EXPECT_EQ(w->Спр->topLevelItemCount(), 0);
    // Unlike row deletion, deleting everything leaves the change counter as it was.
    EXPECT_EQ(gChangeCounter, counter);

    // With nothing left the questions still come.
    script.clear();
    // After clear, no answers are queued, and only the first question is recorded, even with no
    // loads left.
    w->DeleteAllNagr();
    EXPECT_EQ(MessageTexts(script), kDeleteAllQuestions.mid(0, 1));
}

TEST_F(SprDeleteTest, AFailedDeleteAllKeepsTheListAsTheDatabaseHasIt) {
    Exec(QStringLiteral("UPDATE UROKI SET ZP = -1"));
    Exec(QStringLiteral("DELETE FROM USP"));
    // The trigger makes every SPNAGR delete fail.
    Exec(
        QStringLiteral("CREATE TRIGGER keep_load BEFORE DELETE ON SPNAGR "
                       "BEGIN SELECT RAISE(ABORT, 'удаление запрещено'); END"));
    frmSPRAV* w = open(kKindNagr);
    const int rows = w->Спр->topLevelItemCount();
    ASSERT_GT(rows, 0);

    PromptScript script;
    script.answer(vbYes).answer(vbYes).answer(vbYes).answer(vbOK);
    w->DeleteAllNagr();
    // Records are the three questions and then the error.
    ASSERT_EQ(script.records().size(), 4);
    EXPECT_TRUE(
        script.records()[3].text.startsWith(QStringLiteral("Произошла непредвиденная ошибка: ")));
    EXPECT_TRUE(script.records()[3].text.endsWith(QStringLiteral(" Нагрузка не удалена.")));
    // The list keeps its rows, matching the loads still in the database.
    EXPECT_EQ(w->Спр->topLevelItemCount(), rows);
    EXPECT_GT(loads(), 0);
}
