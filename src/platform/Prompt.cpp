/*
 * Shows the program's message boxes, input boxes, file choosers and modal dialogs, or, while a
 * PromptScript is alive, answers them from that script. Each prompt function first checks
 * g_current: with a script it fills a PromptRecord and hands it to PromptScriptAccess::take, which
 * appends it to the script's records and takes the oldest queued answer, the prompt falling back
 * to its default when none is left. Without a script the real Qt dialog runs, parented to the
 * visible main window. Scripts nest as a stack in g_living, the newest answering.
 */
#include "platform/Prompt.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <optional>
#include <utility>
#include <vector>

#include "platform/BusyWait.h"
#include "platform/FileDialog.h"
#include "platform/FileWrite.h"

namespace {

// The script that answers prompts now; null means real dialogs are shown.
PromptScript* g_current = nullptr;
// Living scripts in construction order; the last one is the current one.
QList<PromptScript*> g_living;

QString effectiveTitle(const QString& title) { return title.isEmpty() ? kProgramTitle : title; }

// A prompt stands over the main window, which lives for the whole run, or over no
// window at all. Never over the active one: that may be the splash, which closes and
// deletes itself a second after it shows, and would take a box it parents with it.
QWidget* promptParent() {
    // The first visible QMainWindow among the top-level widgets; with none the prompt has no
    // parent.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
    return nullptr;
}

// A Qt button paired with the code MsgBox returns when it is clicked.
struct ButtonKind {
    QMessageBox::StandardButton button;
    int code;
};

// The buttons of a style, in the order they are shown.
std::vector<ButtonKind> buttonsOf(int style) {
    // The low three bits choose the button set; a value outside the listed ones gives a lone OK.
    switch (style & 7) {
        case vbOKCancel:
            return {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}};
        case vbAbortRetryIgnore:
            return {{QMessageBox::Abort, vbAbort},
                    {QMessageBox::Retry, vbRetry},
                    {QMessageBox::Ignore, vbIgnore}};
        case vbYesNoCancel:
            return {{QMessageBox::Yes, vbYes},
                    {QMessageBox::No, vbNo},
                    {QMessageBox::Cancel, vbCancel}};
        case vbYesNo:
            return {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}};
        case vbRetryCancel:
            return {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}};
        default:
            return {{QMessageBox::Ok, vbOK}};
    }
}

// Index of the default button; a default past the last button falls back to the first.
size_t defaultIndexOf(int style, size_t buttonCount) {
    // Bits 8 to 11 hold the index; with vbOKCancel an index of 2 is past the two buttons and falls
    // back to 0, OK.
    const size_t index = static_cast<size_t>((style & 0xF00) >> 8);
    return index < buttonCount ? index : 0;
}

QMessageBox::Icon iconOf(int style) {
    // Bits 4 to 6 choose the icon; any other value shows none.
    switch (style & 0x70) {
        case vbCritical:
            return QMessageBox::Critical;
        case vbQuestion:
            return QMessageBox::Question;
        case vbExclamation:
            return QMessageBox::Warning;
        case vbInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

// The prompt functions reach the script's state through this one door.
struct PromptScriptAccess {
    // Callers check g_current first, as this dereferences it. The record is kept even when no
    // answer remains, so a test sees every prompt that was asked, including the override cursor's
    // shape at that moment.
    static std::optional<PromptAnswer> take(PromptRecord record) {
        if (const QCursor* cursor = QGuiApplication::overrideCursor())
            record.cursor = int(cursor->shape());
        PromptScript* script = g_current;
        script->records_.append(std::move(record));
        if (script->answers_.isEmpty()) return std::nullopt;
        return script->answers_.takeFirst();
    }
};

// ---- PromptScript ----

// Scripts nest: the newest living one answers; when it goes, the one before it again.
PromptScript::PromptScript() {
    // Constructing a script makes it current at once, hiding any older one.
    g_living.append(this);
    g_current = this;
}

PromptScript::~PromptScript() {
    // The script is removed wherever it stands, so scripts destroyed out of order still leave the
    // newest living one current.
    g_living.removeOne(this);
    g_current = g_living.isEmpty() ? nullptr : g_living.last();
}

// Answers queue in the order added and are taken first in, first out; each builder returns the
// script so calls chain.
PromptScript& PromptScript::answer(int code) {
    PromptAnswer a;
    a.code = code;
    return add(a);
}

PromptScript& PromptScript::answerText(const QString& text) {
    PromptAnswer a;
    a.text = text;
    return add(a);
}

PromptScript& PromptScript::cancel() {
    PromptAnswer a;
    a.code = vbCancel;
    // MsgBox returns vbCancel for this answer, while the input box and the file choosers treat it
    // as the user cancelling.
    a.cancelled = true;
    return add(a);
}

PromptScript& PromptScript::answerFiles(const QStringList& files) {
    PromptAnswer a;
    a.files = files;
    // The first file also goes into text, so single-file choosers take it; an empty list leaves
    // text empty.
    a.text = files.value(0);
    return add(a);
}

PromptScript& PromptScript::answerFileOfType(const QString& file, int fileType) {
    PromptAnswer a;
    a.text = file;
    a.fileType = fileType;
    return add(a);
}

PromptScript& PromptScript::drive(std::function<void(QDialog*)> fn, int codeIfLeftOpen) {
    PromptAnswer a;
    // This code closes the dialog only if fn leaves it open.
    a.code = codeIfLeftOpen;
    a.drive = std::move(fn);
    return add(a);
}

PromptScript& PromptScript::add(const PromptAnswer& a) {
    answers_.append(a);
    return *this;
}

const QList<PromptRecord>& PromptScript::records() const { return records_; }

QStringList PromptScript::texts() const {
    QStringList result;
    for (const PromptRecord& r : records_) result.append(r.text);
    return result;
}

// Answers not yet taken; a test can check that every one was used.
int PromptScript::pending() const { return static_cast<int>(answers_.size()); }

void PromptScript::clear() {
    answers_.clear();
    records_.clear();
}

PromptScript* PromptScript::current() { return g_current; }

// ---- message box ----

int MsgBox(const QString& text, int style, const QString& title) {
    const BusyWaitPause noWait;
    const std::vector<ButtonKind> buttons = buttonsOf(style);
    const size_t defaultIndex = defaultIndexOf(style, buttons.size());

    if (g_current) {
        PromptRecord record;
        record.kind = PromptKind::MessageBox;
        record.text = text;
        record.title = effectiveTitle(title);
        record.buttons = style & 7;
        record.icon = style & 0x70;
        record.defaultButton = style & 0xF00;
        // The scripted code is returned as given, not checked against the style's buttons; with no
        // answer left the default button's code comes back.
        if (auto a = PromptScriptAccess::take(std::move(record))) return a->code;
        return buttons[defaultIndex].code;
    }

    QMessageBox box(iconOf(style), effectiveTitle(title), KeepQuotedTogether(text),
                    QMessageBox::NoButton, promptParent());
    // Our texts are plain; a "<" in a name must not switch the box to rich text.
    box.setTextFormat(Qt::PlainText);
    std::vector<QPushButton*> shown;
    // shown keeps the same order as buttons, so a clicked button's index gives its code.
    for (const ButtonKind& b : buttons) shown.push_back(box.addButton(b.button));
    box.setDefaultButton(shown[defaultIndex]);
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == clicked) return buttons[i].code;
    }
    // Closed without a button (no escape button for the style): take the default.
    return buttons[defaultIndex].code;
}

// ---- input box ----

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                 bool* ok) {
    const BusyWaitPause noWait;
    if (g_current) {
        PromptRecord record;
        record.kind = PromptKind::InputBox;
        record.text = prompt;
        record.title = effectiveTitle(title);
        record.defaultText = defaultText;
        const auto a = PromptScriptAccess::take(std::move(record));
        // A scripted answer's code is ignored here: an answer that is not cancelled is accepted,
        // and its text returned.
        const bool accepted = a && !a->cancelled;
        if (ok) *ok = accepted;
        return accepted ? a->text : QString();
    }

    bool accepted = false;
    const QString text = QInputDialog::getText(promptParent(), effectiveTitle(title), prompt,
                                               QLineEdit::Normal, defaultText, &accepted);
    if (ok) *ok = accepted;
    // A cancelled dialog returns an empty text even when something was typed.
    return accepted ? text : QString();
}

// ---- file choosers ----

namespace {

std::optional<PromptAnswer> takeChooser(PromptKind kind, const QString& title, const QString& dir,
                                        const QString& filter) {
    PromptRecord record;
    record.kind = kind;
    // The chooser's title goes into both text and title, and the starting folder into defaultText.
    record.text = title;
    record.title = title;
    record.defaultText = dir;
    record.filter = filter;
    auto a = PromptScriptAccess::take(std::move(record));
    if (!a || a->cancelled) return std::nullopt;
    return a;
}

// An answer's text wins; otherwise the first of its files, or empty.
QString chosenPath(const PromptAnswer& a) { return a.text.isEmpty() ? a.files.value(0) : a.text; }

}  // namespace

// Quotes pair in order; an unpaired last quote leaves the rest unchanged. Where the text between a
// pair is at most kQuotedKeptTogether characters long, its spaces become no-break spaces.
QString KeepQuotedTogether(const QString& text) {
    QString out = text;
    qsizetype open = -1;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i) != QLatin1Char('"')) continue;
        if (open < 0) {
            open = i;
            continue;
        }
        // A short quoted value (a caption, a name) stays on one line; a long one may wrap.
        if (i - open - 1 <= kQuotedKeptTogether)
            for (qsizetype j = open + 1; j < i; ++j)
                if (out.at(j) == QLatin1Char(' ')) out[j] = QChar(0x00A0);
        open = -1;
    }
    // A line that is a path stays whole: no break at its blanks, nor after a "/".
    QStringList lines = out.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // Only lines starting with "/" count as paths; the check runs on the text after the quote
        // step.
        if (!line.startsWith(QLatin1Char('/'))) continue;
        QString kept;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            kept += c == QLatin1Char(' ') ? QChar(0x00A0) : c;
            // A word joiner after each "/" but a final one keeps the line from breaking there;
            // "/home/a b" becomes "/", joiner, "home/", joiner, "a", no-break space, "b".
            if (c == QLatin1Char('/') && i + 1 < line.size()) kept += QChar(0x2060);
        }
        line = kept;
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

// A file dialog of this program: the desktop's own where there is one, else Qt's with
// its file list in Russian.
QStringList runFileDialog(const QString& title, const QString& dir, const QString& filter,
                          QFileDialog::FileMode mode, QFileDialog::AcceptMode accept) {
    QFileDialog dialog(promptParent(), effectiveTitle(title), dir, filter);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (mode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Its question would name the file as typed, before the extension the save adds.
    if (accept == QFileDialog::AcceptSave)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    RussifyFileDialog(&dialog);
    KeepFileDialogPlaced(&dialog);
    // A rejected dialog gives an empty list, which the callers' value(0) turns into an empty path.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

}  // namespace

QString GetOpenFileName(const QString& title, const QString& dir, const QString& filter) {
    const BusyWaitPause noWait;
    if (g_current) {
        const auto a = takeChooser(PromptKind::OpenFile, title, dir, filter);
        return a ? chosenPath(*a) : QString();
    }
    return runFileDialog(title, dir, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen)
        .value(0);
}

QString GetOpenFileNameOfType(const QString& title, const QString& dir, const QStringList& types,
                              int* fileType) {
    const BusyWaitPause noWait;
    // fileType is 1-based into types; a null pointer or an index out of range proposes the first,
    // so with three types a 5 becomes 1.
    const int proposed = fileType && *fileType >= 1 && *fileType <= types.size() ? *fileType : 1;
    if (g_current) {
        PromptRecord record;
        record.kind = PromptKind::OpenFile;
        record.text = title;
        record.title = title;
        record.defaultText = dir;
        record.filter = types.join(QStringLiteral(";;"));
        record.fileType = proposed;
        auto a = PromptScriptAccess::take(std::move(record));
        if (!a || a->cancelled) return QString();
        // An answer without a positive fileType keeps the proposed one.
        if (fileType) *fileType = a->fileType > 0 ? a->fileType : proposed;
        return chosenPath(*a);
    }
    // Qt's own dialog matches the patterns without regard to case ("*.xls" finds
    // "LIST.XLS"); a desktop's native one may not.
    QFileDialog dialog(promptParent(), effectiveTitle(title), dir);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilters(types);
    // An empty list of types selects no filter, as value gives an empty string.
    dialog.selectNameFilter(types.value(proposed - 1));
    RussifyFileDialog(&dialog);
    KeepFileDialogPlaced(&dialog);
    if (dialog.exec() != QDialog::Accepted) return QString();
    const QString path = dialog.selectedFiles().value(0);
    // fileType changes only when a file was chosen; a filter not found in types leaves the
    // proposed index.
    if (fileType && !path.isEmpty()) {
        const int index = int(types.indexOf(dialog.selectedNameFilter()));
        *fileType = index >= 0 ? index + 1 : proposed;
    }
    return path;
}

QStringList GetOpenFileNames(const QString& title, const QString& dir, const QString& filter) {
    const BusyWaitPause noWait;
    if (g_current) {
        const auto a = takeChooser(PromptKind::OpenFiles, title, dir, filter);
        if (!a) return {};
        // A list of files wins over a single text answer; neither gives an empty list.
        if (!a->files.isEmpty()) return a->files;
        return a->text.isEmpty() ? QStringList() : QStringList{a->text};
    }
    return runFileDialog(title, dir, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

QString GetSaveFileName(const QString& title, const QString& dir, const QString& filter) {
    const BusyWaitPause noWait;
    if (g_current) {
        const auto a = takeChooser(PromptKind::SaveFile, title, dir, filter);
        return a ? chosenPath(*a) : QString();
    }
    return runFileDialog(title, dir, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave)
        .value(0);
}

bool ConfirmReplace(const QString& path, const QString& with) {
    // Existence is checked at the path SaveTargetOf gives, not only at path as typed; with nothing
    // there no question is asked.
    if (!QFileInfo::exists(SaveTargetOf(path))) return true;
    return MsgBox(QStringLiteral("Файл ") + path + QStringLiteral(" уже существует. Заменить его") +
                      with + QLatin1Char('?'),
                  vbYesNo | vbQuestion | vbDefaultButton2) == vbYes;
}

QString ChooseSaveTarget(const SaveTargetChoice& choice) {
    QString chosen;
    for (;;) {
        // choose gets the previous choice, empty the first time, so a chooser that reopens starts
        // from what the user typed.
        chosen = choice.choose(chosen);
        if (chosen.isEmpty()) return QString();
        // fileOf maps the typed name to the file written, such as adding an extension; without it
        // the name is used as is.
        const QString file = choice.fileOf ? choice.fileOf(chosen) : chosen;
        switch (choice.mayWrite ? choice.mayWrite(file) : SaveTargetVerdict::Write) {
            case SaveTargetVerdict::Refused:
                return QString();
            case SaveTargetVerdict::ChooseAgain:
                // ChooseAgain reopens the chooser; Refused ends the whole choice with an empty
                // result.
                continue;
            case SaveTargetVerdict::Write:
                break;
        }
        // Declining to replace an existing file reopens the chooser rather than ending.
        if (ConfirmReplace(file, choice.with)) return file;
    }
}

QString GetExistingDirectory(const QString& title, const QString& dir) {
    const BusyWaitPause noWait;
    if (g_current) {
        const auto a = takeChooser(PromptKind::Directory, title, dir, QString());
        return a ? chosenPath(*a) : QString();
    }
    return runFileDialog(title, dir, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen)
        .value(0);
}

// ---- modal dialogs ----

int RunModal(QDialog* dialog) {
    const BusyWaitPause noWait;
    if (!dialog) return QDialog::Rejected;
    // Without a script the dialog's own exec result is returned; a null dialog is Rejected either
    // way.
    if (!g_current) return dialog->exec();

    PromptRecord record;
    record.kind = PromptKind::Modal;
    record.text = dialog->windowTitle();
    record.title = dialog->windowTitle();
    record.dialogClass = QString::fromLatin1(dialog->metaObject()->className());
    record.dialogObjectName = dialog->objectName();
    const auto a = PromptScriptAccess::take(std::move(record));

    int code = QDialog::Rejected;
    // No answer, or a cancelled one, closes the dialog as Rejected.
    if (a && !a->cancelled) code = a->code;

    // A dialog with WA_DeleteOnClose may go away while it is driven or closed, so its
    // result is also caught as it finishes.
    QPointer<QDialog> guard(dialog);
    std::optional<int> finished;
    const QMetaObject::Connection connection =
        QObject::connect(dialog, &QDialog::finished, [&finished](int r) { finished = r; });
    // While the dialog lives its own result() counts, since drive may have closed it with another
    // code; once it is deleted the finished signal's value is used, or else the scripted code.
    auto result = [&]() -> int {
        if (guard) {
            QObject::disconnect(connection);
            return dialog->result();
        }
        return finished.value_or(code);
    };

    dialog->setModal(true);
    dialog->show();
    // Events run once so the shown dialog finishes setting itself up before it is driven; it may
    // already have deleted itself.
    QCoreApplication::processEvents();
    if (!guard) return result();

    if (a && a->drive) {
        a->drive(dialog);
        // A drive that closed the dialog, or whose close deleted it, decides the result; done is
        // not called again.
        if (!guard || !dialog->isVisible()) return result();
    }
    // Still open after driving: done closes it with the scripted code.
    dialog->done(code);
    return result();
}
