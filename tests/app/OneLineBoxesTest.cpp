// Every one-line box the program's windows build takes pasted lines as one line: each
// window of the program that builds such boxes is opened, and every line edit it holds
// (the boxes, the edit parts of its lists, its date boxes; not the digits of a spin box)
// is pasted into, by Ctrl+V and by the context menu, with each kind of line break and a
// tab, and Ctrl+Z takes each paste back. A new box of any of these windows, a new field of a card,
// a new directory kind joins the table without a line of test.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WindowVisits.h"
#include "app/ExternalPrograms.h"
#include "app/frmLogin.h"
#include "app/frmLogin2.h"
#include "app/frmLoginMulti.h"
#include "app/frmMain.h"
#include "app/frmOption.h"
#include "attendance/PosJournal.h"
#include "attendance/frmHPos.h"
#include "attendance/frmHPosStud.h"
#include "db/DirectoryKind.h"
#include "db/ListCodes.h"
#include "db/ListFill.h"
#include "db/SharedState.h"
#include "directories/DirectoryKinds.h"
#include "directories/DirectoryWindows.h"
#include "directories/frmSPRAV.h"
#include "grades/UspJournal.h"
#include "grades/frmHUsp.h"
#include "platform/Controls.h"
#include "platform/Database.h"
#include "platform/DesktopOpen.h"
#include "platform/Prompt.h"
#include "record_editor/CardFields.h"
#include "record_editor/RecordCard.h"
#include "record_editor/frmSD1.h"
#include "reports/LView.h"
#include "reports/ReportWindows.h"
#include "reports/frmHPrint.h"
#include "services/frmTPmail.h"
#include "support/DbFixture.h"
#include "support/FakeShell.h"
#include "support/PasteWays.h"
#include "support/TestSupport.h"

namespace {

// A window of the program that builds one-line boxes: `visit` opens it, hands it to the
// check while it is shown, and closes it.
struct BoxWindow {
    std::string name;
    std::function<void(const Check&)> visit;
    bool realPrompts = false;  // shown as the program shows it, with no scripted prompts
};

void PrintTo(const BoxWindow& w, std::ostream* os) { *os << w.name; }

qint64 FirstKey(const char* sql) { return gDatabase->scalar(QString::fromUtf8(sql)).toLongLong(); }

// Presses each button of the window, every window a press shows checked as well.
void PressEachButton(QWidget* window);

std::vector<BoxWindow> BoxWindows() {
    std::vector<BoxWindow> windows = {
        {"Options", [](const Check& c) { Own(new frmOption, c); }},
        {"DayCard",
         [](const Check& c) {
             auto* d = new frmHPosStud;
             d->StudId = FirstKey("SELECT min(ID) FROM SPSTUD");
             d->PosDate = QDate(2022, 9, 5);
             // The card's period comes up from its own button.
             Own(d, [&c](QWidget* w) {
                 c(w);
                 PressEachButton(w);
             });
         }},
        {"SignIn", [](const Check& c) { Own(new frmLoginMulti, c); }},
        {"Password", [](const Check& c) { Own(new frmLogin(PasswordMode::Set), c); }},
        {"PasswordConfirmation",
         [](const Check& c) {
             frmLogin owner(PasswordMode::Set);
             Own(new frmLogin2(&owner), c);
         }},
        {"SupportLetter", [](const Check& c) { Own(new frmTPmail, c); }},
        {"AttendanceJournal", [](const Check& c) { Child(ShowPosJournal(), c); }},
        {"GradesJournal", [](const Check& c) { Child(ShowUspJournal(), c); }},
        {"Rating", [](const Check& c) { Child(ShowRatingWindow(), c); }},
        {"Documents", DocumentsDialog},
        {"InputBox",
         [](const Check& c) {
             bool seen = false;
             std::function<void()> whenShown = [&] {
                 QWidget* w = QApplication::activeModalWidget();
                 if (!w) {
                     QTimer::singleShot(0, whenShown);
                     return;
                 }
                 seen = true;
                 c(w);
                 qobject_cast<QDialog*>(w)->reject();
             };
             QTimer::singleShot(0, whenShown);
             InputBox(QStringLiteral("Фамилия:"));
             EXPECT_TRUE(seen);
         },
         true},
    };
    for (const DirectoryKindDef& d : DirectoryKindDefs()) {
        const DirectoryKind kind = d.kind;
        const std::string table = d.table;
        if (HasDirectoryWindow(kind))
            windows.push_back({"Directory_" + table, [kind](const Check& c) {
                                   gSprKind = kind;
                                   Child(LoadNewSpr(kind), c);
                               }});
        // The card of a stored row, a new one where the table holds none.
        if (FindCardKind(kind))
            windows.push_back({"Card_" + table, [kind](const Check& c) { FirstRowCard(kind, c); }});
    }
    return windows;
}

// The window's one-line boxes: every line edit but the digits of a spin box or of a date
// editor, which keep their own rule.
QList<QLineEdit*> BoxesOf(QWidget* window) {
    QList<QLineEdit*> boxes;
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        bool digits = false;
        for (QWidget* w = box->parentWidget(); w && w != window; w = w->parentWidget())
            digits = digits || qobject_cast<QAbstractSpinBox*>(w);
        if (!digits) boxes << box;
    }
    return boxes;
}

std::string BoxName(QLineEdit* box) {
    if (auto* list = qobject_cast<QComboBox*>(box->parentWidget()))
        return list->objectName().toStdString() + " (its edit part)";
    return box->objectName().isEmpty() ? box->metaObject()->className()
                                       : box->objectName().toStdString();
}

// A box as the user reaches it: the page or frame that holds it shown, the box and what
// holds it enabled and open to typing; as it was again afterwards.
class Reached {
public:
    Reached(QLineEdit* box, QWidget* window) : box_(box), readOnly_(box->isReadOnly()) {
        for (QWidget* w = box; w && w != window; w = w->parentWidget()) {
            if (w->isHidden()) shown_ << w;
            if (w->testAttribute(Qt::WA_ForceDisabled)) enabled_ << w;
        }
        for (qsizetype i = shown_.size() - 1; i >= 0; --i) shown_.at(i)->show();
        for (const QPointer<QWidget>& w : std::as_const(enabled_)) w->setEnabled(true);
        box->setReadOnly(false);
    }
    ~Reached() {
        if (box_) box_->setReadOnly(readOnly_);
        for (const QPointer<QWidget>& w : std::as_const(enabled_))
            if (w) w->setEnabled(false);
        for (const QPointer<QWidget>& w : std::as_const(shown_))
            if (w) w->hide();
    }
    Reached(const Reached&) = delete;
    Reached& operator=(const Reached&) = delete;

private:
    QPointer<QLineEdit> box_;
    bool readOnly_;
    QList<QPointer<QWidget>> shown_, enabled_;
};

// The breaks a pasted text may carry: a word processor's manual line break, the line and
// paragraph separators, U+0085, a row of spreadsheet cells, a carriage return with its
// line feed.
const std::pair<const char*, QString> kBreaks[] = {
    {"a vertical tab", QStringLiteral("\v")},
    {"a line separator", QStringLiteral("\u2028")},
    {"a paragraph separator", QStringLiteral("\u2029")},
    {"U+0085", QStringLiteral("\u0085")},
    {"a tab", QStringLiteral("\t")},
    {"a carriage return and a line feed", QStringLiteral("\r\n")},
};

// What a box of the field's size keeps of a text.
QString Kept(const QString& text, int size) { return size > 0 ? text.left(size) : text; }

void ExpectOneLine(QLineEdit* box, QWidget* window) {
    const Reached reached(box, window);
    const QString held = box->text();
    QClipboard* clipboard = QGuiApplication::clipboard();
    const int size = FieldSize(box);
    // A box whose window takes only what its own rule allows (the digits of a number of
    // hours) refuses a line of words, and keeps what it is left with whatever comes in.
    const QString line = QStringLiteral("Строка1 Строка2");
    clipboard->setText(line);
    PasteWith(box, PasteBy::CtrlV);
    const bool takes = box->text() == Kept(line, size);
    // A password box leaves the break out: the user never typed a blank there.
    const bool password = box->echoMode() != QLineEdit::Normal;
    const QString joined = password ? QStringLiteral("Строка1Строка2") : line;
    const QString kept = takes ? Kept(joined, size) : box->text();
    // A box that offers no menu (the page number of the print preview) is pasted into
    // by its keys alone.
    QList<PasteBy> ways = {PasteBy::CtrlV};
    if (box->contextMenuPolicy() != Qt::NoContextMenu) ways << PasteBy::ContextMenu;
    for (const PasteBy way : ways) {
        for (const auto& [name, lineBreak] : kBreaks) {
            SCOPED_TRACE(std::string(PasteByName(way)) + ", " + name);
            const QString pasted =
                QStringLiteral("Строка1") + lineBreak + QStringLiteral("Строка2");
            // From the box's own text each time, for Ctrl+Z to come back to.
            box->setText(held);
            const QString before = box->text();
            clipboard->setText(pasted);
            PasteWith(box, way);
            EXPECT_EQ(box->text(), kept);
            EXPECT_EQ(clipboard->text(), pasted);
            // One Ctrl+Z takes the paste back, as it takes back a plain one.
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(box->text(), before) << "Ctrl+Z";
        }
    }
    // A long paste: its break is joined before the field's size cuts it, so the box keeps
    // as many characters as its field holds (100,000 characters with a break at 100 into
    // a field of 255).
    const qsizetype at = size > 0 ? std::min(100, size / 2) : 100;
    const qsizetype length = size >= 255 ? 100'000 : (size > 0 ? size : 900) + 100;
    const QString pasted =
        QString(at, QChar(u'а')) + QStringLiteral("\r\n") + QString(length - at - 2, QChar(u'б'));
    if (takes) {
        clipboard->setText(pasted);
        PasteWith(box, PasteBy::CtrlV);
        EXPECT_EQ(box->text(),
                  Kept(QString(pasted).replace(QStringLiteral("\r\n"),
                                               password ? QString() : QStringLiteral(" ")),
                       size))
            << "a paste of " << length;
        EXPECT_EQ(clipboard->text(), pasted);
    }
    // As it was, before the focus moves on (a date box keeps it while it holds no date).
    box->setText(held);
}

// A date or number box with the text of another value it may take (the next day, the
// next number), or none where it holds no such value.
QString OtherValueText(QAbstractSpinBox* spin) {
    if (auto* dates = qobject_cast<QDateTimeEdit*>(spin)) {
        QDateTime other = dates->dateTime().addDays(1);
        if (other > dates->maximumDateTime()) other = dates->dateTime().addDays(-1);
        return other < dates->minimumDateTime() ? QString()
                                                : other.toString(dates->displayFormat());
    }
    if (auto* numbers = qobject_cast<QSpinBox*>(spin)) {
        const int other =
            numbers->value() < numbers->maximum() ? numbers->value() + 1 : numbers->value() - 1;
        if (other < numbers->minimum()) return QString();
        return numbers->prefix() + QString::number(other) + numbers->suffix();
    }
    return QString();
}

// A date or number box keeps its own rule for what it takes: a value pasted with a break
// at its end, one inside it or a tab is taken whole or refused, and never read as a third
// value, nor with the break; the focus moved on, it reads one of the two; Ctrl+Z takes it
// back as it takes back a plain paste.
void ExpectValueBox(QAbstractSpinBox* spin, QWidget* window) {
    QLineEdit* box = spin->findChild<QLineEdit*>();
    const QString other = OtherValueText(spin);
    if (!box || other.isEmpty() || spin->isReadOnly()) return;
    const Reached reached(box, window);
    const QString held = spin->text();
    const auto dates = qobject_cast<QDateTimeEdit*>(spin);
    const auto numbers = qobject_cast<QSpinBox*>(spin);
    const QDateTime heldDate = dates ? dates->dateTime() : QDateTime();
    const int heldNumber = numbers ? numbers->value() : 0;
    const auto restore = [&] {
        if (dates) dates->setDateTime(heldDate);
        if (numbers) numbers->setValue(heldNumber);
    };
    // What Ctrl+Z leaves after a plain paste of the value: the paste with a break leaves
    // the same (a number box, rewriting its text as it reads it, keeps the value).
    QGuiApplication::clipboard()->setText(other);
    PasteWith(box, PasteBy::CtrlV);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    const QString undone = spin->text();
    restore();
    const qsizetype middle = other.size() / 2;
    const std::pair<const char*, QString> pastes[] = {
        {"a break at the end", other + QStringLiteral("\r\n")},
        {"a break inside", other.left(middle) + QStringLiteral("\r\n") + other.mid(middle)},
        {"a tab at the end", other + QStringLiteral("\t")},
    };
    for (const auto& [name, pasted] : pastes) {
        SCOPED_TRACE(name);
        QGuiApplication::clipboard()->setText(pasted);
        PasteWith(box, PasteBy::CtrlV);
        EXPECT_FALSE(spin->text().contains(u'\n') || spin->text().contains(u'\t'));
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(spin->text() == held || spin->text() == undone)
            << "Ctrl+Z: " << spin->text().toStdString();
        restore();
        PasteWith(box, PasteBy::CtrlV);
        QTest::keyClick(spin, Qt::Key_Tab);
        EXPECT_TRUE(spin->text() == held || spin->text() == other)
            << "read as " << spin->text().toStdString();
        restore();
    }
}

// A list's entry pasted by its name with the line break a spreadsheet's cell carries, and
// with a tab before it, is the entry the list then holds (the code a card stores, the rows
// a filter shows follow it), as it is when the name alone is pasted.
void ExpectListFindsPastedEntry(QComboBox* list, QWidget* window) {
    QLineEdit* box = list->lineEdit();
    if (!box || box->isReadOnly() || list->count() < 2) return;
    int entry = -1;
    for (int i = list->count() - 1; i >= 0 && entry < 0; --i) {
        const QString name = list->itemText(i);
        if (i != list->currentIndex() && !name.trimmed().isEmpty() && name == name.trimmed() &&
            list->findText(name, Qt::MatchFixedString) == i)
            entry = i;
    }
    if (entry < 0) return;
    const Reached reached(box, window);
    const int held = list->currentIndex();
    const QString name = list->itemText(entry);
    // Where the name pasted alone lands (a list of the program's finds its entry as the
    // name is typed; a zoom box of Qt's own only once Enter is pressed).
    QGuiApplication::clipboard()->setText(name);
    PasteWith(box, PasteBy::CtrlV);
    const int found = list->currentIndex();
    EXPECT_EQ(list->currentText(), name);
    list->setCurrentIndex(held);
    ProcessEvents();
    for (const QString& pasted : {name + QStringLiteral("\r\n"), QStringLiteral("\t") + name}) {
        SCOPED_TRACE("«" + pasted.toStdString() + "»");
        QGuiApplication::clipboard()->setText(pasted);
        PasteWith(box, PasteBy::CtrlV);
        EXPECT_EQ(list->currentText(), name);
        EXPECT_EQ(list->currentIndex(), found);
        list->setCurrentIndex(held);
        ProcessEvents();
    }
}

void ExpectBoxesKeepOneLine(QWidget* window) {
    for (QLineEdit* box : BoxesOf(window)) {
        SCOPED_TRACE(BoxName(box));
        ExpectOneLine(box, window);
    }
    for (QComboBox* list : window->findChildren<QComboBox*>()) {
        SCOPED_TRACE(list->objectName().toStdString() + " (a list)");
        ExpectListFindsPastedEntry(list, window);
    }
    for (QAbstractSpinBox* spin : window->findChildren<QAbstractSpinBox*>()) {
        SCOPED_TRACE(spin->objectName().toStdString() + " (a date or number box)");
        ExpectValueBox(spin, window);
    }
}

void ExpectEveryBoxKeepsOneLine(QWidget* window) {
    ASSERT_TRUE(window);
    ASSERT_FALSE(BoxesOf(window).isEmpty()) << "the window builds no one-line box";
    ExpectBoxesKeepOneLine(window);
}

class OneLineBoxes : public SampleShellTest, public testing::WithParamInterface<BoxWindow> {};

}  // namespace

TEST_P(OneLineBoxes, EveryBoxTakesPastedLinesAsOneLineAndKeepsTheClipboard) {
    std::optional<PromptScript> script;
    if (!GetParam().realPrompts) script.emplace();
    GetParam().visit(ExpectEveryBoxKeepsOneLine);
}

INSTANTIATE_TEST_SUITE_P(Windows, OneLineBoxes, testing::ValuesIn(BoxWindows()),
                         [](const testing::TestParamInfo<BoxWindow>& info) {
                             return info.param.name;
                         });

namespace {

// Every window the program shows while it is watched, handed to the check once as it is
// shown: a dialog (from the event loop it is shown in, before it closes), a window of its
// own, the window a child of the main window's area holds. Menus, lists' drop-downs and
// tips are no windows of the program.
class OpenedWindows : public QObject {
public:
    OpenedWindows(QWidget* main, Check check) : main_(main), check_(std::move(check)) {
        qApp->installEventFilter(this);
    }
    ~OpenedWindows() override { qApp->removeEventFilter(this); }
    OpenedWindows(const OpenedWindows&) = delete;
    OpenedWindows& operator=(const OpenedWindows&) = delete;

    // Where the windows came from, for the trace of a failure.
    std::string command;
    // "class (command)" of every window handed to the check, and of those with boxes.
    QStringList seen, withBoxes;
    // The windows of their own still shown, to be closed after the command.
    QList<QPointer<QWidget>> open;
    // With no scripted prompts, what ends a dialog the program shows as the desktop shows
    // it, once it is checked.
    std::function<void(QDialog*)> endDialog;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Show || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        QWidget* window = nullptr;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            window = sub->widget();
        else if (w->isWindow() && w != main_ &&
                 (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            window = w;
        if (!window) return false;
        for (const QPointer<QWidget>& known : std::as_const(known_))
            if (known == window) return false;
        known_ << window;
        QPointer<QWidget> shown(window);
        QMetaObject::invokeMethod(
            this,
            [this, shown] {
                if (!shown || !shown->isVisible()) return;
                const QString name = QString::fromLatin1(shown->metaObject()->className()) +
                                     QStringLiteral(" (") + QString::fromStdString(command) +
                                     QLatin1Char(')');
                seen << name;
                if (!BoxesOf(shown).isEmpty()) withBoxes << name;
                if (shown->isWindow() && !shown->isModal()) open << shown;
                {
                    SCOPED_TRACE(name.toStdString());
                    check_(shown);
                }
                auto* dialog = qobject_cast<QDialog*>(shown.data());
                if (dialog && dialog->isModal() && endDialog) endDialog(dialog);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QWidget* main_;
    Check check_;
    QList<QPointer<QWidget>> known_;
};

// The commands of the main window's menus, each as its name (the list of open windows
// aside), those its menus hide included.
void MenuCommands(QMenu* menu, QStringList* out) {
    for (QAction* a : menu->actions()) {
        if (a->menu())
            MenuCommands(a->menu(), out);
        else if (!a->isSeparator() && !a->objectName().isEmpty() &&
                 a->objectName() != QLatin1String("mnuWindowList"))
            *out << a->objectName();
    }
}

// The program's main window on a copy of the sample database, as the start-up shows it;
// the prompts answered by a script, until the test takes it away.
class OneLineBoxesWalk : public testing::Test {
protected:
    void SetUp() override {
        ResetSharedState();
        gAssistantPage = TestFile(QStringLiteral("Помощник/index.htm"));
        gAskWorkDate = false;
        database_ = OpenSampleDatabase();
        gDbReady = true;
        script_.emplace();
        window_ = std::make_unique<frmMain>();
        window_->showPlaced();
        SetProgramStarter([](const QString&, const QStringList&, StartError*) { return true; });
        SetDesktopOpener([](const QUrl&) { return true; });
    }
    void TearDown() override {
        if (window_) window_->close();
        window_.reset();
        ProcessEvents();
        ResetSharedState();
        SetProgramStarter(nullptr);
        SetDesktopOpener(nullptr);
    }

    QString database_;
    std::optional<PromptScript> script_;
    std::unique_ptr<frmMain> window_;
};

bool AsksForAFile(const PromptRecord& r) {
    return r.kind == PromptKind::OpenFile || r.kind == PromptKind::OpenFiles ||
           r.kind == PromptKind::SaveFile || r.kind == PromptKind::Directory;
}

// What the user can press in a window: the buttons of its toolbars and its own buttons
// (not those that only drop down a menu, nor switches, whose state the walk leaves alone).
QList<QPointer<QObject>> PressablesOf(QWidget* window) {
    QList<QPointer<QObject>> out;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && !a->menu() && !a->isCheckable()) out << a;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (!b->menu() && !b->isCheckable()) out << b;
    return out;
}

QString PressableName(QObject* o) {
    QString text;
    if (auto* a = qobject_cast<QAction*>(o)) text = a->text();
    if (auto* b = qobject_cast<QPushButton*>(o)) text = b->text();
    return o->objectName() + QStringLiteral(" «") + text + QStringLiteral("»");
}

// Presses it as the user can: only while it is shown and enabled.
void Press(QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        if (a->isEnabled() && a->isVisible()) a->trigger();
    } else if (auto* b = qobject_cast<QPushButton*>(o)) {
        if (b->isEnabled() && b->isVisibleTo(b->window())) b->click();
    }
}

void PressEachButton(QWidget* window) {
    OpenedWindows windows(window, ExpectBoxesKeepOneLine);
    for (const QPointer<QObject>& pressable : PressablesOf(window)) {
        if (!pressable) continue;
        windows.command = PressableName(pressable).toStdString();
        Press(pressable);
        ProcessEvents();
    }
    std::cout << "windows: " << windows.seen.join(QStringLiteral("; ")).toStdString() << "\n";
    EXPECT_FALSE(windows.seen.isEmpty()) << "no button opens a window";
}

}  // namespace

// Not a list of windows: the main window's commands are run one by one, then each
// button of each window a command opened, the prompts answered as the user who presses
// Escape or the default button, and every window the program shows on the way has each
// of its one-line boxes pasted into. The commands that end the program or go out to
// the maker's service are the only ones left out; programs and pages of the desktop are
// not started.
TEST_F(OneLineBoxesWalk, EveryBoxOfEveryWindowTheProgramOpensTakesPastedLinesAsOneLine) {
    OpenedWindows windows(window_.get(), ExpectBoxesKeepOneLine);
    // A command, then each button of each window it opened; what it left open closed.
    auto run = [&](const QString& name) {
        windows.command = name.toStdString();
        window_->runCommand(name);
        ProcessEvents();
        QList<QPointer<QWidget>> opened = windows.open;
        for (QMdiSubWindow* sub : window_->mdiArea()->subWindowList()) opened << sub->widget();
        for (const QPointer<QWidget>& w : std::as_const(opened)) {
            if (!w) continue;
            for (const QPointer<QObject>& pressable : PressablesOf(w)) {
                if (!w || !pressable) break;
                windows.command =
                    (name + QStringLiteral(" > ") + PressableName(pressable)).toStdString();
                Press(pressable);
                ProcessEvents();
            }
        }
        for (const QPointer<QWidget>& w : std::as_const(windows.open))
            if (w && w->window() != window_.get()) w->close();
        windows.open.clear();
        window_->mdiArea()->closeAllSubWindows();
        ProcessEvents();
    };
    QStringList commands;
    for (QAction* top : window_->menuBar()->actions())
        if (top->menu()) MenuCommands(top->menu(), &commands);
    QStringList asksForFiles;
    for (const QString& name : std::as_const(commands)) {
        if (name == QLatin1String("mnuexit") || name == QLatin1String("mnuObnovlenie")) continue;
        const qsizetype before = script_->records().size();
        run(name);
        for (qsizetype i = before; i < script_->records().size(); ++i)
            if (AsksForAFile(script_->records().at(i))) {
                asksForFiles << name;
                break;
            }
    }
    // The commands that ask for a file, again with the desktop's own dialogs and
    // messages: each dialog checked, then left by Escape; a dialog that opens a file of
    // the kind the program keeps its data in, shown with that kind chosen, is answered
    // with a copy of the database of its own (the lessons import then opens its window).
    script_.reset();
    int copies = 0;
    windows.endDialog = [&](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (files && files->acceptMode() == QFileDialog::AcceptOpen &&
            files->fileMode() == QFileDialog::ExistingFile &&
            files->selectedNameFilter().contains(QStringLiteral("*.mdb"))) {
            const QString copy = TestFile(QStringLiteral("Копия%1.mdb").arg(++copies));
            ASSERT_TRUE(QFile::copy(database_, copy));
            files->selectFile(copy);
            dialog->accept();  // the file dialog's own Open
            return;
        }
        dialog->reject();
    };
    EXPECT_FALSE(asksForFiles.isEmpty());
    for (const QString& name : std::as_const(asksForFiles)) run(name);

    // What the walk reached, for the reader of the log.
    std::cout << "windows: " << windows.seen.join(QStringLiteral("; ")).toStdString() << "\n"
              << "with boxes: " << windows.withBoxes.join(QStringLiteral("; ")).toStdString()
              << "\n";
    EXPECT_FALSE(windows.withBoxes.isEmpty());
}
