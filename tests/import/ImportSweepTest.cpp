// The import writes under a failing statement: the directory import of students, of
// groups (named specialities and class teachers), of the teaching load (teachers,
// groups and subjects) and of holidays (month names), driven from the directory window's import
// button through the dialog's "Проверка" and "OK"; and the lessons import's merge of directories,
// loads and the period's lessons, driven by the window's "OK". Every statement fails once in turn;
// the database then holds the whole import or none of it, and when none of it was stored the user
// was told so in so many words.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "db/SharedState.h"
#include "directories/DirectoryWindows.h"
#include "directories/frmSPRAV.h"
#include "import/Form1.h"
#include "import/ImportFixtures.h"
#include "import/ImportLoaders.h"
#include "import/frmImport.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/FaultSweep.h"
#include "support/JournalSweep.h"
#include "support/TestSupport.h"

namespace {

// What the user reads when the database failed under the import.
const QString kDiskFailure = kUnexpectedError + QString::number(kErrDiskIo) +
                             QStringLiteral(" Ошибка чтения или записи файла базы данных.");

QStringList Stored(const QString& sql) {
    QStringList out;
    auto rs = gDatabase->openRecordset(sql);
    for (; rs && !rs->eof(); rs->moveNext()) {
        QStringList cells;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const QVariant v = rs->value(i);
            cells << (v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("∅"));
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// A working database made once per test and copied afresh for every run.
class SweepBase : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        path_ = OpenEmptyDatabase(QStringLiteral("work.mdb"));
        ASSERT_TRUE(gDatabase);
        shell_.showActive();
    }
    void TearDown() override {
        script_.reset();
        CloseTestDatabase();
    }

    // Keeps what the test put in as the base of every run.
    void keepBase() { KeepSweepBase(); }
    void reopenBase() { ReopenTestDatabase(path_, path_ + QStringLiteral(".base")); }

    QStringList messages() const {
        QStringList texts;
        if (!script_) return texts;
        for (const PromptRecord& r : script_->records())
            if (r.kind == PromptKind::MessageBox) texts << r.text;
        return texts;
    }

    // Runs the sweep; `done` checks the undisturbed run's rows.
    void sweep(const char* name, FaultSweep s, const std::function<void()>& done) {
        SCOPED_TRACE(name);
        bool first = true;
        const auto tearDown = s.tearDown;
        s.tearDown = [&] {
            if (first) {
                first = false;
                done();
            }
            tearDown();
            script_.reset();
        };
        const SweepReport report = SweepStatementFaults(s);
        EXPECT_GT(report.injected, 0);
        EXPECT_TRUE(report.problems.isEmpty()) << name << ":\n"
                                               << report.problems.join('\n').toStdString();
        NoteSweep(QString::fromUtf8(name), report);
    }

    FakeShell shell_;
    ScopedShell scoped_{&shell_};
    std::unique_ptr<PromptScript> script_;
    QString path_;
};

// ---- the directory import ----

class DirectoryImportSweepTest : public SweepBase {
protected:
    void SetUp() override {
        SweepBase::SetUp();
        Exec(
            QStringLiteral("INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES (1, '09.02.07', "
                           "'ИС', 'Информационные системы'), (2, '38.02.01', 'ЭК', 'Экономика')"));
        Exec(
            QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) VALUES (1, 'Петров П.П.'), "
                           "(2, 'Сидорова С.С.')"));
        Exec(
            QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM) VALUES (1, 1, 1, "
                           "'ИС-21'), (2, 2, 1, 'ЭК-11')"));
        Exec(
            QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (1, 'Математика'), "
                           "(2, 'Физика')"));
        Exec(QStringLiteral("INSERT INTO SPSTUD (IDG, FAM, IM) VALUES (1, 'Старый', 'Иван')"));
        keepBase();
    }

    // The file chosen in the dialog; "Проверка", then "OK" unless the check failed, when
    // the user can only cancel. The directory window of `kind` runs the import.
    FaultSweep importing(DirectoryKind kind, const QString& file, int fileType,
                         const QString& group = {}) {
        FaultSweep s;
        s.setUp = [=, this] {
            reopenBase();
            shell_.setStatusText(QString());
            window_ = LoadNewSpr(kind);
            ASSERT_TRUE(window_);
            if (!group.isEmpty())
                window_->Cm1[0]->setCurrentIndex(window_->Cm1[0]->findText(group));
            script_ = std::make_unique<PromptScript>();
            script_->answerFileOfType(file, fileType).drive([this](QDialog* d) {
                auto* dialog = static_cast<frmImport*>(d);
                QTest::mouseClick(dialog->CheckIt, Qt::LeftButton);
                checked_ = dialog->Label1[0]->text();
                if (messages().isEmpty())
                    QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
                else
                    QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
            });
        };
        s.run = [this] { window_->ToolbarButton(QStringLiteral("keyImp"))->trigger(); };
        // The database's failure in the exact words, and no word of success: a failed
        // check leaves the status line at its start, a failed import says it was not done.
        s.failureReported = [this] {
            const QStringList texts = messages();
            const QString status = shell_.statusText();
            return texts == QStringList{kDiskFailure} &&
                   script_->records().last().icon == vbCritical &&
                   status != QStringLiteral("Проверка завершена.") &&
                   status != QStringLiteral("Импорт завершен.");
        };
        s.tearDown = [this] {
            for (QMdiSubWindow* sub : shell_.mdiArea()->subWindowList()) delete sub;
            window_ = nullptr;
            ProcessEvents();
        };
        return s;
    }

    frmSPRAV* window_ = nullptr;
    QString checked_;
};

TEST_F(DirectoryImportSweepTest, StudentsOfTheWindowsGroup) {
    // The window's group goes into every row; a row without a first name is refused,
    // a note longer than its field is cut.
    const QString path = WriteTestFile(
        QStringLiteral("students.xlsx"),
        MakeXlsx({{"Фамилия", "Имя", "Отчество", "Пол", "Дата рождения", "Примечание"},
                  {"Антонов", "Иван", "Петрович", "Да", "#DATE:2005-02-01", QString(60, u'п')},
                  {"Борисова", "Анна", "", "Нет", "", ""},
                  {"Без имени", "", "", "", "", ""},
                  {"Васильев", "Пётр", "", "м", "", "староста"}}));
    sweep("directory import: students", importing(kKindStudents, path, 1, QStringLiteral("ИС-21")),
          [&] {
              EXPECT_EQ(checked_, QStringLiteral("Строк к добавлению: 3"));
              EXPECT_EQ(messages(), QStringList{"Импортировано строк: 3."});
              EXPECT_EQ(shell_.statusText(), QStringLiteral("Импорт завершен."));
              EXPECT_EQ(
                  Stored(QStringLiteral("SELECT FAM, IM, coalesce(OTCH, ''), IDG, POL, "
                                        "coalesce(D_R, ''), length(MEMO) FROM SPSTUD ORDER BY ID")),
                  (QStringList{"Старый|Иван||1|false||∅",
                               "Антонов|Иван|Петрович|1|true|2005-02-01|50",
                               "Борисова|Анна||1|false||∅", "Васильев|Пётр||1|true||8"}));
              // The window shows the new students.
              EXPECT_EQ(window_->Спр->topLevelItemCount(), 4);
          });
}

TEST_F(DirectoryImportSweepTest, GroupsNamingSpecialitiesAndTeachers) {
    // A group already stored and one under an unknown speciality or teacher are refused.
    const QString path =
        WriteTestFile(QStringLiteral("groups.csv"),
                      QStringLiteral("Специальность;Курс;Группа;Кл. руководитель;Примечание\n"
                                     "09.02.07 Информационные системы;2;ИС-31;Петров П.П.;\n"
                                     "09.02.07 Информационные системы;1;ис-21;;повтор\n"
                                     "38.02.01 Экономика;1;ЭК-12;Неизвестный Н.Н.;\n"
                                     "99.99.99 Нет такой;1;Н-11;;\n"
                                     "38.02.01 Экономика;3;ЭК-31;Сидорова С.С.;вечерняя\n")
                          .toUtf8());
    sweep("directory import: groups", importing(kKindGroups, path, 3), [&] {
        EXPECT_EQ(checked_, QStringLiteral("Строк к добавлению: 2"));
        EXPECT_EQ(messages(), QStringList{"Импортировано строк: 2."});
        EXPECT_EQ(
            Stored(QStringLiteral("SELECT NAIM, IDO, KURS, coalesce(IDP, 0), "
                                  "coalesce(MEMO, '') FROM SPGRUP ORDER BY IDG")),
            (QStringList{"ИС-21|1|1|0|", "ЭК-11|2|1|0|", "ИС-31|1|2|1|", "ЭК-31|2|3|2|вечерняя"}));
    });
}

TEST_F(DirectoryImportSweepTest, TeachingLoadNamingTeachersGroupsAndSubjects) {
    const QString path = WriteTestFile(
        QStringLiteral("load.xlsx"),
        MakeXlsx({{"Преподаватель", "Группа", "П/г", "Дисциплина", "Всего, час.", "Начало",
                   "Окончание", "Примечание"},
                  {"Петров П.П.", "ИС-21", "", "Математика", "#NUM:72", "#DATE:2022-09-01",
                   "#DATE:2023-06-30", ""},
                  {"Сидорова С.С.", "ИС-21", "1", "Физика", "36", "", "", "лаборатория"},
                  {"Петров П.П.", "Нет группы", "", "Математика", "10", "", "", ""},
                  {"Сидорова С.С.", "ЭК-11", "", "Химия", "20", "", "", ""},
                  {"Сидорова С.С.", "ЭК-11", "", "Математика", "54", "", "", ""}}));
    sweep("directory import: teaching load", importing(kKindNagr, path, 1), [&] {
        EXPECT_EQ(checked_, QStringLiteral("Строк к добавлению: 3"));
        EXPECT_EQ(messages(), QStringList{"Импортировано строк: 3."});
        EXPECT_EQ(
            Stored(QStringLiteral("SELECT IDP, IDG, coalesce(IDGG, 0), IDD, CHSEM, "
                                  "coalesce(DATNN, ''), coalesce(MEMO, '') FROM SPNAGR "
                                  "ORDER BY IDN")),
            (QStringList{"1|1|0|1|72|2022-09-01|", "2|1|1|2|36||лаборатория", "2|2|0|1|54||"}));
    });
}

TEST_F(DirectoryImportSweepTest, HolidaysByDayAndMonthName) {
    // A day already stored, a day the month lacks and an unknown month are refused.
    const QString path =
        WriteTestFile(QStringLiteral("holidays.csv"), QStringLiteral("День;Месяц;Наименование\n"
                                                                     "1;Январь;Новый год\n"
                                                                     "8;март;Женский день\n"
                                                                     "30;Февраль;Нет такого дня\n"
                                                                     "9;Майя;Нет такого месяца\n"
                                                                     "9;Май;День Победы\n")
                                                          .toUtf8());
    {
        DbError err;
        gDatabase = Database::open(path_ + QStringLiteral(".base"), true, &err);
        ASSERT_TRUE(gDatabase);
        Exec(QStringLiteral("INSERT INTO HOLI (DAY, MN, NAIM) VALUES (8, 3, 'Праздник')"));
        CloseTestDatabase();
    }
    sweep("directory import: holidays", importing(kKindHolidays, path, 3), [&] {
        EXPECT_EQ(checked_, QStringLiteral("Строк к добавлению: 2"));
        EXPECT_EQ(messages(), QStringList{"Импортировано строк: 2."});
        EXPECT_EQ(Stored(QStringLiteral("SELECT DAY, MN, NAIM FROM HOLI ORDER BY rowid")),
                  (QStringList{"8|3|Праздник", "1|1|Новый год", "9|5|День Победы"}));
    });
}

// ---- the lessons import ----

// A schedule program's database: a speciality, teachers, groups, subjects, loads 10 and
// 11 linked to 10, a load 20 of a subgroup, and lessons of February 2026.
QString MakeSchedule() {
    const QString path = OpenEmptyDatabase(QStringLiteral("schedule.mdb"));
    Exec(QStringLiteral(
        "INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES "
        "(5, '09.02.07', 'ИСП', 'Информационные системы'), (6, '38.02.01', 'Э', 'Экономика')"));
    Exec(
        QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO, TABNOM) VALUES (3, 'Петров П.П.', "
                       "'17'), (4, 'Сидорова С.С.', '18')"));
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
        "(20, 4, 8, 9, 1, 18, '2026-02-01', '2026-02-28', NULL)"));
    Exec(
        QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDGG, IDD, IDN, IDR) VALUES "
                       "('2026-02-03', 1, 3, 7, NULL, 2, 10, 0), "
                       "('2026-02-02', 2, 3, 8, NULL, 2, 11, NULL), "
                       "('2026-02-05', 1, 4, 8, 1, 9, 20, 0), "
                       "('2026-03-02', 1, 3, 7, NULL, 2, 10, 0)"));
    CloseTestDatabase();
    return path;
}

class LessonsImportSweepTest : public SweepBase {
protected:
    void SetUp() override {
        CloseTestDatabase();
        source_ = MakeSchedule();
        SweepBase::SetUp();
        // Already here: the speciality, a teacher, the group and the subject of the
        // first lesson, under other letters, with its load and the lesson itself.
        Exec(
            QStringLiteral("INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES "
                           "(1, '', 'исп', 'ИНФОРМАЦИОННЫЕ СИСТЕМЫ')"));
        Exec(QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO) VALUES (1, 'Петров П.П.')"));
        Exec(
            QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM) VALUES (1, 1, 1, "
                           "'ИСП-11')"));
        Exec(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (1, 'Математика')"));
        Exec(
            QStringLiteral("INSERT INTO SPNAGR (IDN, IDP, IDG, IDD, CHSEM) VALUES "
                           "(1, 1, 1, 1, 72)"));
        Exec(
            QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDD, IDN) VALUES "
                           "('2026-02-03', 1, 1, 1, 1, 1)"));
        keepBase();
    }
    void TearDown() override {
        window_.reset();
        SweepBase::TearDown();
    }

    std::unique_ptr<Form1> window_;
    QString source_;
};

TEST_F(LessonsImportSweepTest, MergeOfDirectoriesLoadsAndLessons) {
    FaultSweep s;
    s.setUp = [this] {
        reopenBase();
        shell_.setStatusText(QString());
        script_ = std::make_unique<PromptScript>();
        script_->answerText(source_);
        window_ = std::make_unique<Form1>();
        ASSERT_TRUE(window_->Form_Load(QDate(2026, 3, 15)));
        ASSERT_EQ(window_->Dat1->date(), QDate(2026, 2, 1));
    };
    s.run = [this] { QTest::mouseClick(window_->OKButton, Qt::LeftButton); };
    s.failureReported = [this] {
        // The failed write, then where it failed in the source and the engine's reason.
        return messages().size() == 1 &&
               messages().at(0).startsWith(
                   QStringLiteral("Ошибка записи, данные не удалось импортировать. ")) &&
               messages().at(0).contains(QStringLiteral(" Ошибка: ")) &&
               script_->records().last().icon == vbExclamation &&
               shell_.statusText() == QStringLiteral("Ошибка импорта.");
    };
    s.tearDown = [this] {
        window_.reset();
        ProcessEvents();
    };
    sweep("lessons import: merge", s, [&] {
        // The lesson of 3 February the working database holds already is said, not added.
        const QString done = QStringLiteral(
            "Импорт завершен. Импортировано: 2 занятий. Не импортировано занятий списка: 1 (уже "
            "есть в базе: 1, первое — запись ID 1, 03.02.2026).");
        EXPECT_EQ(messages(), QStringList{done});
        EXPECT_EQ(shell_.statusText(), done);
        EXPECT_EQ(Stored(QStringLiteral("SELECT IDO, SOKR FROM SPOTD ORDER BY IDO")),
                  (QStringList{"1|исп", "2|Э"}));
        EXPECT_EQ(Stored(QStringLiteral("SELECT IDP, FAMIO FROM SPPREP ORDER BY IDP")),
                  (QStringList{"1|Петров П.П.", "2|Сидорова С.С."}));
        EXPECT_EQ(Stored(QStringLiteral("SELECT IDG, NAIM, IDO FROM SPGRUP ORDER BY IDG")),
                  (QStringList{"1|ИСП-11|1", "2|Э-21|2"}));
        // The load without a link comes first; the stored load stands for the head 10
        // and is linked to itself, the new load of Э-21 to it.
        EXPECT_EQ(Stored(QStringLiteral("SELECT IDN, IDP, IDG, IDD, coalesce(IDGG, 0), CHSEM, "
                                        "coalesce(IDNN, '-') FROM SPNAGR ORDER BY IDN")),
                  (QStringList{"1|1|1|1|0|72|1", "2|2|2|2|1|18|0", "3|1|2|1|0|36|1"}));
        EXPECT_EQ(Stored(QStringLiteral("SELECT DAT, UR, IDG, IDN FROM UROKI ORDER BY DAT, UR")),
                  (QStringList{"2026-02-02|2|2|3", "2026-02-03|1|1|1", "2026-02-05|1|2|2"}));
    });
}

}  // namespace
