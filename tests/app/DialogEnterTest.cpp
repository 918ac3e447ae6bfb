// Enter in the dialogs and windows that have buttons: on a focused button, reached by
// Tab, Enter (the main key or the keypad's) presses that button and no other; in a
// field it presses the default button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "app/frmAbout.h"
#include "app/frmDrive.h"
#include "app/frmLoginMulti.h"
#include "app/frmOption.h"
#include "attendance/frmHPosStud.h"
#include "db/SharedState.h"
#include "directories/frmPrintV.h"
#include "directories/frmUrDial.h"
#include "grades/FrmAvtoR.h"
#include "import/Form1.h"
#include "import/frmImport.h"
#include "platform/Database.h"
#include "platform/Help.h"
#include "platform/Prompt.h"
#include "record_editor/RecordCard.h"
#include "record_editor/frmSD1.h"
#include "record_editor/frmSim.h"
#include "reports/frmPrintGraf.h"
#include "services/FrmObnova.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/TestSupport.h"

namespace {

// Showing the widget alone is not enough for key clicks: its top-level window is made the active
// one, and pending events are processed so the show and the first focus settle before any Tab or
// Enter is sent. Returns the same widget, so an opener can end with `return Shown(new ...)`.
QWidget* Shown(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w->window());
    ProcessEvents();
    return w;
}

// One row of the table in Cases(): a window under test, how to open it, how to read its side
// effects, and the expected effect for each button and for the field.
struct DialogCase {
    const char* name;
    // Makes the window and shows it, ready for keys.
    std::function<QWidget*()> open;
    // What the window writes or changes besides closing, read back before and after a
    // press; shown in the effect when they differ.
    std::function<QString(QWidget*)> changes;
    // Each button and what pressing it does: the window's state afterwards ("open",
    // "accepted", "rejected", "closed"), then the prompts it asked, "manual" for the user
    // manual, and the changes.
    QList<std::pair<const char*, const char*>> buttons;
    // A field, and what Enter in it does (the default button's press); none when empty.
    const char* field = "";
    // Checked only when `field` is not empty; it is compared with the string effectOf() builds for
    // Enter in that field.
    const char* fieldEffect = "";
};

// Each button press gets a fresh window. Opening the user manual is replaced by a counter, so it
// shows up as "manual" in an effect instead of starting anything.
class DialogEnterTest : public SampleShellTest {
protected:
    // The `bin` folder becomes the whole PATH during the test, and `usb` is the only drive the
    // drive lister reports, labelled "USB" and flagged true. Windows that look for outside
    // programs or disks find only these.
    void SetUp() override {
        SampleShellTest::SetUp();
        SetUserManualOpener([this] { ++manuals_; });
        QDir().mkpath(TestFile(QStringLiteral("bin")));
        QDir().mkpath(TestFile(QStringLiteral("usb")));
        SetDriveLister([] {
            return QList<DriveEntry>{
                {TestFile(QStringLiteral("usb")), QStringLiteral("USB"), true}};
        });
    }
    // The hooks are reset before the base teardown, so no lambda that captures `this` outlives the
    // fixture.
    void TearDown() override {
        SetDriveLister(nullptr);
        SetUserManualOpener(nullptr);
        SampleShellTest::TearDown();
    }

    // A null QPointer means the window was deleted: "closed". A window inside an MDI subwindow
    // counts as open while its frame is visible. A hidden QDialog reports its result: after
    // reject() it gives "rejected". Any other hidden widget gives "closed".
    static QString stateOf(const QPointer<QWidget>& w) {
        if (!w) return QStringLiteral("closed");
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        const bool open = frame ? frame->isVisible() : w->isVisible();
        if (open) return QStringLiteral("open");
        if (auto* d = qobject_cast<QDialog*>(w.data()))
            return d->result() == QDialog::Accepted ? QStringLiteral("accepted")
                                                    : QStringLiteral("rejected");
        return QStringLiteral("closed");
    }

    // A widget in an MDI subwindow is deleted through its frame, and as a child the widget goes
    // with it. Processing events afterwards lets deferred deletions run before the next case opens
    // its window.
    static void dispose(const QPointer<QWidget>& w) {
        if (!w) return;
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            delete frame;
        else
            delete w.data();
        ProcessEvents();
    }

    // Tab from wherever the window put the focus until `target` has it.
    static bool tabTo(QWidget* window, QWidget* target) {
        // Tab is sent to whatever holds the focus, or to the window when nothing does. At most 120
        // presses are tried, so a target outside the tab chain ends the loop with false instead of
        // cycling forever.
        for (int i = 0; i < 120 && QApplication::focusWidget() != target; ++i) {
            QWidget* from = QApplication::focusWidget();
            QTest::keyClick(from ? from : window, Qt::Key_Tab);
        }
        return QApplication::focusWidget() == target;
    }

    // Runs `press` on a fresh window of the case and returns its effect, checking that
    // the one button clicked is `pressed` (empty: the window's default button).
    QString effectOf(const DialogCase& c, const std::function<void(QWidget*)>& press,
                     const QString& pressed, const QString& label) {
        // The script is made before the window opens, so PromptScript::current() inside an opener
        // already refers to it. `asked` marks how many prompts came before the press, so only
        // prompts caused by the press are reported.
        auto script = std::make_unique<PromptScript>();
        QPointer<QWidget> w = c.open();
        if (!w) return QStringLiteral("not opened");
        const qsizetype asked = script->records().size();
        QList<std::pair<QString, std::shared_ptr<QSignalSpy>>> spies;
        QString expectedClick = pressed;
        // Every push button gets a click spy. When `pressed` is empty, the expected click is the
        // button that is default at this moment.
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            spies.append({b->objectName(), std::make_shared<QSignalSpy>(b, &QPushButton::clicked)});
            if (pressed.isEmpty() && b->isDefault()) expectedClick = b->objectName();
        }
        // Reset here so the count covers only manuals opened by this press, not any opened while
        // the window was being built.
        manuals_ = 0;
        const QString before = c.changes ? c.changes(w) : QString();
        press(w);
        // Queued clicks and closes are delivered before the spies are read.
        ProcessEvents();
        // This check is what proves Enter pressed one button and no other: exactly one click on
        // the expected button, none on the rest.
        for (const auto& [name, spy] : spies)
            EXPECT_EQ(spy->count(), name == expectedClick ? 1 : 0)
                << label.toStdString() << ": " << name.toStdString() << " clicked";
        // Parts, in order: state, new prompt texts with the program folder shown as `<program>`,
        // "manual", then the change. For the teachers import with OK this gives "accepted |
        // Импортировано строк: 2. | stored 0, listed 3 → stored 2, listed 3".
        QStringList parts{stateOf(w)};
        const QString program = QCoreApplication::applicationDirPath();
        for (qsizetype i = asked; i < script->records().size(); ++i)
            parts << QString(script->records().at(i).text)
                         .replace(program, QStringLiteral("<program>"));
        if (manuals_ > 0) parts << QStringLiteral("manual");
        // Changes are read again only while the window still exists. A window that deleted itself,
        // such as the lessons import, reports no change part.
        if (c.changes && w) {
            const QString after = c.changes(w);
            if (after != before) parts << before + QStringLiteral(" → ") + after;
        }
        dispose(w);
        return parts.join(QStringLiteral(" | "));
    }

    // Incremented by the manual opener set in SetUp.
    int manuals_ = 0;
};

// The first value of the query against the working database, as text.
QString count(const char* sql) { return gDatabase->scalar(QString::fromUtf8(sql)).toString(); }

// The marks of a choice: its check boxes and the checked rows of its lists.
QString checkedCount(QWidget* w) {
    // A null window gives "closed". Only top-level rows, column 0, of each tree are counted; child
    // rows are not.
    int n = 0;
    if (!w) return QStringLiteral("closed");
    for (QCheckBox* box : w->findChildren<QCheckBox*>()) n += box->isChecked() ? 1 : 0;
    for (QTreeWidget* list : w->findChildren<QTreeWidget*>())
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            n += list->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0;
    return QStringLiteral("checked %1").arg(n);
}

// The first value of the query as an integer; used to pick the smallest key of a table.
qint64 firstKey(const char* sql) { return gDatabase->scalar(QString::fromUtf8(sql)).toLongLong(); }

// Two teachers the database does not hold yet, the first twice; each file names others.
int g_teachersFile = 0;
// The counter goes up before the text is built, and the `teachers` reader uses the same counter.
// The stored count therefore always concerns the latest file: the second call gives tab numbers 92
// and 82 and the names Новиков2 and Орлова2.
QByteArray NewTeachersCsv() {
    ++g_teachersFile;
    return QStringLiteral(
               "Таб. №;Фамилия И.О.;Примечание\n"
               "9%1;Новиков%1 Н.Н.;\n"
               "8%1;Орлова%1 О.О.;\n"
               "9%1;новиков%1 н.н.;повтор\n")
        .arg(g_teachersFile)
        .toUtf8();
}

// A schedule program's database with one lesson in the period the window opens with.
QString LessonsSource() {
    // The working database's path is kept so it can be opened again once the schedule database is
    // built and closed; the inserts between go into the new one.
    const QString work = gDatabase->path();
    const QString path = OpenEmptyDatabase(QStringLiteral("schedule.mdb"));
    Exec(QStringLiteral("INSERT INTO SPOTD (IDO, KOD, SOKR, NAIM) VALUES (5, '1', 'И', 'Инф')"));
    Exec(QStringLiteral("INSERT INTO SPGRUP (IDG, IDO, KURS, NAIM) VALUES (7, 5, 1, 'Я-99')"));
    Exec(QStringLiteral("INSERT INTO SPPRED (IDD, KOD, NAIM) VALUES (2, 'ОП', 'Ядерная физика')"));
    Exec(QStringLiteral("INSERT INTO SPPREP (IDP, FAMIO, TABNOM) VALUES (3, 'Ядров Я.Я.', '99')"));
    // The first day of the current month: on the 17th it steps back 16 days. The load runs from a
    // month before that day to a month after, and the lesson falls on the day itself.
    const QDate day = QDate::currentDate().addDays(-QDate::currentDate().day() + 1);
    Exec(QStringLiteral("INSERT INTO SPNAGR (IDN, IDP, IDG, IDD, CHSEM, DATNN, DATKK) VALUES "
                        "(4, 3, 7, 2, 72, ?, ?)"),
         {day.addMonths(-1), day.addMonths(1)});
    Exec(QStringLiteral("INSERT INTO UROKI (DAT, UR, IDP, IDG, IDD, IDN, IDR) "
                        "VALUES (?, 1, 3, 7, 2, 4, 0)"),
         {day});
    CloseTestDatabase();
    DbError err;
    // The working database is open again when the source path is returned.
    gDatabase = Database::open(work, true, &err);
    return path;
}

QList<DialogCase> Cases() {
    // "stored" counts the latest file's two teachers in SPPREP, and "listed" counts the import
    // list's rows. The reader assumes the window is a frmImport.
    const auto teachers = [](QWidget* w) {
        const QVariant stored =
            gDatabase->scalar(QStringLiteral("SELECT count(*) FROM SPPREP WHERE FAMIO IN (?, ?)"),
                              {QStringLiteral("Новиков%1 Н.Н.").arg(g_teachersFile),
                               QStringLiteral("Орлова%1 О.О.").arg(g_teachersFile)});
        return QStringLiteral("stored %1, listed %2")
            .arg(stored.toInt())
            .arg(static_cast<frmImport*>(w)->Спр->topLevelItemCount());
    };
    return {
        {"Импорт данных",
         [] {
             // The file prompt the window asks on loading is answered from the script built in
             // effectOf(). When the load fails, the window is deleted and the effect becomes "not
             // opened".
             const QString path = WriteTestFile(QStringLiteral("teachers.csv"), NewTeachersCsv());
             PromptScript::current()->answerFileOfType(path, 3);
             gSprKind = kKindTeachers;
             auto* d = new frmImport;
             if (!d->Form_Load()) {
                 delete d;
                 return static_cast<QWidget*>(nullptr);
             }
             return Shown(d);
         },
         teachers,
         {{"CheckIt", "open | stored 0, listed 3 → stored 0, listed 2"},
          {"OKButton",
           "accepted | Импортировано строк: 2. | stored 0, listed 3 → stored 2, listed 3"},
          {"CancelButton", "rejected"},
          {"Комманда2", "open | manual"}},
         "Спр",
         "accepted | Импортировано строк: 2. | stored 0, listed 3 → stored 2, listed 3"},
        {"Импорт занятий",
         [] {
             // Each press imports the source's lesson into a working database without it.
             Exec(
                 QStringLiteral("DELETE FROM UROKI WHERE IDD IN (SELECT IDD FROM SPPRED WHERE "
                                "NAIM = 'Ядерная физика')"));
             // The prompt for the schedule database is answered with a freshly built source each
             // time. The lesson count reads 0 before each press because of the delete just above.
             PromptScript::current()->answerText(LessonsSource());
             gSprKind = kKindLessons;
             // A null window from ShowLessonsImport() gives "not opened".
             Form1* w = ShowLessonsImport();
             return w ? Shown(w) : nullptr;
         },
         [](QWidget*) {
             return QStringLiteral("lessons %1")
                 .arg(count("SELECT count(*) FROM UROKI INNER JOIN SPPRED ON UROKI.IDD = "
                            "SPPRED.IDD WHERE SPPRED.NAIM = 'Ядерная физика'"));
         },
         {{"OKButton", "closed | Импорт успешно завершен."},
          {"CancelButton", "closed"},
          {"Комманда2", "open | manual"}},
         "Спр",
         "closed | Импорт успешно завершен."},
        {"Параметры",
         [] { return Shown(new frmOption); },
         nullptr,
         {{"cmdOK", "accepted"}, {"cmdCancel", "rejected"}, {"cmdApply", "open | manual"}},
         "*",
         "accepted"},
        {"О программе",
         [] { return Shown(new frmAbout); },
         nullptr,
         {{"cmdOK", "accepted"},
          {"cmdSysInfo",
           "open | Сведения о системе недоступны: не найдена программа сведений о системе "
           "(например, hardinfo или gnome-system-monitor)."}},
         "",
         ""},
        {"Выбор диска",
         [] { return Shown(new frmDrive({TestFile(QStringLiteral("usb"))})); },
         [](QWidget* w) {
             // Any chosen drive is shown as "usb", since the lister offers only that one; no
             // choice shows "-".
             const DriveResult& choice = static_cast<frmDrive*>(w)->choice();
             return QStringLiteral("drive %1").arg(choice.drive.isEmpty() ? "-" : "usb");
         },
         {{"OKButton", "accepted | drive - → drive usb"}, {"CancelButton", "rejected"}},
         "",
         ""},
        {"Вход",
         [] { return Shown(new frmLoginMulti); },
         nullptr,
         {{"cmdOK", "accepted"}, {"cmdCancel", "rejected"}, {"cmdApply", "open | manual"}},
         "txtPassword",
         "accepted"},
        {"Выбор колонок",
         [] {
             // After showing, the second check box is cleared, so the marks are mixed and both
             // mark buttons change them: Отметить(0) takes 2 to 0, Отметить(1) takes 2 to 3.
             auto* d =
                 new frmUrDial(frmUrDial::univers({QStringLiteral("x"), QStringLiteral("A"),
                                                   QStringLiteral("B"), QStringLiteral("C")},
                                                  QStringLiteral("k"), 0, QString(), 0, false));
             Shown(d);
             if (d->Ch1.size() > 1) d->Ch1.at(1)->setChecked(false);
             return static_cast<QWidget*>(d);
         },
         checkedCount,
         {{"Отметить(0)", "open | checked 2 → checked 0"},
          {"Отметить(1)", "open | checked 2 → checked 3"},
          {"OKButton", "accepted"},
          {"CancelButton", "rejected"},
          {"cmdApply", "open | manual"}},
         "",
         ""},
        {"Выбор групп",
         [] {
             // The second choice is switched on and the first row of its list checked, so the
             // window starts at "checked 1" with nothing chosen yet.
             auto* d = new frmPrintV({.of = GroupChoiceOf::Groups});
             Shown(d);
             // The list of specialities, the first one checked.
             d->Выбор[1]->click();
             d->Отд[1]->topLevelItem(0)->setCheckState(0, Qt::Checked);
             return static_cast<QWidget*>(d);
         },
         [](QWidget* w) {
             return checkedCount(w) + QStringLiteral(", chosen ") +
                    qobject_cast<frmPrintV*>(w)->result().text;
         },
         {{"Command1",
           "accepted | checked 1, chosen  → checked 1, chosen 040123  Гостиничный сервис"},
          {"CancelButton", "rejected"},
          {"cmdApply", "open | manual"},
          {"Command2(0)", "open | checked 1, chosen  → checked 5, chosen "},
          {"Command2(1)", "open | checked 1, chosen  → checked 0, chosen "}},
         "",
         ""},
        {"Карточка дня",
         [] {
             // The card is set to the smallest student ID and a fixed day before it is shown.
             auto* d = new frmHPosStud;
             d->StudId = firstKey("SELECT min(ID) FROM SPSTUD");
             d->PosDate = QDate(2022, 9, 5);
             return Shown(d);
         },
         [](QWidget*) {
             return QStringLiteral("absences %1").arg(count("SELECT count(*) FROM POS"));
         },
         {{"Command1", "accepted"}, {"Command2", "rejected"}, {"cmdApply", "open | manual"}},
         "",
         ""},
        {"Авторасчет",
         [] {
             // With no subject given (0), cmdOK asks for a subject and the window stays open, as
             // the expected effect shows.
             return Shown(new FrmAvtoR({.groupId = firstKey("SELECT min(IDG) FROM SPGRUP"),
                                        .month = 8,
                                        .yearText = QStringLiteral("2022"),
                                        .subjectId = 0}));
         },
         [](QWidget* w) {
             return QStringLiteral("grades %1, cancel %2")
                 .arg(count("SELECT count(*) FROM USP"))
                 .arg(qobject_cast<FrmAvtoR*>(w)->result().cancelled ? 1 : 0);
         },
         {{"cmdOK", "open | Необходимо обязательно выбрать дисциплину."},
          {"cmdCancel", "rejected | grades 2039, cancel 0 → grades 2039, cancel 1"}},
         "",
         ""},
        {"Кавычки",
         [] { return Shown(new frmSim); },
         nullptr,
         {{"OKButton", "accepted"}, {"CancelButton", "rejected"}},
         "List1",
         "accepted"},
        {"Карточка записи",
         [] {
             // A card that fails to load is deleted, and the case reports "not opened".
             auto* d = new frmSD1;
             if (!d->load(CardRequest{kKindSpecialities, firstKey("SELECT min(IDO) FROM SPOTD"),
                                      false})) {
                 delete d;
                 return static_cast<QWidget*>(nullptr);
             }
             return Shown(d);
         },
         [](QWidget*) {
             return QStringLiteral("specialities %1").arg(count("SELECT count(*) FROM SPOTD"));
         },
         // OK on a card left unchanged closes it without a save.
         {{"Ok", "rejected"}, {"Cancel", "rejected"}, {"Комманда2", "open | manual"}},
         "",
         ""},
        {"Печать рейтинга",
         [] {
             // Box 24 is cleared so the marks start at 24: Отметить(0) takes them to 0,
             // Отметить(1) to 25.
             frmPrintGraf* w = ShowPrintGraf();
             if (!w) return static_cast<QWidget*>(nullptr);
             w->Check1[24]->setChecked(false);
             return Shown(w);
         },
         checkedCount,
         {{"Command1", "closed | Окно рейтинга закрыто: откройте его и повторите печать."},
          {"Command2", "closed"},
          {"Command3", "open | manual"},
          {"Отметить(0)", "open | checked 24 → checked 0"},
          {"Отметить(1)", "open | checked 24 → checked 25"}},
         "",
         ""},
        {"Обновление",
         [] { return Shown(new FrmObnova); },
         nullptr,
         {{"Ok",
           "accepted | Автоматическое обновление программы невозможно, так как не найден файл "
           "программы обновления <program>/tessora-update. Установите программу снова поверх в "
           "ту же папку вручную."},
          {"Cancel", "rejected"}},
         "",
         ""},
    };
}

}  // namespace

TEST_F(DialogEnterTest, EnterPressesTheFocusedButtonAndInAFieldTheDefaultOne) {
    // Only our own folder on PATH: no outside program is started.
    ScopedEnv path("PATH", TestFile(QStringLiteral("bin")));
    // The main Return key without modifiers, and the keypad's Enter, which Qt reports with
    // KeypadModifier.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> enters[] = {
        {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    for (const DialogCase& c : Cases()) {
        for (const auto& [button, expected] : c.buttons) {
            for (const auto& [key, modifiers] : enters) {
                const QString label = QStringLiteral("%1, %2, %3")
                                          .arg(QString::fromUtf8(c.name), QString::fromUtf8(button),
                                               key == Qt::Key_Return ? "Return" : "Enter");
                const QString name = QString::fromUtf8(button);
                const QString effect = effectOf(
                    c,
                    [&](QWidget* w) {
                        // An ASSERT failure returns only from this lambda. No key is sent then,
                        // and the effect is still compared.
                        auto* target = w->findChild<QPushButton*>(name);
                        ASSERT_TRUE(target) << label.toStdString();
                        ASSERT_TRUE(tabTo(w, target)) << label.toStdString();
                        QTest::keyClick(target, key, modifiers);
                    },
                    name, label);
                EXPECT_EQ(effect, QString::fromUtf8(expected)) << label.toStdString();
            }
        }
        // Cases with no field test only their buttons.
        if (*c.field == 0) continue;
        const QString label = QString::fromUtf8(c.name) + QStringLiteral(", field");
        const QString effect = effectOf(
            c,
            [&](QWidget* w) {
                // "*": the field the window gives the focus when it opens.
                QWidget* field = qstrcmp(c.field, "*") == 0
                                     ? QApplication::focusWidget()
                                     : w->findChild<QWidget*>(QString::fromUtf8(c.field));
                ASSERT_TRUE(field) << label.toStdString();
                // The field must not be a button itself, or the press would test that button
                // instead of the default one.
                ASSERT_FALSE(qobject_cast<QPushButton*>(field)) << label.toStdString();
                ASSERT_TRUE(tabTo(w, field)) << label.toStdString();
                // Only the main Return key is tried in a field.
                QTest::keyClick(field, Qt::Key_Return);
            },
            QString(), label);
        EXPECT_EQ(effect, QString::fromUtf8(c.fieldEffect)) << label.toStdString();
    }
}
