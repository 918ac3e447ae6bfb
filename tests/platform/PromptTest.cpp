/*
 * Tests the prompt layer: message boxes, input boxes, file choosers, modal dialogs and the text
 * fix-up done before showing. While a PromptScript object lives it is the current one; each prompt
 * adds a record of what it was asked and takes the next queued answer instead of showing a dialog.
 * With no answers left, a message box takes its default button, an input box or chooser gives
 * nothing, and a modal dialog is rejected. The RealPromptTest cases run with no script, so real Qt
 * dialogs appear; whenModalShown answers them from a zero-delay timer that fires inside the
 * dialog's own event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <iterator>
#include <memory>

#include "platform/Prompt.h"
#include "support/TestSupport.h"

namespace {

// A small card: one text field and OK/Cancel.
std::unique_ptr<QDialog> makeCard() {
    // The layout and button box end up as children of the dialog, so the findChild lookups by
    // object name in the tests can reach them.
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(QStringLiteral("frmCard"));
    dialog->setWindowTitle(QStringLiteral("Карточка"));
    auto* layout = new QVBoxLayout(dialog.get());
    auto* field = new QLineEdit(dialog.get());
    field->setObjectName(QStringLiteral("txtName"));
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttons"));
    layout->addWidget(buttons);
    // OK ends the modal loop as Accepted and Cancel as Rejected. One test disconnects the accepted
    // link to put a confirmation step in front of it.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    return dialog;
}

// The ASSERT_NE below leaves only this helper on failure, not the calling test. The test then goes
// on with the dialog still open.
void clickOk(QDialog* dialog) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttons"));
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Ok)->click();
}

// Runs fn on the modal widget once the event loop of a real dialog shows it.
void whenModalShown(std::function<void(QWidget*)> fn) {
    // A zero-delay timer fires only once an event loop runs, which here is the loop of the modal
    // dialog being shown. If no modal widget is active yet, the helper schedules itself again and
    // keeps doing so until one appears.
    QTimer::singleShot(0, [fn] {
        if (QWidget* w = QApplication::activeModalWidget())
            fn(w);
        else
            whenModalShown(fn);
    });
}

}  // namespace

// ---- the script ----

TEST(PromptScriptTest, IsCurrentOnlyWhileItLives) {
    // With no script alive, every prompt goes to a real dialog.
    EXPECT_EQ(PromptScript::current(), nullptr);
    {
        PromptScript script;
        EXPECT_EQ(PromptScript::current(), &script);
        // Both calls return the script, so they chain. MsgBox uses up the vbYes answer and leaves
        // the text answer pending, which gives a pending count of 1 and one record.
        script.answer(vbYes).answerText(QStringLiteral("x"));
        MsgBox(QStringLiteral("Первый"));
        EXPECT_EQ(script.pending(), 1);
        EXPECT_EQ(script.records().size(), 1);
        // clear() drops both the pending answers and the records.
        script.clear();
        EXPECT_EQ(script.pending(), 0);
        EXPECT_TRUE(script.records().isEmpty());
    }
    // Destroying the script unregisters it, so later prompts are shown for real again.
    EXPECT_EQ(PromptScript::current(), nullptr);
}

// ---- message box ----

struct RecordCase {
    // An empty title is expected to come out as kProgramTitle in expectedTitle.
    QString title;
    // style is the combined value passed to MsgBox. buttons, icon and defaultButton are the parts
    // the record should split out of it.
    int style;
    int buttons;
    int icon;
    int defaultButton;
    QString expectedTitle;
};

TEST(MsgBoxTest, RecordsTextButtonsIconDefaultAndTitle) {
    const QString text = QStringLiteral("Удалить запись «Иванов И.И.»?\nОтменить будет нельзя.");
    const RecordCase cases[] = {
        {QString(), vbOKOnly, vbOKOnly, 0, 0, kProgramTitle},
        {QString(), vbYesNo + vbQuestion + vbDefaultButton2, vbYesNo, vbQuestion, vbDefaultButton2,
         kProgramTitle},
        {QStringLiteral("Внимание"), vbOKCancel + vbExclamation, vbOKCancel, vbExclamation, 0,
         QStringLiteral("Внимание")},
        {QStringLiteral("Ошибка"), vbCritical, vbOKOnly, vbCritical, 0, QStringLiteral("Ошибка")},
        {QString(), vbYesNoCancel + vbInformation + vbDefaultButton3, vbYesNoCancel, vbInformation,
         vbDefaultButton3, kProgramTitle},
        {QString(), vbAbortRetryIgnore, vbAbortRetryIgnore, 0, 0, kProgramTitle},
        {QString(), vbRetryCancel + vbCritical, vbRetryCancel, vbCritical, 0, kProgramTitle},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.style);
        // Each case gets a fresh script, so its records hold exactly this one call. No answer is
        // queued, so MsgBox falls back to its default button.
        PromptScript script;
        MsgBox(text, c.style, c.title);
        ASSERT_EQ(script.records().size(), 1);
        const PromptRecord& r = script.records().first();
        EXPECT_EQ(r.kind, PromptKind::MessageBox);
        EXPECT_EQ(r.text, text);
        EXPECT_EQ(r.title, c.expectedTitle);
        EXPECT_EQ(r.buttons, c.buttons);
        EXPECT_EQ(r.icon, c.icon);
        EXPECT_EQ(r.defaultButton, c.defaultButton);
    }
    // Pins the program title that empty titles are replaced with.
    EXPECT_EQ(kProgramTitle, QStringLiteral("Тессора"));
}

TEST(MsgBoxTest, TakesAnswersInOrder) {
    PromptScript script;
    // Answers are used first in, first out. The first MsgBox gets vbNo, which leaves two pending.
    script.answer(vbNo).answer(vbYes).answer(vbCancel);
    EXPECT_EQ(MsgBox(QStringLiteral("Первый"), vbYesNo), vbNo);
    EXPECT_EQ(script.pending(), 2);
    EXPECT_EQ(MsgBox(QStringLiteral("Второй"), vbYesNo), vbYes);
    EXPECT_EQ(MsgBox(QStringLiteral("Третий"), vbYesNoCancel), vbCancel);
    EXPECT_EQ(script.pending(), 0);
    // texts() lists the recorded prompt texts in call order.
    EXPECT_EQ(script.texts(), (QStringList{QStringLiteral("Первый"), QStringLiteral("Второй"),
                                           QStringLiteral("Третий")}));
}

TEST(MsgBoxTest, WithoutAnswersTakesTheDefaultButton) {
    // The default number picks a button by position. For example, vbYesNoCancel + vbDefaultButton3
    // gives the third button, vbCancel. vbYesNo + vbDefaultButton3 points past two buttons and
    // gives the first, vbYes.
    const struct {
        int style;
        int expected;
    } cases[] = {
        {vbYesNo + vbDefaultButton2, vbNo},
        {vbYesNo, vbYes},
        {vbOKCancel, vbOK},
        {vbYesNoCancel + vbDefaultButton3, vbCancel},
        {vbYesNoCancel + vbDefaultButton2 + vbQuestion, vbNo},
        {vbOKOnly + vbCritical, vbOK},
        {vbOKCancel + vbDefaultButton2, vbCancel},
        {vbAbortRetryIgnore + vbDefaultButton3, vbIgnore},
        {vbRetryCancel, vbRetry},
        // A default past the last button falls back to the first one.
        {vbOKOnly + vbDefaultButton2, vbOK},
        {vbYesNo + vbDefaultButton3, vbYes},
    };
    // One script serves every case. No answers are queued, so each call only records and falls
    // back, and the record count must equal the case count.
    PromptScript script;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(MsgBox(QStringLiteral("Вопрос"), c.style), c.expected);
    }
    EXPECT_EQ(script.records().size(), static_cast<qsizetype>(std::size(cases)));
}

// ---- input box ----

TEST(InputBoxTest, AnswerCancelAndRunningOut) {
    PromptScript script;
    // Queues a text, an empty text and a cancel. The fourth and fifth InputBox calls find no
    // answer left.
    script.answerText(QStringLiteral("Петров")).answerText(QString()).cancel();

    bool ok = false;
    EXPECT_EQ(InputBox(QStringLiteral("Фамилия:"), QString(), QStringLiteral("Иванов"), &ok),
              QStringLiteral("Петров"));
    EXPECT_TRUE(ok);

    // An empty answer is still an answer, unlike Cancel.
    ok = false;
    EXPECT_EQ(InputBox(QStringLiteral("Имя:"), QStringLiteral("Ввод"), QString(), &ok), QString());
    EXPECT_TRUE(ok);

    // ok is preset to true so that false afterwards proves the cancel cleared it.
    ok = true;
    EXPECT_EQ(InputBox(QStringLiteral("Отчество:"), QString(), QStringLiteral("Петрович"), &ok),
              QString());
    EXPECT_FALSE(ok);

    // Running out of answers behaves like a cancel.
    ok = true;
    EXPECT_EQ(InputBox(QStringLiteral("Ещё:"), QString(), QStringLiteral("что-то"), &ok),
              QString());
    EXPECT_FALSE(ok);
    // The ok pointer may be omitted.
    EXPECT_EQ(InputBox(QStringLiteral("Без флага:")), QString());

    // All five calls are recorded, including the two that found no answer.
    ASSERT_EQ(script.records().size(), 5);
    const PromptRecord& first = script.records()[0];
    EXPECT_EQ(first.kind, PromptKind::InputBox);
    EXPECT_EQ(first.text, QStringLiteral("Фамилия:"));
    EXPECT_EQ(first.title, kProgramTitle);
    EXPECT_EQ(first.defaultText, QStringLiteral("Иванов"));
    EXPECT_EQ(script.records()[1].title, QStringLiteral("Ввод"));
}

// ---- file choosers ----

TEST(FileChooserTest, AnswersCancelsAndRecords) {
    const QString dir = TestFolder();
    const QString filter = QStringLiteral("Книги Excel (*.xlsx *.xls)");
    const QString a = TestFile(QStringLiteral("группы.xlsx"));
    const QString b = TestFile(QStringLiteral("уроки.xls"));
    PromptScript script;

    // Each chooser is wrapped to return a QStringList, so single-file and multi-file choosers are
    // checked the same way.
    const struct {
        PromptKind kind;
        std::function<QStringList()> call;
    } choosers[] = {
        {PromptKind::OpenFile,
         [&] { return QStringList{GetOpenFileName(QStringLiteral("Открыть"), dir, filter)}; }},
        {PromptKind::OpenFiles,
         [&] { return GetOpenFileNames(QStringLiteral("Открыть"), dir, filter); }},
        {PromptKind::SaveFile,
         [&] { return QStringList{GetSaveFileName(QStringLiteral("Сохранить"), dir, filter)}; }},
        {PromptKind::Directory,
         [&] { return QStringList{GetExistingDirectory(QStringLiteral("Папка"), dir)}; }},
    };
    for (const auto& c : choosers) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Clearing per chooser makes the record count below cover this chooser's three calls only.
        script.clear();
        // Only the multi-file chooser takes a list answer; the others take one text answer.
        if (c.kind == PromptKind::OpenFiles)
            script.answerFiles({a, b});
        else
            script.answerText(a);
        script.cancel();

        // The first call takes the answer, the second the cancel, and the third finds none.
        const QStringList chosen = c.call();
        if (c.kind == PromptKind::OpenFiles)
            EXPECT_EQ(chosen, (QStringList{a, b}));
        else
            EXPECT_EQ(chosen, QStringList{a});

        // Cancelled, then out of answers: nothing chosen either way.
        for (int i = 0; i < 2; ++i) {
            const QStringList none = c.call();
            // Single choosers return an empty string, which the wrapper turns into a list of one
            // empty string. The multi-file chooser returns an empty list.
            EXPECT_TRUE(none.isEmpty() || none == QStringList{QString()}) << i;
        }

        ASSERT_EQ(script.records().size(), 3);
        const PromptRecord& r = script.records().first();
        EXPECT_EQ(r.kind, c.kind);
        // The folder argument is kept as defaultText. The directory chooser takes no filter, so
        // its record has an empty one.
        EXPECT_EQ(r.defaultText, dir);
        EXPECT_EQ(r.filter, c.kind == PromptKind::Directory ? QString() : filter);
    }
}

// ---- modal dialogs ----

TEST(RunModalTest, DriveFillsTheCardAndAccepts) {
    auto card = makeCard();
    PromptScript script;
    bool shownModal = false;
    // drive queues a callback that runs on the dialog while it is shown modally. Here the callback
    // fills the field and presses OK, and RunModal returns that result.
    script.drive([&](QDialog* d) {
        // The callback records visibility and modality in a flag so they can be checked after
        // RunModal returns.
        shownModal = d->isVisible() && d->isModal();
        auto* field = d->findChild<QLineEdit*>(QStringLiteral("txtName"));
        ASSERT_NE(field, nullptr);
        field->setText(QStringLiteral("Сидорова А.В."));
        clickOk(d);
    });

    EXPECT_EQ(RunModal(card.get()), QDialog::Accepted);
    EXPECT_TRUE(shownModal);
    // The dialog is hidden again once RunModal returns.
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(card->findChild<QLineEdit*>(QStringLiteral("txtName"))->text(),
              QStringLiteral("Сидорова А.В."));
    ASSERT_EQ(script.records().size(), 1);
    const PromptRecord& r = script.records().first();
    EXPECT_EQ(r.kind, PromptKind::Modal);
    // dialogClass holds the dialog's class name; a plain card gives QDialog.
    EXPECT_EQ(r.dialogClass, QStringLiteral("QDialog"));
    EXPECT_EQ(r.dialogObjectName, QStringLiteral("frmCard"));
    EXPECT_EQ(r.title, QStringLiteral("Карточка"));
}

TEST(RunModalTest, WithoutAnswerRejects) {
    auto card = makeCard();
    PromptScript script;
    // With no answer, RunModal rejects without running anything, and the dialog's own result()
    // agrees.
    EXPECT_EQ(RunModal(card.get()), QDialog::Rejected);
    EXPECT_EQ(card->result(), QDialog::Rejected);
    EXPECT_FALSE(card->isVisible());
    ASSERT_EQ(script.records().size(), 1);
    EXPECT_EQ(script.records().first().dialogObjectName, QStringLiteral("frmCard"));
}

TEST(RunModalTest, ResultFollowsTheAnswer) {
    const struct {
        const char* name;
        std::function<void(PromptScript&)> arrange;
        int expected;
    } cases[] = {
        {"accepted code", [](PromptScript& s) { s.answer(QDialog::Accepted); }, QDialog::Accepted},
        {"rejected code", [](PromptScript& s) { s.answer(QDialog::Rejected); }, QDialog::Rejected},
        {"cancel", [](PromptScript& s) { s.cancel(); }, QDialog::Rejected},
        {"drive leaves open, accepted",
         [](PromptScript& s) { s.drive([](QDialog*) {}, QDialog::Accepted); }, QDialog::Accepted},
        {"drive leaves open, default", [](PromptScript& s) { s.drive([](QDialog*) {}); },
         QDialog::Rejected},
        // What the drive does wins over the fallback code.
        {"drive rejects", [](PromptScript& s) { s.drive([](QDialog* d) { d->reject(); }, 1); },
         QDialog::Rejected},
        {"drive accepts", [](PromptScript& s) { s.drive([](QDialog* d) { d->accept(); }, 0); },
         QDialog::Accepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto card = makeCard();
        PromptScript script;
        c.arrange(script);
        EXPECT_EQ(RunModal(card.get()), c.expected);
        EXPECT_FALSE(card->isVisible());
        // A pending count of zero shows the single RunModal used the one queued answer.
        EXPECT_EQ(script.pending(), 0);
    }
}

TEST(RunModalTest, PromptsRaisedWhileDrivingTakeTheNextAnswers) {
    // The card asks for confirmation on OK and stays open when the user says No.
    auto card = makeCard();
    auto* buttons = card->findChild<QDialogButtonBox*>(QStringLiteral("buttons"));
    // OK now asks a question first, and the card accepts only on vbYes.
    QObject::disconnect(buttons, &QDialogButtonBox::accepted, card.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, card.get(), [&] {
        if (MsgBox(QStringLiteral("Сохранить изменения?"), vbYesNo + vbQuestion) == vbYes)
            card->accept();
    });

    PromptScript script;
    // Queue order: drive, vbNo, drive, vbYes. In the first RunModal, OK raises MsgBox, which takes
    // vbNo, so the card stays open and the fallback Rejected applies. The second gets vbYes and
    // accepts, which gives four records: Modal, MsgBox, Modal, MsgBox.
    script.drive([](QDialog* d) { clickOk(d); }).answer(vbNo);
    script.drive([](QDialog* d) { clickOk(d); }).answer(vbYes);

    EXPECT_EQ(RunModal(card.get()), QDialog::Rejected);
    EXPECT_EQ(RunModal(card.get()), QDialog::Accepted);
    ASSERT_EQ(script.records().size(), 4);
    EXPECT_EQ(script.records()[0].kind, PromptKind::Modal);
    EXPECT_EQ(script.records()[1].kind, PromptKind::MessageBox);
    EXPECT_EQ(script.records()[1].text, QStringLiteral("Сохранить изменения?"));
    EXPECT_EQ(script.records()[2].kind, PromptKind::Modal);
}

TEST(RunModalTest, RecordsTheDialogClassAndSurvivesDeleteOnClose) {
    PromptScript script;
    {
        // Nothing is queued here, so the input dialog is recorded and rejected, then destroyed at
        // the end of the block.
        QInputDialog input;
        input.setObjectName(QStringLiteral("dlgInput"));
        RunModal(&input);
    }
    // The card is released to Qt ownership because WA_DeleteOnClose deletes it after it closes.
    // The QPointer turns null once ProcessEvents has run that deletion.
    QPointer<QDialog> card = makeCard().release();
    card->setAttribute(Qt::WA_DeleteOnClose);
    script.drive([](QDialog* d) { d->accept(); });
    EXPECT_EQ(RunModal(card), QDialog::Accepted);
    ProcessEvents();
    EXPECT_TRUE(card.isNull());

    ASSERT_EQ(script.records().size(), 2);
    EXPECT_EQ(script.records()[0].dialogClass, QStringLiteral("QInputDialog"));
    EXPECT_EQ(script.records()[0].dialogObjectName, QStringLiteral("dlgInput"));
    // A null dialog gives Rejected.
    EXPECT_EQ(RunModal(nullptr), QDialog::Rejected);
}

// ---- the real dialogs, answered through the event loop ----

TEST(RealPromptTest, MessageBoxShowsTheStyleAndMapsTheClick) {
    // Each case lists the QMessageBox state a style should produce and the button to click. The
    // last case asks for Abort, which the box lacks, so the box is closed and its escape button,
    // Cancel, answers vbCancel.
    const struct {
        int style;
        QString title;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton click;
        int expected;
    } cases[] = {
        {vbOKOnly, QString(), QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok,
         QMessageBox::Ok, vbOK},
        {vbOKCancel + vbCritical + vbDefaultButton2, QStringLiteral("Ошибка"),
         QMessageBox::Critical, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
         QMessageBox::Cancel, vbCancel},
        {vbAbortRetryIgnore + vbExclamation + vbDefaultButton3, QString(), QMessageBox::Warning,
         QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Ignore,
         QMessageBox::Retry, vbRetry},
        {vbYesNoCancel + vbQuestion, QString(), QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
         QMessageBox::No, vbNo},
        {vbYesNo + vbInformation + vbDefaultButton2, QString(), QMessageBox::Information,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Yes, vbYes},
        {vbRetryCancel, QString(), QMessageBox::NoIcon, QMessageBox::Retry | QMessageBox::Cancel,
         QMessageBox::Retry, QMessageBox::Abort /* none: Escape */, vbCancel},
    };
    // No script is active, so MsgBox builds and shows a real QMessageBox.
    ASSERT_EQ(PromptScript::current(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        // A markup-looking text must stay as typed.
        const QString text = QStringLiteral("Группа <b>11-А</b> не найдена.");
        bool seen = false;
        // The callback must be queued before MsgBox, because MsgBox blocks in the box's own loop,
        // and the callback runs inside that loop.
        whenModalShown([&](QWidget* w) {
            seen = true;
            auto* box = qobject_cast<QMessageBox*>(w);
            // A wrong widget is closed so that the blocked MsgBox call returns and the loop goes
            // on.
            if (!box) {
                ADD_FAILURE() << "not a message box";
                w->close();
                return;
            }
            EXPECT_EQ(box->text(), text);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->windowTitle(), c.title.isEmpty() ? kProgramTitle : c.title);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->standardButtons(), c.buttons);
            // For example, vbOKCancel + vbDefaultButton2 must make Cancel the default.
            EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton);
            if (QAbstractButton* b = box->button(c.click))
                b->click();
            else
                box->close();  // as Escape: the box picks its escape button
        });
        EXPECT_EQ(MsgBox(text, c.style, c.title), c.expected);
        EXPECT_TRUE(seen);
    }
}

// Esc and the close box answer "Отмена" where the box has one; a box of "Да" and "Нет"
// takes them as "Нет", so a question that may be cancelled needs the three answers.
TEST(RealPromptTest, EscAndTheCloseBoxAnswerCancelWhereThereIsOne) {
    // The closeBox flag picks between closing the window and pressing Escape. Yes/No has no
    // Cancel, so Escape gives vbNo.
    const struct {
        int style;
        bool closeBox;
        int expected;
    } cases[] = {
        {vbYesNoCancel + vbQuestion + vbDefaultButton2, false, vbCancel},
        {vbYesNoCancel + vbQuestion + vbDefaultButton2, true, vbCancel},
        {vbYesNo + vbQuestion + vbDefaultButton2, false, vbNo},
    };
    ASSERT_EQ(PromptScript::current(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << (c.closeBox ? " close box" : " Esc"));
        whenModalShown([&](QWidget* w) {
            if (c.closeBox)
                w->close();
            else
                QTest::keyClick(w, Qt::Key_Escape);
        });
        EXPECT_EQ(MsgBox(QStringLiteral("Вопрос"), c.style), c.expected);
    }
}

TEST(RealPromptTest, InputBoxAndModalDialog) {
    // The real input dialog shows the program title for an empty title, the prompt as its label,
    // and the default text as its value.
    whenModalShown([](QWidget* w) {
        auto* input = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->windowTitle(), kProgramTitle);
        EXPECT_EQ(input->labelText(), QStringLiteral("Фамилия:"));
        EXPECT_EQ(input->textValue(), QStringLiteral("Иванов"));
        input->setTextValue(QStringLiteral("Петров"));
        input->accept();
    });
    bool ok = false;
    EXPECT_EQ(InputBox(QStringLiteral("Фамилия:"), QString(), QStringLiteral("Иванов"), &ok),
              QStringLiteral("Петров"));
    EXPECT_TRUE(ok);

    // Rejecting yields an empty string and clears ok.
    whenModalShown([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(InputBox(QStringLiteral("Фамилия:"), QString(), QStringLiteral("Иванов"), &ok),
              QString());
    EXPECT_FALSE(ok);

    auto card = makeCard();
    // With no script, the card is shown modally for real, and clicking OK accepts it.
    whenModalShown([](QWidget* w) { clickOk(static_cast<QDialog*>(w)); });
    EXPECT_EQ(RunModal(card.get()), QDialog::Accepted);
}

TEST(PromptText, AShortQuotedValueIsNeverBrokenAcrossLines) {
    // nb is the no-break space that replaces blanks inside short quoted values.
    const QChar nb(0x00A0);
    // The blank inside the quoted value turns into a no-break space, while blanks outside the
    // quotes stay. The second example handles two quoted values in one text.
    EXPECT_EQ(KeepQuotedTogether(QStringLiteral("Необходимо обязательно выбрать строку в списке "
                                                "\"! Преподаватель\".")),
              QStringLiteral("Необходимо обязательно выбрать строку в списке \"!") + nb +
                  QStringLiteral("Преподаватель\"."));
    EXPECT_EQ(KeepQuotedTogether(QStringLiteral("Группа \"1 А\" специальность \"Право и суд\"")),
              QStringLiteral("Группа \"1") + nb + QStringLiteral("А\" специальность \"Право") + nb +
                  QStringLiteral("и") + nb + QStringLiteral("суд\""));
    // Text outside quotes, an unclosed quote and a long quoted text keep their blanks.
    const QString longValue = QStringLiteral("\"") + QString(70, QLatin1Char('a')) +
                              QStringLiteral(" b\" и \"не закрыто");
    // Both the long quoted value and the quote left open after "и" keep their plain spaces, so the
    // text comes back unchanged.
    EXPECT_EQ(KeepQuotedTogether(longValue), longValue);
    EXPECT_EQ(KeepQuotedTogether(QStringLiteral("без кавычек")), QStringLiteral("без кавычек"));
}

// A line of its own that is a path, as a message box lays it out in a width far narrower
// than the path: one line, never broken after a "/" nor at a blank of a file's name; the
// other lines wrap as before.
TEST(PromptText, APathOnALineOfItsOwnIsNeverBroken) {
    // The file name contains a blank, which would normally be a break point.
    const QString path =
        QStringLiteral("/home/user/.local/share/tessora/Руководство пользователя.pdf");
    const QString text = QStringLiteral("Не удается открыть Руководство пользователя:\n") + path;
    const QString shown = KeepQuotedTogether(text);
    const QStringList lines = shown.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QStringLiteral("Не удается открыть Руководство пользователя:"));
    // The same path to the eye.
    QString seen = lines.at(1);
    // Removing U+2060 word joiners and turning no-break spaces back into blanks gives the original
    // path. Only these invisible characters were added.
    seen.remove(QChar(0x2060)).replace(QChar(0x00A0), QLatin1Char(' '));
    EXPECT_EQ(seen, path);
    const auto lineCount = [](const QString& line) {
        // Lays the text out in the application font with word wrap and counts the lines created.
        QTextLayout layout(line, QApplication::font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            // Each line is limited to 80 pixels. createLine returns an invalid line once all the
            // text has been placed.
            l.setLineWidth(80);
            ++count;
        }
        layout.endLayout();
        return count;
    };
    // The raw path wraps at this width and the processed one does not, while the first line, being
    // no path, still wraps.
    EXPECT_GT(lineCount(path), 1);
    EXPECT_EQ(lineCount(lines.at(1)), 1);
    EXPECT_GT(lineCount(lines.at(0)), 1);
    // A line that does not begin with a path keeps its blanks and slashes as they are.
    EXPECT_EQ(KeepQuotedTogether(QStringLiteral("Файл: a/b c")), QStringLiteral("Файл: a/b c"));
}
