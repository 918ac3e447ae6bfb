// The report-card choice: the students it lists, marking them by keys and buttons,
// Esc, and what its Print hands over (or refuses) to the report cards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "db/SharedState.h"
#include "platform/Prompt.h"
#include "reports/Documents.h"
#include "reports/frmHPrint.h"
#include "reports/frmTab.h"
#include "support/DbFixture.h"
#include "support/TestSupport.h"

namespace {

// Reads the rows of List1 top to bottom, so a test can compare the whole order at once.
QStringList texts(const frmTab* w) {
    QStringList out;
    for (int i = 0; i < w->List1->count(); ++i) out << w->List1->item(i)->text();
    return out;
}

int markedCount(const frmTab* w) { return int(w->markedStudents().size()); }

// Puts the focus on a control and sends a key to whatever holds the focus then.
void key(QWidget* control, Qt::Key k) {
    // The key goes to whatever holds the focus, so the assertion stops the helper early when the
    // control did not take the focus; otherwise the key would land elsewhere.
    control->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), control) << control->objectName().toStdString();
    QTest::keyClick(QApplication::focusWidget(), k);
}

// Each test starts with SPSTUD holding only the four students inserted here: three in group 5 and
// one in group 6. Document requests are collected in requests_ and go nowhere else.
class ReportCardChoiceTest : public testing::Test {
protected:
    void SetUp() override {
        OpenSampleDatabase();
        Exec(QStringLiteral("DELETE FROM SPSTUD"));
        const QString sql = QStringLiteral(
            "INSERT INTO SPSTUD (IDG, FAM, IM, OTCH, prikazOtch) VALUES (?, ?, ?, ?, ?)");
        // The ids of Orlova and Belov are kept because the tests compare them with the ids the
        // choice marks and hands over.
        orlova_ = Insert(sql, {5, QStringLiteral("Орлова"), QStringLiteral("Вера"),
                               QStringLiteral("Николаевна"), QVariant()});
        // Belov's order text is empty and Orlova's is null, yet both are expected in the list.
        // Gusev's non-empty order text is what keeps him out of it.
        belov_ = Insert(sql, {5, QStringLiteral("Белов"), QStringLiteral("Артем"), QVariant(),
                              QStringLiteral("")});
        Insert(sql, {5, QStringLiteral("Гусев"), QStringLiteral("Олег"), QStringLiteral("Ильич"),
                     QStringLiteral("Приказ 3-к от 01.02.2024")});
        Insert(sql, {6, QStringLiteral("Юдин"), QStringLiteral("Лев"), QVariant(), QVariant()});
        // The lambda captures this, so TearDown must clear the sink before the fixture goes away.
        SetDocumentSink([this](const DocumentRequest& r) { requests_ << r; });
    }
    void TearDown() override {
        SetDocumentSink({});
        // Pending events run while the database is still open.
        ProcessEvents();
        CloseTestDatabase();
    }

    // A report-card request for January 2024. Its studentIds and withoutGrades stay at their
    // defaults, since those are what the choice fills in.
    static DocumentRequest cards(int group) {
        DocumentRequest r;
        r.kind = DocumentKind::ReportCards;
        r.groupId = group;
        r.month = 1;
        r.year = 2024;
        return r;
    }

    // drive supplies the callback that works each dialog shown. records lists every prompt in the
    // order it appeared.
    PromptScript script_;
    qint64 orlova_ = 0;
    qint64 belov_ = 0;
    QList<DocumentRequest> requests_;
};

TEST_F(ReportCardChoiceTest, ListsTheGroupsStudentsNotExpelledEveryOneMarked) {
    frmTab w(5);
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Печать табеля"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Выберите студентов:"));
    EXPECT_EQ(w.Command1->text(), QStringLiteral("+"));
    EXPECT_EQ(w.Command2->text(), QStringLiteral("-"));
    EXPECT_EQ(w.Ch->text(), QStringLiteral("Печать без оценок"));
    EXPECT_FALSE(w.Ch->isChecked());
    EXPECT_EQ(w.Print->text(), QStringLiteral("Печать"));
    EXPECT_TRUE(w.Print->isDefault());
    EXPECT_EQ(w.Close->text(), QStringLiteral("Отмена"));
    // Equal minimum and maximum sizes mean the choice cannot be resized.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    // By surname; no trailing blank without a patronymic; the expelled student left out.
    EXPECT_EQ(texts(&w), (QStringList{"Белов Артем", "Орлова Вера Николаевна"}));
    // Marked ids follow the list order, Belov before Orlova, because the list is sorted by
    // surname.
    EXPECT_EQ(w.markedStudents(), (QList<int>{int(belov_), int(orlova_)}));

    // Esc leaves the choice open as it is.
    key(w.List1, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    // A result of 0 means the dialog was neither accepted nor rejected.
    EXPECT_EQ(w.result(), 0);

    // Space on a student, "-" and "+" by keys.
    w.List1->setCurrentRow(1);
    key(w.List1, Qt::Key_Space);
    EXPECT_EQ(w.markedStudents(), QList<int>{int(belov_)});
    // Space on a focused button presses it.
    key(w.Command2, Qt::Key_Space);
    EXPECT_EQ(markedCount(&w), 0);
    key(w.Command1, Qt::Key_Return);
    EXPECT_EQ(markedCount(&w), 2);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(ReportCardChoiceTest, NoStudentMarkedIsRefusedAndNothingIsPrinted) {
    // The callback runs once the choice is shown, inside PrintJournals.
    script_.drive([](QDialog* d) {
        auto* w = qobject_cast<frmTab*>(d);
        ASSERT_TRUE(w);
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        key(w->List1, Qt::Key_Return);  // the default button: "Печать"
        EXPECT_TRUE(w->isVisible());
        // "Отмена" after the refusal.
        QTest::mouseClick(w->Close, Qt::LeftButton);
    });
    // Two prompts are expected: the choice itself, then the refusal shown over it.
    PrintJournals({cards(5)});
    const QList<PromptRecord>& records = script_.records();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].dialogClass, QStringLiteral("frmTab"));
    EXPECT_EQ(records[1].kind, PromptKind::MessageBox);
    EXPECT_EQ(records[1].text, QStringLiteral("Не отмечен ни один студент."));
    EXPECT_EQ(records[1].icon, vbExclamation);
    EXPECT_EQ(records[1].buttons, vbOKOnly);
    EXPECT_TRUE(requests_.isEmpty());

    // A group without students: the same refusal; "+" and "-" find nothing to mark.
    script_.clear();
    script_.drive([](QDialog* d) {
        auto* w = qobject_cast<frmTab*>(d);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->List1->count(), 0);
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QTest::mouseClick(w->Print, Qt::LeftButton);
    });
    PrintJournals({cards(77)});
    ASSERT_EQ(script_.records().size(), 2);
    EXPECT_EQ(script_.records()[1].text, QStringLiteral("Не отмечен ни один студент."));
    EXPECT_TRUE(requests_.isEmpty());
}

TEST_F(ReportCardChoiceTest, PrintHandsTheMarkedStudentsAndTheOptionToTheReportCards) {
    script_.drive([](QDialog* d) {
        auto* w = qobject_cast<frmTab*>(d);
        ASSERT_TRUE(w);
        // Row 0 is Belov. Unmarking him leaves only Orlova, which is why studentIds holds her id
        // alone.
        w->List1->setCurrentRow(0);
        key(w->List1, Qt::Key_Space);
        // Checking "Печать без оценок" is what sets withoutGrades in the request.
        key(w->Ch, Qt::Key_Space);
        // Return on the list triggers the default button, Print.
        key(w->List1, Qt::Key_Return);
    });
    PrintJournals({cards(5)});
    ASSERT_EQ(requests_.size(), 1);
    EXPECT_EQ(requests_[0].kind, DocumentKind::ReportCards);
    EXPECT_EQ(requests_[0].groupId, 5);
    EXPECT_EQ(requests_[0].month, 1);
    EXPECT_EQ(requests_[0].year, 2024);
    EXPECT_EQ(requests_[0].studentIds, QList<int>{int(orlova_)});
    EXPECT_TRUE(requests_[0].withoutGrades);

    // A new choice for the next request, of its own group, every student marked again.
    script_.clear();
    QStringList listed;
    script_.drive([&listed](QDialog* d) {
        auto* w = qobject_cast<frmTab*>(d);
        ASSERT_TRUE(w);
        listed = texts(w);
        EXPECT_FALSE(w->Ch->isChecked());
        QTest::mouseClick(w->Print, Qt::LeftButton);
    });
    PrintJournals({cards(6)});
    EXPECT_EQ(listed, QStringList{"Юдин Лев"});
    ASSERT_EQ(requests_.size(), 2);
    EXPECT_EQ(requests_[1].groupId, 6);
    EXPECT_EQ(requests_[1].studentIds.size(), 1);
    EXPECT_FALSE(requests_[1].withoutGrades);
}

}  // namespace
