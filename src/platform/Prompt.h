#pragma once
// Every message box, input box, file chooser and modal dialog of the program goes
// through here. In the program they show Qt dialogs; under test a scripted
// responder answers them in order and records each one. No wait of a long work
// (BusyWait.h) shows while a prompt is up.

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

// Button, icon and default-button flags in the classic message-box numbering.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

// Answer codes.
enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

inline const QString kProgramTitle = QStringLiteral("Тессора");

// Shows a message box; an empty title means the program's title.
int MsgBox(const QString& text, int style = vbOKOnly, const QString& title = QString());

// The text a message box shows: the blanks inside a short double-quoted value (up to
// kQuotedKeptTogether characters) become non-breaking, so the box never breaks a line
// inside the quotes; a line of its own that is a path (it begins with "/") is never
// broken either. The scripted responder records the text as given.
constexpr int kQuotedKeptTogether = 60;
QString KeepQuotedTogether(const QString& text);

// Asks for one line of text. Returns the typed text, or the empty text on Cancel
// (ok, when given, tells the two apart).
QString InputBox(const QString& prompt, const QString& title = QString(),
                 const QString& defaultText = QString(), bool* ok = nullptr);

// File choosers; the empty text means the user cancelled.
QString GetOpenFileName(const QString& title, const QString& dir, const QString& filter);
// The same with a list of file types ("Caption (*.a *.b)"): *fileType is the 1-based
// type proposed on entry and the type chosen on return.
QString GetOpenFileNameOfType(const QString& title, const QString& dir, const QStringList& types,
                              int* fileType);
QStringList GetOpenFileNames(const QString& title, const QString& dir, const QString& filter);
// The save dialog asks nothing about a file already there: the name it hands back may
// still get its extension, and what the save will really write is asked by the caller
// (ConfirmReplace).
QString GetSaveFileName(const QString& title, const QString& dir, const QString& filter);
// Before a save writes under path (path itself, or the file its link leads to): where a
// file is there, asks "Файл <path> уже существует. Заменить его<with>?" with "Нет" the
// default. True where nothing is there or the user agreed.
bool ConfirmReplace(const QString& path, const QString& with = QString());

// How a save chooses the file it writes, as the desktop's own save dialogs let the user
// choose it. choose(chosen) shows the dialog (a file dialog, the drive chooser) with
// what was chosen in it before, or the empty text the first time, and returns the
// choice, or the empty text when the user cancelled. fileOf(choice) is the file the save
// writes for it (a name typed without its extension gets it); mayWrite(file), where
// given, tells the user why no save may write there: Refused ends the save, ChooseAgain
// (a message that asks for another name) shows the dialog again with the choice the user
// made in it. Where a file is there, ConfirmReplace asks with `with`: "Нет" shows the
// dialog again the same way.
enum class SaveTargetVerdict { Write, ChooseAgain, Refused };
struct SaveTargetChoice {
    std::function<QString(const QString& chosen)> choose;
    std::function<QString(const QString& choice)> fileOf;
    std::function<SaveTargetVerdict(const QString& file)> mayWrite;
    QString with;
};
// The file the save is to write, or the empty text when the save ends.
QString ChooseSaveTarget(const SaveTargetChoice& choice);
QString GetExistingDirectory(const QString& title, const QString& dir);

// Shows a dialog modally and returns its result (QDialog::Accepted / Rejected).
// Under test the scripted responder drives the dialog instead.
int RunModal(QDialog* dialog);

// ---- scripted prompts (used by the tests) ----

enum class PromptKind { MessageBox, InputBox, OpenFile, OpenFiles, SaveFile, Directory, Modal };

struct PromptRecord {
    PromptKind kind = PromptKind::MessageBox;
    QString text;  // message text, input prompt or chooser title
    QString title;
    int buttons = 0;        // style & 7
    int icon = 0;           // style & 0x70
    int defaultButton = 0;  // style & 0xF00
    QString dialogClass;    // for RunModal: the dialog's class name
    QString dialogObjectName;
    QString defaultText;  // input box: the proposed text; chooser: the start folder
    QString filter;       // chooser: the file-type filter
    int fileType = 0;     // typed chooser: the 1-based type proposed
    int cursor = -1;      // the shape of the program's own cursor over the prompt (-1: none)
};

struct PromptAnswer {
    int code = vbOK;         // message box answer, or QDialog result for a modal dialog
    QString text;            // input box text / chosen file or folder
    QStringList files;       // chosen files
    bool cancelled = false;  // input box / file chooser cancelled
    int fileType = 0;        // typed chooser: the type chosen (0 keeps the proposed one)
    // For RunModal: runs with the dialog shown (offscreen); it may fill the dialog
    // and press its buttons. When it leaves the dialog open, the dialog's result is
    // `code`.
    std::function<void(QDialog*)> drive;
};

// While a script is installed, prompts never show a real dialog: each takes the next
// answer; when the answers run out, a message box answers with its default button,
// an input box or chooser is cancelled, and a modal dialog is rejected.
class PromptScript {
public:
    PromptScript();
    ~PromptScript();
    PromptScript(const PromptScript&) = delete;
    PromptScript& operator=(const PromptScript&) = delete;

    PromptScript& answer(int code);
    PromptScript& answerText(const QString& text);
    PromptScript& cancel();
    PromptScript& answerFiles(const QStringList& files);
    // A typed chooser's answer: the file and the 1-based type chosen.
    PromptScript& answerFileOfType(const QString& file, int fileType);
    PromptScript& drive(std::function<void(QDialog*)> fn, int codeIfLeftOpen = 0);
    PromptScript& add(const PromptAnswer& a);

    const QList<PromptRecord>& records() const;
    QStringList texts() const;
    int pending() const;
    void clear();

    static PromptScript* current();

private:
    friend struct PromptScriptAccess;
    QList<PromptAnswer> answers_;
    QList<PromptRecord> records_;
};
