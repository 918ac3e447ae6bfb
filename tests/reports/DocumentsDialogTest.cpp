// The documents dialog in the main window: what its first opening shows, the report
// menu items that open it with their document ticked, the box rules as the user
// clicks, Esc, the requests a Print hands over (through the report-card choice when
// report cards are asked for), the refusals, and the choice it keeps between runs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <memory>

#include "app/frmMain.h"
#include "db/SharedState.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/TextFit.h"
#include "reports/Documents.h"
#include "reports/frmHPrint.h"
#include "reports/frmTab.h"
#include "support/CutTexts.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// Groups by name: "ИСП-22" (key 2), then "ПКС-21" (key 1). Subjects by name:
// "История" (2), "Математика" (3), "Физика" (1). The working date 15.03.2024, the
// study period 01.09.2023 .. 30.06.2024.
struct Keys {
    qint64 andreev = 0, sokolova = 0, borisov = 0, kuznetsov = 0;
};

// Made from the sample database, its groups, subjects and students replaced.
Keys fill() {
    for (const char* table : {"SPGRUP", "SPPRED", "SPSTUD"})
        Exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
    Exec(QStringLiteral("UPDATE RASP SET DATR = ?, DATN = ?, DATK = ?"),
         {QDate(2024, 3, 15), QDate(2023, 9, 1), QDate(2024, 6, 30)});
    Exec(QStringLiteral("INSERT INTO SPGRUP (IDG, NAIM) VALUES (1, 'ПКС-21'), (2, 'ИСП-22')"));
    Exec(
        QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (1, 'Физика'), (2, 'История'), "
                       "(3, 'Математика')"));
    const QString student = QStringLiteral(
        "INSERT INTO SPSTUD (IDG, FAM, IM, OTCH, prikazOtch) VALUES (?, ?, ?, ?, ?)");
    Keys k;
    k.sokolova = Insert(student, {2, QStringLiteral("Соколова"), QStringLiteral("Мария"),
                                  QStringLiteral("Ивановна"), QStringLiteral("")});
    k.andreev = Insert(
        student, {2, QStringLiteral("Андреев"), QStringLiteral("Павел"), QVariant(), QVariant()});
    k.borisov = Insert(student, {2, QStringLiteral("Борисов"), QStringLiteral("Илья"),
                                 QStringLiteral("Олегович"), QStringLiteral("Приказ 7-к")});
    k.kuznetsov = Insert(student, {1, QStringLiteral("Кузнецов"), QStringLiteral("Денис"),
                                   QStringLiteral("Андреевич"), QVariant()});
    return k;
}

QString setting(const char* key) {
    return GetSetting(QStringLiteral("Settings"), QString::fromLatin1(key));
}

QStringList itemTexts(const QComboBox* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
    return out;
}

// The ticked boxes by name, in dialog order.
QStringList ticked(const frmHPrint* w) {
    QStringList out;
    for (QCheckBox* b : {w->Ch1, w->Ck1, w->Ch2, w->Ch6, w->Check1, w->Ch3, w->Ch4})
        if (b->isChecked()) out << b->objectName();
    return out;
}

// A click where a user clicks a check box: on its square.
void click(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, box->height() / 2));
}

// Puts the focus on a control and sends a key to whatever holds the focus then.
void key(QWidget* control, Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    control->setFocus();
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, control) << control->objectName().toStdString();
    QTest::keyClick(focused, k, mods);
}

class DocumentsDialogTest : public testing::Test {
protected:
    void SetUp() override {
        gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
        gAskWorkDate = false;
        OpenSampleDatabase();
        keys_ = fill();
        gDbReady = true;
        main_ = std::make_unique<frmMain>();
        main_->show();
        SetDocumentSink([this](const DocumentRequest& r) { requests_ << r; });
    }
    void TearDown() override {
        SetDocumentSink({});
        if (main_) main_->close();
        main_.reset();
        ProcessEvents();
        ResetSharedState();
    }

    QPointer<frmHPrint> open(const char* command) {
        QAction* a = main_->commandAction(QString::fromLatin1(command));
        EXPECT_TRUE(a->isEnabled()) << command;
        a->trigger();
        ProcessEvents();
        QPointer<frmHPrint> w = FindDocumentsDialog();
        EXPECT_TRUE(w && w->isVisible()) << command;
        if (w) QApplication::setActiveWindow(w);
        return w;
    }
    // Print by Enter on the focused group list: the dialog's default button.
    void printByEnter(frmHPrint* w) { key(w->Cm2, Qt::Key_Return); }
    // Closed and gone: the next opening starts anew.
    static bool closed(const QPointer<frmHPrint>& w) { return !w && !FindDocumentsDialog(); }

    PromptScript script_;
    Keys keys_;
    std::unique_ptr<frmMain> main_;
    QList<DocumentRequest> requests_;
};

TEST_F(DocumentsDialogTest, FirstOpeningWithoutSettingsShowsTheDefaults) {
    QPointer<frmHPrint> w = open("keyRep");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Вывод документов"));
    // A window of its own beside the main window, not modal, of a fixed size, centred.
    EXPECT_TRUE(w->isWindow());
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(main_->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    const QPoint centre = w->screen()->availableGeometry().center();
    EXPECT_LE((w->frameGeometry().center() - centre).manhattanLength(), 1);

    EXPECT_EQ(w->Label1->text(), QStringLiteral("Группа:"));
    EXPECT_EQ(itemTexts(w->Cm2), (QStringList{"ИСП-22", "ПКС-21"}));
    EXPECT_EQ(w->Cm2->currentIndex(), 0);
    EXPECT_EQ(w->Frame1->title(), QStringLiteral("Текущая"));
    EXPECT_EQ(w->Cm1->count(), 12);
    EXPECT_EQ(w->Cm1->currentText(), QStringLiteral("Март"));
    EXPECT_EQ(w->Cm1->toolTip(), QStringLiteral("Выберите месяц"));
    EXPECT_EQ(w->Text1->text(), QStringLiteral("2024"));
    EXPECT_EQ(w->UD1->value(), 2024);
    EXPECT_EQ(w->UD1->minimum(), 1999);
    EXPECT_EQ(w->UD1->maximum(), 2050);
    EXPECT_EQ(w->UD1->toolTip(), QStringLiteral("Выберите год"));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("Предмет:"));
    EXPECT_EQ(itemTexts(w->Combo1),
              (QStringList{"Все предметы", "История", "Математика", "Физика"}));
    EXPECT_EQ(w->Combo1->itemData(0).toInt(), -1);
    EXPECT_EQ(w->Combo1->itemData(3).toInt(), 1);
    EXPECT_EQ(w->Combo1->currentIndex(), 0);
    EXPECT_FALSE(w->Combo1->isEnabled());
    const QStringList captions = {w->Ch1->text(),    w->Ck1->text(), w->Ch2->text(), w->Ch6->text(),
                                  w->Check1->text(), w->Ch3->text(), w->Ch4->text()};
    EXPECT_EQ(captions,
              (QStringList{"Ведомость посещаемости за месяц", "Ведомость успеваемости за месяц",
                           "Ведомость успеваемости по предметам", "Табель успеваемости за месяц",
                           "Отчет по прогулам по преподавателям/группам", "Итоговый отчет",
                           "Сводный отчет"}));
    EXPECT_TRUE(ticked(w).isEmpty());
    EXPECT_EQ(w->Frame2->title(), QStringLiteral("Периодическая"));
    EXPECT_EQ(w->Frame3->title(), QStringLiteral("Сводная"));
    EXPECT_EQ(w->Text2->date(), QDate(2023, 9, 1));
    EXPECT_EQ(w->Text3->date(), QDate(2024, 6, 30));
    EXPECT_FALSE(w->Text2->isEnabled());
    EXPECT_FALSE(w->Text3->isEnabled());
    EXPECT_EQ(w->Command1->text(), QStringLiteral("Печать"));
    EXPECT_TRUE(w->Command1->isDefault());
    EXPECT_EQ(w->Command2->text(), QStringLiteral("Отмена"));

    // Print with nothing ticked: the choice is stored, the dialog closes, nothing is made.
    printByEnter(w);
    ProcessEvents();
    EXPECT_TRUE(closed(w));
    EXPECT_TRUE(requests_.isEmpty());
    EXPECT_TRUE(script_.records().isEmpty());
    EXPECT_EQ(setting("Cm2"), QStringLiteral("0"));
    EXPECT_EQ(setting("Cm1"), QStringLiteral("2"));
    EXPECT_EQ(setting("Combo1"), QStringLiteral("0"));
    EXPECT_EQ(setting("Text1"), QStringLiteral("2024"));
    EXPECT_EQ(setting("Date1"), QStringLiteral("01.09.2023"));
    EXPECT_EQ(setting("Date2"), QStringLiteral("30.06.2024"));
}

// A subject of some forty characters shows whole: the dialog widens for it. One of three
// hundred leaves the dialog within two thirds of the screen, ends in "…" and is whole in
// its tooltip; so does a group of such a length.
TEST_F(DocumentsDialogTest, LongNamesKeepTheDialogWithinTheScreen) {
    const QString middle = QStringLiteral("МДК 01.01 Разработка программных модулей");
    QString huge = QStringLiteral("Междисциплинарный курс ");
    while (huge.size() < 300) huge += QStringLiteral("проектирования и сопровождения ");
    huge = huge.left(300);
    Exec(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (4, ?)"), {middle});
    QPointer<frmHPrint> w = open("keyRep");
    ASSERT_TRUE(w);
    w->Combo1->setCurrentIndex(w->Combo1->findText(middle));
    ASSERT_EQ(w->Combo1->currentText(), middle);
    EXPECT_FALSE(ComboTextCut(w->Combo1));
    const int screen = w->screen()->availableGeometry().width();
    EXPECT_LE(w->frameGeometry().width(), screen);
    w->Unload();
    ProcessEvents();

    Exec(QStringLiteral("INSERT INTO SPPRED (IDD, NAIM) VALUES (5, ?)"), {huge});
    Exec(QStringLiteral("UPDATE SPGRUP SET NAIM = ? WHERE IDG = 1"), {huge});
    w = open("keyRep");
    ASSERT_TRUE(w);
    EXPECT_LE(w->frameGeometry().width(), screen * 2 / 3);
    w->Combo1->setCurrentIndex(w->Combo1->findText(huge));
    w->Cm2->setCurrentIndex(w->Cm2->findText(huge));
    for (QComboBox* list : {w->Combo1, w->Cm2}) {
        SCOPED_TRACE(list->objectName().toStdString());
        ASSERT_EQ(list->currentText(), huge);
        EXPECT_TRUE(ComboTextCut(list));
        EXPECT_EQ(ToolTipAt(list, list->rect().center()), huge);
    }
    // A name shown whole keeps the list's own tooltip.
    w->Cm1->setCurrentIndex(0);
    EXPECT_EQ(ToolTipAt(w->Cm1, w->Cm1->rect().center()), QStringLiteral("Выберите месяц"));
}

TEST_F(DocumentsDialogTest, EachReportMenuItemOpensTheDialogWithItsDocumentTicked) {
    const QList<std::pair<const char*, const char*>> items = {
        {"mnuotpos", "Ch1"},         {"mnuVedMess", "Ck1"}, {"mnuotusp", "Ch2"},
        {"mnuotchProgul", "Check1"}, {"mnuTab", "Ch6"},     {"mnuotitog", "Ch3"},
        {"mnuotsvod", "Ch4"}};
    for (const auto& [item, box] : items) {
        QPointer<frmHPrint> w = open(item);
        ASSERT_TRUE(w);
        EXPECT_EQ(ticked(w), QStringList{QString::fromLatin1(box)}) << item;
        const bool subjects = QLatin1String(box) == QLatin1String("Ch1") ||
                              QLatin1String(box) == QLatin1String("Ck1");
        EXPECT_EQ(w->Combo1->isEnabled(), subjects) << item;
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        ProcessEvents();
        EXPECT_TRUE(closed(w)) << item;
    }

    // Esc in the month list hides the dialog with its choice; the next opener shows it
    // as it was and ticks one more box.
    QPointer<frmHPrint> w = open("mnuotpos");
    key(w->Cm2, Qt::Key_Down);
    EXPECT_EQ(w->Cm2->currentText(), QStringLiteral("ПКС-21"));
    key(w->Cm1, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(FindDocumentsDialog(), w);
    EXPECT_EQ(open("mnuotsvod"), w);
    EXPECT_EQ(w->Cm2->currentText(), QStringLiteral("ПКС-21"));
    EXPECT_EQ(ticked(w), (QStringList{"Ch1", "Ch4"}));
    // On the open dialog as well; the opener's box follows the rules.
    EXPECT_EQ(open("mnuotusp"), w);
    EXPECT_EQ(ticked(w), (QStringList{"Ch1", "Ch2", "Ch4"}));
    EXPECT_EQ(open("mnuTab"), w);
    EXPECT_EQ(ticked(w), QStringList{"Ch6"});
    EXPECT_FALSE(w->Combo1->isEnabled());
    // The toolbar button and the print command without a child window only show it.
    EXPECT_EQ(open("keyRep"), w);
    EXPECT_EQ(open("mnuprint"), w);
    EXPECT_EQ(ticked(w), QStringList{"Ch6"});
    EXPECT_TRUE(requests_.isEmpty());
}

TEST_F(DocumentsDialogTest, BoxesFollowTheirRulesAsTheUserClicksAndPressesSpace) {
    QPointer<frmHPrint> w = open("keyRep");
    click(w->Ch1);
    EXPECT_EQ(ticked(w), QStringList{"Ch1"});
    EXPECT_TRUE(w->Combo1->isEnabled());
    key(w->Ck1, Qt::Key_Space);
    EXPECT_EQ(ticked(w), (QStringList{"Ch1", "Ck1"}));
    // The report card clears the monthly statements and the subject list with them.
    click(w->Ch6);
    EXPECT_EQ(ticked(w), QStringList{"Ch6"});
    EXPECT_FALSE(w->Combo1->isEnabled());
    // The truancy report goes with anything.
    key(w->Check1, Qt::Key_Space);
    EXPECT_EQ(ticked(w), (QStringList{"Ch6", "Check1"}));
    click(w->Ch2);
    EXPECT_EQ(ticked(w), (QStringList{"Ch2", "Check1"}));
    click(w->Ch3);
    key(w->Ch4, Qt::Key_Space);
    EXPECT_EQ(ticked(w), (QStringList{"Ch2", "Check1", "Ch3", "Ch4"}));
    key(w->Ch6, Qt::Key_Space);
    EXPECT_EQ(ticked(w), (QStringList{"Ch6", "Check1"}));
    click(w->Ck1);
    EXPECT_EQ(ticked(w), (QStringList{"Ck1", "Check1"}));
    EXPECT_TRUE(w->Combo1->isEnabled());
    click(w->Ch1);
    click(w->Ck1);
    EXPECT_TRUE(w->Combo1->isEnabled());  // Ch1 is still ticked
    click(w->Ch1);
    EXPECT_FALSE(w->Combo1->isEnabled());
    EXPECT_EQ(ticked(w), QStringList{"Check1"});
}

TEST_F(DocumentsDialogTest, EscHidesTheDialogOnlyFromTheListsAndTheMainBoxes) {
    QPointer<frmHPrint> w = open("mnuotpos");  // the subject list can take the focus
    const QList<std::pair<QWidget*, bool>> cases = {
        {w->Cm2, true},      {w->Cm1, true},    {w->Ch1, true},     {w->Ch2, true},
        {w->Ch3, true},      {w->Ch4, true},    {w->Ck1, false},    {w->Ch6, false},
        {w->Check1, false},  {w->Text1, false}, {w->Combo1, false}, {w->Command1, false},
        {w->Command2, false}};
    for (const auto& [control, hides] : cases) {
        key(control, Qt::Key_Escape);
        EXPECT_EQ(w->isVisible(), !hides) << control->objectName().toStdString();
        if (hides) {
            EXPECT_EQ(open("keyRep"), w);
        }
    }
    EXPECT_EQ(ticked(w), QStringList{"Ch1"});
    EXPECT_TRUE(requests_.isEmpty());
}

TEST_F(DocumentsDialogTest, ReportCardsGoThroughTheStudentChoiceThenTheTruancyReport) {
    QPointer<frmHPrint> w = open("mnuTab");
    key(w->Check1, Qt::Key_Space);
    QStringList listed;
    script_.drive([&](QDialog* d) {
        auto* tab = qobject_cast<frmTab*>(d);
        ASSERT_TRUE(tab);
        for (int i = 0; i < tab->List1->count(); ++i) listed << tab->List1->item(i)->text();
        // The first student unmarked, the cards without grades, Enter prints.
        tab->List1->setCurrentRow(0);
        key(tab->List1, Qt::Key_Space);
        key(tab->Ch, Qt::Key_Space);
        key(tab->List1, Qt::Key_Return);
    });
    printByEnter(w);
    ProcessEvents();
    EXPECT_TRUE(closed(w));
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].dialogClass, QStringLiteral("frmTab"));
    EXPECT_EQ(script_.records()[0].text, QStringLiteral("Печать табеля"));
    EXPECT_EQ(listed, (QStringList{"Андреев Павел", "Соколова Мария Ивановна"}));
    ASSERT_EQ(requests_.size(), 2);
    const DocumentRequest& cards = requests_[0];
    EXPECT_EQ(cards.kind, DocumentKind::ReportCards);
    EXPECT_EQ(cards.groupId, 2);
    EXPECT_EQ(cards.month, 2);
    EXPECT_EQ(cards.year, 2024);
    EXPECT_EQ(cards.studentIds, QList<int>{int(keys_.sokolova)});
    EXPECT_TRUE(cards.withoutGrades);
    const DocumentRequest& truancy = requests_[1];
    EXPECT_EQ(truancy.kind, DocumentKind::Truancy);
    EXPECT_EQ(truancy.groupId, 2);
    EXPECT_EQ(truancy.month, 2);
    EXPECT_EQ(truancy.year, 2024);
    EXPECT_TRUE(truancy.studentIds.isEmpty());

    // The choice cancelled ("Отмена" by Tab and Enter): neither document.
    requests_.clear();
    script_.clear();
    w = open("mnuTab");
    key(w->Cm2, Qt::Key_Down);  // another group: a new choice lists it
    key(w->Check1, Qt::Key_Space);
    script_.drive([&](QDialog* d) {
        auto* tab = qobject_cast<frmTab*>(d);
        ASSERT_TRUE(tab);
        ASSERT_EQ(tab->List1->count(), 1);
        EXPECT_EQ(tab->List1->item(0)->text(), QStringLiteral("Кузнецов Денис Андреевич"));
        tab->Print->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), tab->Close);
        QTest::keyClick(tab->Close, Qt::Key_Return);
    });
    printByEnter(w);
    ProcessEvents();
    EXPECT_TRUE(closed(w));
    EXPECT_EQ(script_.records().size(), 1);
    EXPECT_TRUE(requests_.isEmpty());
}

TEST_F(DocumentsDialogTest, AllSubjectsWithAnotherDocumentIsRefusedWithTheDialogKept) {
    const QString message =
        QStringLiteral("При выборе \"Все предметы\" доступна печать только ведомости посещаемости");
    QPointer<frmHPrint> w = open("mnuVedMess");
    key(w->Cm1, Qt::Key_Down);  // April
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text, message);
    EXPECT_EQ(script_.records()[0].buttons, vbOKOnly);
    EXPECT_EQ(script_.records()[0].icon, vbInformation);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(FindDocumentsDialog(), w);
    EXPECT_EQ(ticked(w), QStringList{"Ck1"});
    EXPECT_EQ(setting("Cm1"), QStringLiteral("3"));
    EXPECT_TRUE(requests_.isEmpty());

    // The attendance statement with the statement by subjects: refused too.
    click(w->Ck1);
    click(w->Ch1);
    click(w->Ch2);
    printByEnter(w);
    ASSERT_EQ(script_.records().size(), 2);
    EXPECT_EQ(script_.records()[1].text, message);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(requests_.isEmpty());

    // The attendance statement alone: every subject.
    click(w->Ch2);
    printByEnter(w);
    ProcessEvents();
    EXPECT_TRUE(closed(w));
    EXPECT_EQ(script_.records().size(), 2);
    ASSERT_EQ(requests_.size(), 1);
    EXPECT_EQ(requests_[0].kind, DocumentKind::PosMonth);
    EXPECT_EQ(requests_[0].subjectId, -1);
    EXPECT_EQ(requests_[0].month, 3);
    EXPECT_EQ(requests_[0].groupId, 2);
}

TEST_F(DocumentsDialogTest, EveryPrintHandsOverFreshRequestsOfWhatItShows) {
    QPointer<frmHPrint> w = open("mnuotchProgul");
    click(w->Ch3);
    // The year by the up-down's upper arrow: " 2025".
    QTest::mouseClick(w->UD1, Qt::LeftButton, {}, QPoint(w->UD1->width() / 2, 3));
    EXPECT_EQ(w->Text1->text(), QStringLiteral(" 2025"));
    printByEnter(w);
    ProcessEvents();
    EXPECT_TRUE(closed(w));
    ASSERT_EQ(requests_.size(), 2);
    EXPECT_EQ(requests_[0].kind, DocumentKind::FinalReport);
    EXPECT_EQ(requests_[0].groupId, 2);
    EXPECT_EQ(requests_[0].periodStart, QDate(2023, 9, 1));
    EXPECT_EQ(requests_[0].periodEnd, QDate(2024, 6, 30));
    EXPECT_EQ(requests_[1].kind, DocumentKind::Truancy);
    EXPECT_EQ(requests_[1].year, 2025);
    EXPECT_EQ(setting("Text1"), QStringLiteral(" 2025"));

    // The next Print asks for its own documents only: no truancy report is left over.
    requests_.clear();
    w = open("mnuVedMess");
    EXPECT_EQ(w->Text1->text(), QStringLiteral(" 2025"));
    key(w->Combo1, Qt::Key_End);
    EXPECT_EQ(w->Combo1->currentText(), QStringLiteral("Физика"));
    key(w->Cm2, Qt::Key_Down);
    // A year the up-down cannot show is passed on as typed.
    key(w->Text1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->Text1, QStringLiteral("2100"));
    EXPECT_EQ(w->UD1->value(), 2025);
    printByEnter(w);
    ProcessEvents();
    ASSERT_EQ(requests_.size(), 1);
    EXPECT_EQ(requests_[0].kind, DocumentKind::UspMonth);
    EXPECT_EQ(requests_[0].groupId, 1);
    EXPECT_EQ(requests_[0].subjectId, 1);
    EXPECT_EQ(requests_[0].month, 2);
    EXPECT_EQ(requests_[0].year, 2100);
}

TEST_F(DocumentsDialogTest, AMissingGroupOrAYearThatIsNoNumberIsRefusedAndNothingPrinted) {
    // A stored group position the list no longer has: no group chosen.
    SaveSetting(QStringLiteral("Settings"), QStringLiteral("Cm2"), QStringLiteral("5"));
    QPointer<frmHPrint> w = open("mnuotusp");
    EXPECT_EQ(w->Cm2->currentIndex(), -1);
    printByEnter(w);
    ASSERT_EQ(script_.records().size(), 1);
    EXPECT_EQ(script_.records()[0].text, QStringLiteral("Выберите группу."));
    EXPECT_EQ(script_.records()[0].icon, vbExclamation);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(setting("Cm2"), QStringLiteral("-1"));

    key(w->Cm2, Qt::Key_Down);
    key(w->Text1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->Text1, QStringLiteral("20x4"));
    QTest::mouseClick(w->Command1, Qt::LeftButton);
    ASSERT_EQ(script_.records().size(), 2);
    EXPECT_EQ(script_.records()[1].text, QStringLiteral("Введите год целым числом."));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(setting("Text1"), QStringLiteral("20x4"));
    EXPECT_TRUE(requests_.isEmpty());
}

TEST_F(DocumentsDialogTest, CancelThenReopeningRestoresTheLastPrintsChoice) {
    QPointer<frmHPrint> w = open("mnuotpos");
    key(w->Cm2, Qt::Key_Down);     // "ПКС-21"
    key(w->Cm1, Qt::Key_Down);     // April
    key(w->Combo1, Qt::Key_Down);  // "История"
    key(w->Text1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->Text1, QStringLiteral("2023"));
    key(w->Ch1, Qt::Key_Space);  // nothing ticked: the Print only stores
    printByEnter(w);
    ProcessEvents();
    EXPECT_TRUE(closed(w));
    EXPECT_TRUE(requests_.isEmpty());

    w = open("keyRep");
    EXPECT_EQ(w->Cm2->currentText(), QStringLiteral("ПКС-21"));
    EXPECT_EQ(w->Cm1->currentText(), QStringLiteral("Апрель"));
    EXPECT_EQ(w->Combo1->currentText(), QStringLiteral("История"));
    EXPECT_EQ(w->Text1->text(), QStringLiteral("2023"));
    EXPECT_EQ(w->UD1->value(), 2023);
    EXPECT_TRUE(ticked(w).isEmpty());

    // Changed, then "Отмена" by Tab and Enter: nothing of it is kept.
    key(w->Cm2, Qt::Key_Up);
    key(w->Cm1, Qt::Key_Up);
    key(w->Text1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->Text1, QStringLiteral("2030"));
    key(w->Command1, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), w->Command2);
    QTest::keyClick(w->Command2, Qt::Key_Return);
    ProcessEvents();
    EXPECT_TRUE(closed(w));
    EXPECT_TRUE(requests_.isEmpty());

    w = open("keyRep");
    EXPECT_EQ(w->Cm2->currentText(), QStringLiteral("ПКС-21"));
    EXPECT_EQ(w->Cm1->currentText(), QStringLiteral("Апрель"));
    EXPECT_EQ(w->Text1->text(), QStringLiteral("2023"));
    EXPECT_EQ(w->Combo1->currentText(), QStringLiteral("История"));
}

}  // namespace

namespace {

TEST_F(DocumentsDialogTest, ADialogHiddenBeforeAnotherDatabaseOpenedStartsAnew) {
    QPointer<frmHPrint> w = open("mnuotpos");
    key(w->Cm2, Qt::Key_Escape);
    ASSERT_FALSE(w->isVisible());
    // Another file, whose groups the hidden dialog does not list.
    OpenSampleDatabase(QStringLiteral("other.mdb"));
    Exec(QStringLiteral("DELETE FROM SPGRUP"));
    Exec(QStringLiteral("INSERT INTO SPGRUP (IDG, NAIM) VALUES (40, 'ТМ-31')"));
    QPointer<frmHPrint> again = open("keyRep");
    ProcessEvents();
    EXPECT_FALSE(w);
    ASSERT_TRUE(again);
    EXPECT_EQ(itemTexts(again->Cm2), QStringList{"ТМ-31"});
    EXPECT_TRUE(ticked(again).isEmpty());
}

}  // namespace
