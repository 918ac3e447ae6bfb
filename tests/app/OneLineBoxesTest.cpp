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
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/frmLogin.h"
#include "app/frmLogin2.h"
#include "app/frmLoginMulti.h"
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

using Check = std::function<void(QWidget*)>;

// A window of the program that builds one-line boxes: `visit` opens it, hands it to the
// check while it is shown, and closes it.
struct BoxWindow {
    std::string name;
    std::function<void(const Check&)> visit;
    bool realPrompts = false;  // shown as the program shows it, with no scripted prompts
};

void PrintTo(const BoxWindow& w, std::ostream* os) { *os << w.name; }

QWidget* Shown(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w->window());
    ProcessEvents();
    return w;
}

// A window the test makes and deletes.
void Own(QWidget* w, const Check& check) {
    QPointer<QWidget> window = Shown(w);
    check(window);
    delete window.data();
    ProcessEvents();
}

// A child window of the main window's area, closed with its frame.
void Child(QWidget* w, const Check& check) {
    ASSERT_TRUE(w);
    QPointer<QWidget> window = Shown(w);
    check(window);
    if (!window) return;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        delete frame;
    else
        delete window.data();
    ProcessEvents();
}

qint64 FirstKey(const char* sql) { return gDatabase->scalar(QString::fromUtf8(sql)).toLongLong(); }

// What the directory window a card is opened from hands it: the teaching load's window
// its first teacher, as the window opens with it.
std::optional<CardFilter> WindowFilter(DirectoryKind kind) {
    if (kind != kKindNagr) return std::nullopt;
    QComboBox teachers;
    FillList(&teachers, kListTeachers);
    CardFilter filter;
    filter.filterKind = 0;
    filter.position = teachers.count() > 0 ? 0 : -1;
    if (filter.position == 0) filter.key = teachers.itemData(0, Qt::UserRole);
    filter.text = teachers.itemText(0);
    return filter;
}

std::vector<BoxWindow> BoxWindows() {
    std::vector<BoxWindow> windows = {
        {"Options", [](const Check& c) { Own(new frmOption, c); }},
        {"DayCard",
         [](const Check& c) {
             auto* d = new frmHPosStud;
             d->StudId = FirstKey("SELECT min(ID) FROM SPSTUD");
             d->PosDate = QDate(2022, 9, 5);
             Own(d, c);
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
        {"Documents",
         [](const Check& c) {
             OpenDocumentsDialog();
             QPointer<QWidget> w = FindDocumentsDialog();
             ASSERT_TRUE(w);
             Shown(w);
             c(w);
             delete w.data();
             ProcessEvents();
         }},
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
            windows.push_back(
                {"Card_" + table, [kind](const Check& c) {
                     const qint64 row =
                         gDatabase
                             ->scalar(QStringLiteral("SELECT min(%1) FROM %2")
                                          .arg(DirectoryKeyField(kind), DirectoryTable(kind)))
                             .toLongLong();
                     auto* card = new frmSD1;
                     if (!card->load(CardRequest{kind, row, false, WindowFilter(kind)})) {
                         delete card;
                         FAIL() << "the card did not open";
                     }
                     Own(card, c);
                 }});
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
    for (const PasteBy way : {PasteBy::CtrlV, PasteBy::ContextMenu}) {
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

void ExpectEveryBoxKeepsOneLine(QWidget* window) {
    ASSERT_TRUE(window);
    const QList<QLineEdit*> boxes = BoxesOf(window);
    ASSERT_FALSE(boxes.isEmpty()) << "the window builds no one-line box";
    for (QLineEdit* box : boxes) {
        SCOPED_TRACE(BoxName(box));
        ExpectOneLine(box, window);
    }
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
