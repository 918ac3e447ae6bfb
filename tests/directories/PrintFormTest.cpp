// The print-form column chooser and the printed form of a directory list.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidget>

#include "db/SharedState.h"
#include "directories/CommandSupport.h"
#include "directories/DirectoryKinds.h"
#include "directories/DirectoryPrint.h"
#include "directories/frmPrintV.h"
#include "directories/frmSPRAV.h"
#include "directories/frmUrDial.h"
#include "platform/Help.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Units.h"
#include "support/TestSupport.h"

namespace {

// Builds the column list that univers expects. An empty first entry takes the row-number slot,
// then come the captions, then an empty last entry, which univers drops. For example, three
// captions give five entries, and the chooser shows "№ п/п" plus those three, so four boxes.
QVariantList columnsOf(const QStringList& captions) {
    QVariantList columns{QString()};
    for (const QString& c : captions) columns << c;
    columns << QString();
    return columns;
}

// Reads the check states of the chooser's boxes in their order. Index 0 is the row-number box, and
// each later index is one caption.
QList<bool> ticks(const frmUrDial* d) {
    QList<bool> t;
    for (const QCheckBox* box : d->Ch1) t << box->isChecked();
    return t;
}

// Shows the chooser for these captions under `key`, driven by `drive`; returns what it
// handed back.
PrintColumnsResult runChooser(const QStringList& captions, const QString& key,
                              const std::function<void(frmUrDial*)>& drive) {
    // Asks for the PromptScript that the calling test has in scope, so each caller must create one
    // before calling. The drive callback gets the chooser as a plain QDialog and casts it back to
    // frmUrDial.
    PromptScript* script = PromptScript::current();
    script->drive([drive](QDialog* dialog) { drive(qobject_cast<frmUrDial*>(dialog)); });
    // No sub-column, no replacing caption and no extra dropped entries, so only the first and last
    // entries of columnsOf are affected.
    return ShowPrintColumns(frmUrDial::univers(columnsOf(captions), key, 0, QString(), 0, false));
}

}  // namespace

TEST(PrintColumnChooser, CaptionsFromTheCallersColumns) {
    // The first entry is the row numbers, the last one and `dropCount` more are left out.
    PrintColumnsRequest r =
        frmUrDial::univers({QStringLiteral("x"), QStringLiteral("A"), QStringLiteral("B"),
                            QStringLiteral("C"), QStringLiteral("D")},
                           QStringLiteral("k"), 0, QString(), 1, false);
    // Trace: "x" becomes "№ п/п". "D" goes as the last entry, and "C" goes as the one extra entry
    // that dropCount 1 asks for.
    EXPECT_EQ(r.captions, (QStringList{"№ п/п", "A", "B"}));
    EXPECT_EQ(r.key, QStringLiteral("k"));
    // The entry before subColumn gives way to the sub-columns...
    r = frmUrDial::univers(
        {QStringLiteral("x"), QStringLiteral("A"), QStringLiteral("B"), QStringList{"B1", "B2"}},
        QStringLiteral("k"), 3, QString(), 0, true);
    // With subColumn 3, the entry at index 2 ("B") is replaced by the list B1, B2. The list
    // itself, being the last entry, is not shown on its own.
    EXPECT_EQ(r.captions, (QStringList{"№ п/п", "A", "B1", "B2"}));
    // ... or to one caption.
    r = frmUrDial::univers(
        {QStringLiteral("x"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
        QStringLiteral("k"), 3, QStringLiteral("Итог"), 0, false);
    // Here "B" gives way to the single caption "Итог", and "C" is dropped as the last entry.
    EXPECT_EQ(r.captions, (QStringList{"№ п/п", "A", "Итог"}));
}

TEST(PrintColumnChooser, StartsFromTheStoredChoice) {
    // Three captions plus the row-number box make four boxes, so each mask below needs four
    // characters.
    const QStringList four = {"Фамилия", "Имя", "Группа"};
    const QString key = QStringLiteral("SprPrintTest");
    PromptScript script;
    // Nothing stored: every box ticked.
    const PrintColumnsResult cancelled = runChooser(four, key, [](frmUrDial* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Печатная форма"));
        EXPECT_EQ(d->Frame1->title(), QStringLiteral("Выберите графы для печати"));
        EXPECT_EQ(ticks(d), (QList<bool>{true, true, true, true}));
        d->CancelButton->click();
    });
    // Cancelling hands back no mask and stores nothing under the key.
    EXPECT_FALSE(cancelled.confirmed);
    EXPECT_EQ(cancelled.mask, QString());
    EXPECT_EQ(GetSetting(QStringLiteral("User"), key), QString());

    // Too short a mask counts as none; a longer one is read from its start.
    SaveSetting(QStringLiteral("User"), key, QStringLiteral("010"));
    runChooser(four, key, [](frmUrDial* d) {
        EXPECT_EQ(ticks(d), (QList<bool>{true, true, true, true}));
        d->CancelButton->click();
    });
    // "10110" is longer than needed, so only its first four characters "1011" are applied.
    SaveSetting(QStringLiteral("User"), key, QStringLiteral("10110"));
    const PrintColumnsResult chosen = runChooser(four, key, [](frmUrDial* d) {
        EXPECT_EQ(ticks(d), (QList<bool>{true, false, true, true}));
        // Untick "Группа" and confirm.
        d->Ch1[3]->setChecked(false);
        d->OKButton->click();
    });
    EXPECT_TRUE(chosen.confirmed);
    // The first character of the mask is the row-number box: 1, 0 (Фамилия), 1 (Имя), 0 (Группа).
    EXPECT_EQ(chosen.mask, QStringLiteral("1010"));
    // Read back under the same key it was stored under.
    runChooser(four, key, [](frmUrDial* d) {
        EXPECT_EQ(ticks(d), (QList<bool>{true, false, true, false}));
        d->CancelButton->click();
    });
    // The cancel after the confirmed choice leaves the stored mask as it was.
    EXPECT_EQ(GetSetting(QStringLiteral("User"), key), QStringLiteral("1010"));
}

TEST(PrintColumnChooser, NoFormWithoutAColumnBesidesTheRowNumbers) {
    const QString key = QStringLiteral("SprPrintTest");
    // Two captions give three boxes, so "111" matches their count and starts them all ticked.
    SaveSetting(QStringLiteral("User"), key, QStringLiteral("111"));
    PromptScript script;
    const PrintColumnsResult refused = runChooser({"Фамилия", "Имя"}, key, [](frmUrDial* d) {
        d->Отметить[0]->click();  // "--" clears every box
        EXPECT_EQ(ticks(d), (QList<bool>{false, false, false}));
        d->OKButton->click();
        // The dialog stays open after a refused OK, so the user can change the choice.
        EXPECT_TRUE(d->isVisible());
        d->Отметить[1]->click();  // "+" ticks them all
        d->Ch1[1]->setChecked(false);
        d->Ch1[2]->setChecked(false);
        d->OKButton->click();
        EXPECT_TRUE(d->isVisible());
        d->CancelButton->click();
    });
    script.answer(vbOK).answer(vbOK);
    const QList<PromptRecord>& r = script.records();
    // Record 0 is the chooser itself. Records 1 and 2 are the two refusals, each answered with OK.
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[1].text, QStringLiteral("Графы для печати не выбраны. Печатная форма справочника "
                                        "не создана."));
    EXPECT_EQ(r[1].icon, vbInformation);
    // Only the row-number box was left ticked after "+" and the two unticks, and that gets its own
    // refusal.
    EXPECT_EQ(r[2].text, QStringLiteral("Выбрана только графа \"№ п/п\". Печатная форма "
                                        "справочника не создана."));
    EXPECT_FALSE(refused.confirmed);
    EXPECT_EQ(refused.mask, QString());
    // A refused choice is not kept.
    EXPECT_EQ(GetSetting(QStringLiteral("User"), key), QStringLiteral("111"));
}

TEST(PrintColumnChooser, TwentyColumnsStandInTwoColumns) {
    QStringList captions;
    // Nineteen captions plus the row-number box give 20 boxes.
    for (int i = 1; i < 20; ++i) captions << QStringLiteral("Графа %1").arg(i);
    PromptScript script;
    runChooser(captions, QStringLiteral("SprPrintTest"), [](frmUrDial* d) {
        ASSERT_EQ(d->Ch1.size(), 20);
        for (int i = 0; i < 20; ++i) {
            // The first 15 boxes stand at 240 twips from the left, and the rest at 2880. Each
            // column restarts its rows. For box 16, the row is 16 − 15 = 1, so y = 240 + 360 = 600
            // twips.
            const bool second = i >= 15;
            EXPECT_EQ(d->Ch1[i]->x(), TwipsToPixels(second ? 2880 : 240, d)) << i;
            EXPECT_EQ(d->Ch1[i]->y(), TwipsToPixels(240 + 360 * (second ? i - 15 : i), d)) << i;
        }
        // The second column fits into the frame.
        EXPECT_GE(d->Frame1->width(), d->Ch1[15]->geometry().right());
        d->CancelButton->click();
    });
}

TEST(DirectoryPrintForm, ShowsTheChosenColumnsOnly) {
    DirectoryPrintData data;
    data.title = QStringLiteral("Преподаватели");
    data.captions = {"Таб. №", "Фамилия И.О.", "Примечание"};
    data.rows = {{"17", "Иванов И.И.", "совместитель"}, {"18", "Петров П.П.", "<б/н>"}};
    QTextDocument document;
    // Mask "1010" keeps the row numbers and "Фамилия И.О.", and drops "Таб. №" and "Примечание"
    // together with their cell values.
    document.setHtml(DirectoryPrintHtml(data, QStringLiteral("1010")));
    const QString text = document.toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Преподаватели")));
    for (const char* shown : {"№ п/п", "Фамилия И.О.", "Иванов И.И.", "Петров П.П."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
    for (const char* hidden : {"Таб. №", "Примечание", "17", "совместитель", "<б/н>"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(hidden))) << hidden;

    // Row numbers off; a text that looks like markup is printed as it is.
    document.setHtml(DirectoryPrintHtml(data, QStringLiteral("0001")));
    EXPECT_FALSE(document.toPlainText().contains(QStringLiteral("№ п/п")));
    EXPECT_TRUE(document.toPlainText().contains(QStringLiteral("<б/н>")));
}

TEST_F(DirectoryTest, TheDirectoryIsPrintedToPdf) {
    frmSPRAV* w = open(kKindTeachers);
    const QString path = TestFile(QStringLiteral("преподаватели.pdf"));
    PromptScript script;
    script.drive([](QDialog* dialog) {
        auto* d = qobject_cast<frmUrDial*>(dialog);
        // The teachers' directory offers its three columns after the row numbers. It stores the
        // choice under "SprPrint" followed by the kind's number.
        EXPECT_EQ(d->request().captions,
                  (QStringList{"№ п/п", "Таб. №", "Фамилия И.О.", "Примечание"}));
        EXPECT_EQ(d->request().key, QStringLiteral("SprPrint%1").arg(int(kKindTeachers)));
        d->Ch1[1]->setChecked(false);
        d->OKButton->click();
        // Unticking box 1 ("Таб. №") leaves "1011".
        EXPECT_EQ(d->result().mask, QStringLiteral("1011"));
    });
    // The No answers the question asked between the chooser and the save dialog. The text then
    // supplies the file path to the save dialog, so there are three records in all.
    script.answer(vbNo).answerText(path);
    w->ПечатьСправочников();
    ASSERT_EQ(script.records().size(), 3);
    EXPECT_EQ(script.records()[2].kind, PromptKind::SaveFile);
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    EXPECT_EQ(shell_->statusText(), QStringLiteral("Печатная форма сохранена: ") + path);

    // The next print starts from this choice.
    script.clear();
    script.drive([](QDialog* dialog) {
        // The mask saved by the confirmed print comes back as the starting ticks.
        EXPECT_EQ(ticks(qobject_cast<frmUrDial*>(dialog)), (QList<bool>{true, false, true, true}));
        qobject_cast<frmUrDial*>(dialog)->CancelButton->click();
    });
    w->ПечатьСправочников();
    // Cancelling the chooser ends the print, so no further prompt follows it.
    EXPECT_EQ(script.records().size(), 1);
}

TEST(ChooserHelp, HelpButtonsComeAliveWithTheManual) {
    // The two dialogs are created with no manual opener set, so both help buttons start disabled.
    SetUserManualOpener(nullptr);
    frmUrDial columns;
    frmPrintV groups;
    QList<QPushButton*> buttons = {columns.cmdApply, groups.cmdApply};
    for (QPushButton* b : buttons) EXPECT_FALSE(b->isEnabled());
    int opened = 0;
    // Setting the opener enables the buttons on the dialogs that already exist. Each click calls
    // it once, which gives the count of 2.
    SetUserManualOpener([&opened] { ++opened; });
    for (QPushButton* b : buttons) {
        EXPECT_TRUE(b->isEnabled());
        b->click();
    }
    EXPECT_EQ(opened, 2);
    SetUserManualOpener(nullptr);
    // Clearing the opener disables the buttons again.
    for (QPushButton* b : buttons) EXPECT_FALSE(b->isEnabled());
}
