/*
 * The main window: an MDI area with menus, a toolbar and a two-panel status bar, and the registry
 * that ties their items to commands. Menus and toolbar buttons are built from MainMenuEntries and
 * ToolbarEntries and trigger by name through commands_, which wireCommands fills;
 * refreshAvailability enables an item only when a handler exists and, for database items, a
 * database is open. Load restores placement, bars and options at start, and DatabaseChanged redoes
 * the database part after a database opens or closes. Unload saves placement and bars, closes
 * every other window and drops the database before quitting. The constructor publishes the window
 * through g_mainWindow and SetShell, and the destructor withdraws both.
 */
#include "app/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <cmath>

#include "app/ArchiveLetter.h"
#include "app/Cascade.h"
#include "app/DatabaseCommands.h"
#include "app/ExternalPrograms.h"
#include "app/MainMenus.h"
#include "app/Placement.h"
#include "app/RemoteAccess.h"
#include "app/frmAbout.h"
#include "app/frmCalend.h"
#include "app/frmLogin.h"
#include "app/frmOption.h"
#include "attendance/PosJournal.h"
#include "db/DataAccess.h"
#include "db/Options.h"
#include "db/SharedState.h"
#include "directories/DirectoryKinds.h"
#include "directories/DirectoryWindows.h"
#include "grades/UspJournal.h"
#include "import/ImportWindows.h"
#include "platform/AppInfo.h"
#include "platform/ChildWindow.h"
#include "platform/Controls.h"
#include "platform/FileLocks.h"
#include "platform/Folders.h"
#include "platform/Help.h"
#include "platform/Numbers.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/TextFit.h"
#include "platform/Units.h"
#include "reports/JournalPrint.h"
#include "reports/ReportWindows.h"
#include "services/ProgramUpdate.h"
#include "services/ServiceWindows.h"
#include "services/UserManual.h"

namespace {

// Set by the constructor and cleared only by the destructor of the same window; TheMainWindow
// hands it out and returns null outside that span.
frmMain* g_mainWindow = nullptr;

const QString kSettings = QStringLiteral("Settings");

// Commands that need an open database, besides the menus that disappear without one.
const QSet<QString> kDbItems = {
    QStringLiteral("mnuFileSaveAs"), QStringLiteral("mnuFileSaveTo"),
    QStringLiteral("mnuFileClose"),  QStringLiteral("mnuToolsAcc"),
    QStringLiteral("mnuToolsArh"),   QStringLiteral("mnuToolsMail"),
    QStringLiteral("mnuToolsCheck"),
};
// These menus are hidden, not just disabled, while no database is open.
const QStringList kDbMenus = {
    QStringLiteral("mnuview"),      QStringLiteral("mnudeistvie"), QStringLiteral("mnuoperzii"),
    QStringLiteral("mnusprav"),     QStringLiteral("mnuotchet"),   QStringLiteral("mnuwindow"),
    QStringLiteral("mnuNastroiki"), QStringLiteral("mnuprint"),    QStringLiteral("mnuFileBar3"),
    QStringLiteral("mnuSRazd2"),
};
// Toolbar buttons usable without a database.
const QSet<QString> kNoDbTools = {QStringLiteral("keyNew"), QStringLiteral("Open")};

// A bar's visibility as kept: "True"/"False", or a number (0 is hidden). A text that
// is neither leaves the bar as it was designed: shown.
bool readBarSetting(const QString& key) {
    // The default "1" shows a bar whose key is missing. "0" hides it, "2" shows it, and a text
    // NumberFromText cannot read also shows it.
    const QString text = GetSetting(kSettings, key, QStringLiteral("1")).trimmed();
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
    const std::optional<double> v = NumberFromText(text);
    return v ? *v != 0 : true;
}

QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

std::optional<QString> storedKey(const QString& key) {
    const QString v = GetSetting(kSettings, key, QString());
    // The default is a null text, and a null result becomes nullopt, so PlaceMainWindow can treat
    // a missing key on its own terms.
    if (v.isNull()) return std::nullopt;
    return v;
}

TwipRect toTwips(const QRect& r) {
    // Edges are converted rather than sizes: right is left plus width and bottom is top plus
    // height, each rounded separately. A left of 10 px and width of 100 px give the twips of 10 px
    // and of 110 px.
    return TwipRect{std::llround(PixelsToTwips(r.left())), std::llround(PixelsToTwips(r.top())),
                    std::llround(PixelsToTwips(r.left() + r.width())),
                    std::llround(PixelsToTwips(r.top() + r.height()))};
}

// The work areas of all screens, the primary one first.
QList<TwipRect> screenWorkAreas() {
    QList<TwipRect> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen goes first, so PlaceMainWindow sees it first; without a primary screen
    // only the others are listed.
    if (primary) areas << toTwips(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary) areas << toTwips(screen->availableGeometry());
    return areas;
}

// Rounded to whole twips, as text for the settings.
QString twipText(int pixels) { return QString::number(std::lround(PixelsToTwips(pixels))); }

// Writes the icon into the file at path as every save writes: beside it, then renamed
// into place whole. Something other than a file (or a link to one) under the name (a
// folder, a FIFO, a device) stays as it is, and no icon is written: the file is the
// program's own convenience, so nothing is said either.
void writeIconFile(const QPixmap& icon, const QString& path) {
    TemporaryFile part(path);
    if (part.create() && icon.save(part.path(), "PNG")) part.renameTo(path);
}

}  // namespace

frmMain* TheMainWindow() { return g_mainWindow; }

// Menus and the toolbar must exist before wireCommands, because each setCommand reruns
// refreshAvailability over actions_ and tools_. The shell and manual opener are published before
// Load, which can already open the options dialog.
frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(ProgramIcon());
    setWindowTitle(kProgramTitle);

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdi_);

    buildMenus();
    buildToolbar();
    buildStatusBar();

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // Timer1 of the archive letter lives with it.
    letter_ = new ArchiveLetter(this);

    wireCommands();

    g_mainWindow = this;
    SetShell(this);
    InstallSiteAccountEditor();
    SetUserManualOpener([] { OpenUserManual(); });
    Load();
}

frmMain::~frmMain() {
    // The shell is cleared only when it still points here, so another window that replaced it
    // stays registered.
    if (TheShell() == this) {
        SetShell(nullptr);
        SetUserManualOpener(nullptr);
    }
    if (g_mainWindow == this) g_mainWindow = nullptr;
}

// ---- building ----

void frmMain::buildMenus() {
    for (const MainMenuEntry& e : MainMenuEntries()) {
        // Entries must list a menu before anything inside it, because parents are looked up in
        // menus_ as it fills. An item or separator with an unknown parent is skipped, while a
        // submenu with an unknown parent goes onto the menu bar.
        QMenu* parentMenu = e.parent.isEmpty() ? nullptr : menus_.value(e.parent);
        QAction* action = nullptr;
        switch (e.kind) {
            case MainMenuEntry::Menu: {
                QMenu* m =
                    parentMenu ? parentMenu->addMenu(e.caption) : menuBar()->addMenu(e.caption);
                m->setObjectName(e.name);
                menus_.insert(e.name, m);
                action = m->menuAction();
                break;
            }
            case MainMenuEntry::Separator:
                if (parentMenu) action = parentMenu->addSeparator();
                break;
            case MainMenuEntry::Item: {
                if (!parentMenu) break;
                action = parentMenu->addAction(e.caption);
                action->setCheckable(e.checkable);
                if (!e.shortcut.isEmpty()) action->setShortcut(QKeySequence(e.shortcut));
                const QString name = e.name;
                // The handler is looked up by name when triggered, so a command set or replaced
                // after the menus are built takes effect without rewiring.
                connect(action, &QAction::triggered, this, [this, name] {
                    if (const auto handler = commands_.value(name)) handler();
                });
                break;
            }
        }
        if (!action) continue;
        if (!e.name.isEmpty()) {
            action->setObjectName(e.name);
            actions_.insert(e.name, action);
        }
        if (e.hidden) action->setVisible(false);
    }

    // The grade popup: its items get their captions at Load.
    Men = new QMenu(this);
    // Men is a popup with no menu bar entry; its items are added and captioned in Load.
    Men->setObjectName(QStringLiteral("Men"));

    // The Window menu lists the open child windows below its own items.
    connect(menus_.value(QStringLiteral("mnuwindow")), &QMenu::aboutToShow, this,
            [this] { fillWindowList(); });
}

void frmMain::buildToolbar() {
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setWindowTitle(QStringLiteral("Панель инструментов"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    QList<ToolbarButton> buttons;
    for (const ToolbarEntry& e : ToolbarEntries()) {
        // An entry without a key stands for a separator.
        if (e.key.isEmpty()) {
            buttons.append({QString(), QString(), QString(), QIcon(), true});
            continue;
        }
        QIcon icon = QIcon::fromTheme(e.iconTheme);
        // The theme's icon is used when it has one, otherwise the style's standard icon.
        if (icon.isNull()) icon = style()->standardIcon(e.fallbackIcon);
        buttons.append({e.key, e.toolTip, e.toolTip, icon});
        // Buttons map to command names, so a button runs the same handler, and gets the same
        // availability, as the command it names.
        toolCommand_.insert(e.key, e.command);
    }
    const QList<QAction*> actions =
        AddToolbarButtons(Toolbar1, buttons, [this](const QString& key) {
            if (const auto handler = commands_.value(toolCommand_.value(key))) handler();
        });
    // tools_ is keyed by each action's object name, the key that refreshAvailability looks up in
    // toolCommand_ and kNoDbTools; separators are left out.
    for (QAction* action : actions)
        if (!action->isSeparator()) tools_.insert(action->objectName(), action);
}

void frmMain::buildStatusBar() {
    sbStatusBar = new QStatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    setStatusBar(sbStatusBar);

    // Panel 1 is the program's message line: a permanent label, so that no
    // temporary message can hide it.
    panel1_ = new QLabel(sbStatusBar);
    panel1_->setObjectName(QStringLiteral("sbPanel1"));
    panel1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // A long text (a path) ends in "…" and is whole in the tooltip: the window keeps
    // its width.
    ElideLabelText(panel1_);
    // A stretch of 1 lets panel 1 take whatever width panel 2 leaves.
    sbStatusBar->addPermanentWidget(panel1_, 1);

    panel2_ = new QLabel(sbStatusBar);
    panel2_->setObjectName(QStringLiteral("sbPanel2"));
    panel2_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel2_->setAlignment(Qt::AlignCenter);
    // Wide enough for a date in the form "00.00.0000" plus 24 px for frame and margins.
    panel2_->setMinimumWidth(
        panel2_->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + 24);
    panel2_->setCursor(Qt::PointingHandCursor);
    // The filter turns a left click on the date panel into the options dialog (eventFilter).
    panel2_->installEventFilter(this);
    sbStatusBar->addPermanentWidget(panel2_);
}

void frmMain::wireCommands() {
    // File.
    setCommand(QStringLiteral("mnuFileCr"), [] { CreateDatabaseCommand(); });
    setCommand(QStringLiteral("mnuFileOpen"), [] { OpenDatabaseCommand(); });
    setCommand(QStringLiteral("mnuFileOpenR"), [] { OpenDatabaseLocation(); });
    // Closes the current child window; with none open it does nothing.
    setCommand(QStringLiteral("mnuFileClose"), [this] {
        if (QMdiSubWindow* sub = mdi_->currentSubWindow()) sub->close();
    });
    setCommand(QStringLiteral("mnuFileSaveAs"), [] { SaveDatabaseAsCommand(); });
    setCommand(QStringLiteral("mnuFileSaveTo"), [] { CopyDatabaseToDiskCommand(); });
    setCommand(QStringLiteral("mnuFileOpenFrom"), [] { RestoreDatabaseFromDiskCommand(); });
    setCommand(QStringLiteral("mnuexit"), [this] { close(); });

    // View.
    setCommand(QStringLiteral("mnupanels"), [this] { mnupanels_Click(); });
    setCommand(QStringLiteral("mnustatusbar"), [this] { mnustatusbar_Click(); });

    // Directories: one window per kind.
    const QList<std::pair<const char*, DirectoryKind>> directories = {
        {"mnuprepod", kKindTeachers}, {"mnuPred", kKindSubjects}, {"mnuspez", kKindSpecialities},
        {"mnugrup", kKindGroups},     {"mnustud", kKindStudents}, {"mnunagr", kKindNagr},
        {"mnuSprUsers", kKindUsers},
    };
    for (const auto& [name, kind] : directories)
        setCommand(QString::fromLatin1(name), [kind = kind] { LoadNewSpr(kind); });

    // Journals.
    setCommand(QStringLiteral("mnuposechaemost"), [] { ShowPosJournal(); });
    setCommand(QStringLiteral("Pos"), [] { ShowPosJournal(); });
    setCommand(QStringLiteral("mnuinsert"), [] { PosJournalMark(); });
    setCommand(QStringLiteral("mnuins_uv"), [] { PosJournalSetExcused(true); });
    setCommand(QStringLiteral("mnuins_nuv"), [] { PosJournalSetExcused(false); });
    setCommand(QStringLiteral("mnudelet"), [] { PosJournalDeleteAbsence(); });
    // The lessons import.
    setCommand(QStringLiteral("mnuImpUr"), [] { ShowLessonsImport(); });

    // The grades journal, its Action menu item and its grade popup.
    setCommand(QStringLiteral("mnuuspevaemost"), [] { ShowUspJournal(); });
    setCommand(QStringLiteral("Usp"), [] { ShowUspJournal(); });
    setCommand(QStringLiteral("mnudel_oc"), [] { UspJournalDeleteGrade(); });
    // The grade popup opens at the mouse pointer.
    setCommand(QStringLiteral("Men"), [this] { Men->exec(QCursor::pos()); });

    // Service.
    setCommand(QStringLiteral("mnuToolsLock"), [this] { mnuToolsLock_Click(); });
    setCommand(QStringLiteral("mnuToolsCacl"), [] { StartCalculator(); });
    setCommand(QStringLiteral("mnuToolsDay"), [this] { mnuToolsDay_Click(); });
    setCommand(QStringLiteral("mnuToolsAcc"), [] { CompactDatabaseCommand(); });
    setCommand(QStringLiteral("mnuToolsArh"), [this] { АрхивироватьБазу(); });
    setCommand(QStringLiteral("mnuToolsCheck"), [] { CheckDatabaseCommand(); });
    setCommand(QStringLiteral("mnuToolsMail"), [this] { СоздатьПисьмо(); });
    setCommand(QStringLiteral("mnuNastroiki"), [this] { ShowOptions(); });

    // Reports.
    setCommand(QStringLiteral("mnuototd"), [] { OpenRatingWindow(); });
    // The documents dialog, with the item's document ticked.
    const QList<std::pair<const char*, DocumentBox>> documents = {
        {"mnuotpos", DocumentBox::Ch1},  {"mnuVedMess", DocumentBox::Ck1},
        {"mnuotusp", DocumentBox::Ch2},  {"mnuotchProgul", DocumentBox::Check1},
        {"mnuTab", DocumentBox::Ch6},    {"mnuotitog", DocumentBox::Ch3},
        {"mnuotsvod", DocumentBox::Ch4},
    };
    for (const auto& [name, box] : documents)
        setCommand(QString::fromLatin1(name), [box = box] { OpenDocumentsDialog(box); });
    setCommand(QStringLiteral("keyRep"), [] { OpenDocumentsDialog(); });
    // Printing: the documents dialog with no child window, otherwise the active child
    // window's print of its own.
    setPrintCommand(QString(), [](QWidget*) { OpenDocumentsDialog(); });
    setPrintCommand(QStringLiteral("frmHPos"),
                    [](QWidget* w) { PrintPosJournal(PosJournalPrintFilter(w)); });
    setPrintCommand(QStringLiteral("frmHUsp"),
                    [](QWidget* w) { PrintUspJournal(UspJournalPrintFilters(w)); });
    setPrintCommand(QStringLiteral("LView"), [](QWidget*) { OpenRatingPrintChoice(); });
    setPrintCommand(QStringLiteral("frmSPRAV"), [](QWidget* w) { PrintDirectoryWindow(w); });
    setCommand(QStringLiteral("mnuprint"), [this] { mnuprint_Click(); });
    // Activating another child window can change which print applies, so availability is
    // recomputed on each activation.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { refreshAvailability(); });

    // Window.
    setCommand(QStringLiteral("mnuKaskadom"), [this] { cascadeSubWindows(); });
    setCommand(QStringLiteral("mnugorizont"), [this] { tileSubWindows(true); });
    setCommand(QStringLiteral("mnuVertikal"), [this] { tileSubWindows(false); });

    setCommand(QStringLiteral("mnuObnovlenie"), [] { RunProgramUpdate(); });
    // Remote access.
    setCommand(QStringLiteral("mnuAnyDesk"), [] { mnuAnyDesk_Click(); });
    setCommand(QStringLiteral("mnuAA"), [this] { mnuAA_Click(this); });
    setCommand(QStringLiteral("mnuSpravUD"), [this] { mnuSpravUD_Click(this); });

    // Help.
    setCommand(QStringLiteral("mnuoproge"), [this] { mnuoproge_Click(); });
    setCommand(QStringLiteral("mnuHelpManual"), [] { OpenUserManual(); });
    setCommand(QStringLiteral("mnuBrowser"), [] { OpenAssistantPage(true); });
    setCommand(QStringLiteral("mnuTPemail"), [this] {
        // A new letter window each time.
        RunSupportLetter(this);
    });
}

void frmMain::setCommand(const QString& name, std::function<void()> handler) {
    // Every registration refreshes enabled states, so each item turns on as soon as its command is
    // set.
    commands_.insert(name, std::move(handler));
    refreshAvailability();
}

QAction* frmMain::commandAction(const QString& name) const {
    // A menu action wins over a toolbar button of the same name.
    if (QAction* a = actions_.value(name)) return a;
    return tools_.value(name);
}

QMenu* frmMain::menu(const QString& name) const { return menus_.value(name); }

void frmMain::setPrintCommand(const QString& windowClass, std::function<void(QWidget*)> handler) {
    printCommands_.insert(windowClass, std::move(handler));
    refreshAvailability();
}

QWidget* frmMain::activeChild() const {
    // activeSubWindow can be null while focus is outside the area, as in a menu or dialog; the
    // current window still names the last one. A hidden window, as a closed one waiting for
    // deletion, counts as none.
    QMdiSubWindow* sub = mdi_ ? mdi_->activeSubWindow() : nullptr;
    if (!sub) sub = mdi_ ? mdi_->currentSubWindow() : nullptr;
    return sub && !sub->isHidden() ? sub->widget() : nullptr;
}

// A child window without a print of its own has no print command; no child window
// is a case of its own (the empty class name).
bool frmMain::canPrint() const {
    const QWidget* child = activeChild();
    // For example, an active child of class frmHPos finds the attendance journal's print.
    return printCommands_.contains(child ? QString::fromLatin1(child->metaObject()->className())
                                         : QString());
}

void frmMain::mnuprint_Click() {
    QWidget* child = activeChild();
    const QString windowClass =
        child ? QString::fromLatin1(child->metaObject()->className()) : QString();
    // A class without a print command does nothing; the item is disabled then in any case.
    if (const auto handler = printCommands_.value(windowClass)) handler(child);
}

bool frmMain::commandAvailable(const QString& name) const {
    if (!commands_.contains(name)) return false;
    // Only mnuprint also depends on the active child window.
    return name != QLatin1String("mnuprint") || canPrint();
}

void frmMain::refreshAvailability() {
    for (const MainMenuEntry& e : MainMenuEntries()) {
        if (e.kind != MainMenuEntry::Item) continue;
        // Without a database, mnuFileOpen stays enabled when wired, while mnuFileSaveAs, listed in
        // kDbItems, is disabled.
        if (QAction* a = actions_.value(e.name))
            a->setEnabled(commandAvailable(e.name) && (dbEnabled_ || !kDbItems.contains(e.name)));
    }
    for (auto it = tools_.cbegin(); it != tools_.cend(); ++it) {
        const bool wired = commandAvailable(toolCommand_.value(it.key()));
        // Without a database only the buttons keyNew and Open can be enabled.
        it.value()->setEnabled(wired && (dbEnabled_ || kNoDbTools.contains(it.key())));
    }
}

void frmMain::EnableDbCommands(bool enable) {
    dbEnabled_ = enable;
    for (const QString& name : kDbMenus)
        if (QAction* a = actions_.value(name)) a->setVisible(enable);
    // The working-date panel only has a meaning with a database open.
    panel2_->setVisible(enable);
    refreshAvailability();
}

// ---- Load ----

void frmMain::Load() {
    // Pages and letters built by the program refer to the icon by this file name.
    // Only into a file: a link to nothing makes none.
    if (ProgramPlaceProblem(ProgramPlace::Icon).isEmpty())
        writeIconFile(windowIcon().pixmap(32, 32), ProgramPlacePath(ProgramPlace::Icon));

    // The grade popup's items, for grade codes 5, 4, 3, 2 and 1.
    const QStringList gradeNames = {QStringLiteral("5 (отлично)"), QStringLiteral("4 (хорошо)"),
                                    QStringLiteral("3 (удовлетворительно)"),
                                    QStringLiteral("2 (неудовлетворительно)"),
                                    QStringLiteral("Зачет")};
    // A second run of Load reuses the existing items and only adds missing ones; captions are set
    // every time. Item i calls men1_click(i), so item 0 enters grade 5 and item 4 ("Зачет") enters
    // code 1.
    for (int i = 0; i < gradeNames.size(); ++i) {
        if (i >= Men1.size()) {
            QAction* a = Men->addAction(QString());
            a->setObjectName(QStringLiteral("Men1(") + QString::number(i) + QLatin1Char(')'));
            connect(a, &QAction::triggered, this, [this, i] { men1_click(i); });
            Men1.append(a);
        }
        Men1[i]->setText(gradeNames[i]);
    }

    // Only position, size and the state to show with are set here; the window is shown later
    // through showPlaced.
    restorePlacement();

    actions_.value(QStringLiteral("mnupanels"))
        ->setChecked(readBarSetting(QStringLiteral("Tool0")));
    actions_.value(QStringLiteral("mnustatusbar"))
        ->setChecked(readBarSetting(QStringLiteral("StBar")));
    // Both bars follow the check marks just read, the same marks Unload saves.
    Toolbar1->setVisible(actions_.value(QStringLiteral("mnupanels"))->isChecked());
    sbStatusBar->setVisible(actions_.value(QStringLiteral("mnustatusbar"))->isChecked());

    const bool dbReady = gDbReady && gDatabase;
    if (dbReady) {
        // An empty settings table gets its row before the working date is read from it.
        settleWorkDate();
    } else {
        EnableDbCommands(false);
    }

    // The Action menu is hidden at start and after each database change; actionMenu() hands it
    // out.
    actions_.value(QStringLiteral("mnudeistvie"))->setVisible(false);

    for (const ProgramPlace folder : {ProgramPlace::Archive, ProgramPlace::Documents}) {
        const QString path = ProgramPlacePath(folder);
        // A missing folder is created; an existing path is left as it is, whatever it is.
        if (!QFileInfo::exists(path)) MakePrivateFolder(path);
    }

    // These two stay hidden with or without a database.
    actions_.value(QStringLiteral("mnuSprUsers"))->setVisible(false);
    actions_.value(QStringLiteral("mnuSprBar7"))->setVisible(false);

    loadOptions();
    selector_.setDate(gWorkDate);
    // This runs inside the constructor, before showPlaced shows the main window.
    if (gAskWorkDate) ShowOptions();

    // One minute.
    Timer2->setInterval(60000);
    Timer2->start();

    // The assistant opens once the window stands, so that it is placed in the area.
    if (QFileInfo::exists(gAssistantPage))
        QTimer::singleShot(0, this, [] { OpenAssistantPage(false); });

    updateCaption();

    if (dbReady) readStudyPeriod();

    setStatusText(QStringLiteral("Готово"));
}

void frmMain::restorePlacement() {
    StoredPlacement stored;
    stored.left = storedKey(QStringLiteral("MainLeft"));
    stored.top = storedKey(QStringLiteral("MainTop"));
    stored.width = storedKey(QStringLiteral("MainWidth"));
    stored.height = storedKey(QStringLiteral("MainHeight"));
    stored.state = storedKey(QStringLiteral("MainState"));
    const MainPlacement p = PlaceMainWindow(stored, screenWorkAreas());
    // Placement is computed in twips and converted to pixels. The state is kept, because
    // maximising has to wait until the window is shown.
    move(TwipsToPixels(p.left), TwipsToPixels(p.top));
    resize(TwipsToPixels(p.width), TwipsToPixels(p.height));
    placedState_ = p.state;
}

void frmMain::showPlaced() {
    // Only the maximised state is restored; a saved minimised or normal state shows the window
    // normally.
    if (placedState_ == kStateMaximized)
        showMaximized();
    else
        show();
}

void frmMain::settleWorkDate() {
    // The panel shows a date only when one comes back; otherwise it keeps its text.
    if (const std::optional<QDate> stored = SettleSettingsRecord(gDatabase.get()))
        showWorkDate(*stored);
    panel2_->setToolTip(QStringLiteral("Рабочая дата"));
}

void frmMain::updateCaption() {
    QString caption = kProgramTitle;
    // For example, the title followed by " - journal.db" when that file is open.
    if (gDbReady && gDatabase)
        caption += QStringLiteral(" - ") + QFileInfo(gDatabase->path()).fileName();
    setWindowTitle(caption);
}

void frmMain::readStudyPeriod() { ReadStudyPeriod(gDatabase.get(), gPeriodStart, gPeriodEnd); }

// ---- Unload ----

void frmMain::closeEvent(QCloseEvent* event) {
    // unloaded_ makes Unload run only once, however many close events arrive.
    if (!unloaded_) Unload();
    event->accept();
}

void frmMain::Unload() {
    unloaded_ = true;
    // A minimised window keeps the rectangle of the last exit at which it was not.
    if (!isMinimized()) {
        SaveSetting(kSettings, QStringLiteral("MainLeft"), twipText(pos().x()));
        SaveSetting(kSettings, QStringLiteral("MainTop"), twipText(pos().y()));
        SaveSetting(kSettings, QStringLiteral("MainWidth"), twipText(width()));
        SaveSetting(kSettings, QStringLiteral("MainHeight"), twipText(height()));
    }
    // The state is always saved, even when the rectangle is not.
    const int state = isMinimized()   ? kStateMinimized
                      : isMaximized() ? kStateMaximized
                                      : kStateNormal;
    SaveSetting(kSettings, QStringLiteral("MainState"), QString::number(state));
    SaveSetting(kSettings, QStringLiteral("Tool0"),
                boolText(actions_.value(QStringLiteral("mnupanels"))->isChecked()));
    SaveSetting(kSettings, QStringLiteral("StBar"),
                boolText(actions_.value(QStringLiteral("mnustatusbar"))->isChecked()));
    SaveSetting(QStringLiteral("User"), QStringLiteral("AppClose"), QStringLiteral("0"));

    // Every other window closes first, saving its own settings while the database
    // is still open.
    mdi_->closeAllSubWindows();
    // The list is taken before closing, because closing changes topLevelWidgets. QPointer skips a
    // window that closing another one deleted.
    QList<QPointer<QWidget>> others;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->windowType() != Qt::Popup) others << w;
    for (const QPointer<QWidget>& w : others)
        if (w) w->close();
    // The password dialog is child of this window and is deleted once control returns to the event
    // loop.
    if (login_) login_->deleteLater();

    gDatabase.reset();

    QCoreApplication::quit();
}

// ---- status bar, selector, bars ----

void frmMain::setStatusText(const QString& text) { SetElidedLabelText(panel1_, text); }

QString frmMain::statusText() const { return ElidedLabelWholeText(panel1_); }

int frmMain::workMonth() const { return selector_.month(); }

int frmMain::workYear() const { return selector_.year(); }

QMdiArea* frmMain::mdiArea() { return mdi_; }

void frmMain::showChild(QWidget* w) {
    if (!w) return;
    // A widget already inside a sub window is only shown. Any other widget, even one with a plain
    // parent, is wrapped in a new sub window of the area.
    if (!w->parentWidget() || !qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        mdi_->addSubWindow(w);
    w->show();
}

QMenu* frmMain::actionMenu() { return menus_.value(QStringLiteral("mnudeistvie")); }

bool frmMain::runCommand(const QString& name) {
    const auto handler = commands_.value(name);
    if (!handler) return false;
    // A check-mark item behaves as if clicked: its mark turns first.
    if (QAction* a = actions_.value(name); a && a->isCheckable()) a->toggle();
    handler();
    return true;
}

bool frmMain::commandOffered(const QString& name) const {
    QAction* a = commandAction(name);
    // The item must have a handler, be enabled and visible, and for mnuprint have a print for the
    // active window.
    if (!a || !commandAvailable(name) || !a->isEnabled() || !a->isVisible()) return false;
    // Every menu above the item must be shown too (no database hides whole menus).
    QList<QAction*> above = {a};
    // The climb stops after eight levels or when no menu is left above. A toolbar button has no
    // menu above it, so its own state decides.
    for (int depth = 0; depth < 8 && !above.isEmpty(); ++depth) {
        QList<QAction*> next;
        for (QAction* item : above)
            for (QObject* o : item->associatedObjects())
                if (auto* m = qobject_cast<QMenu*>(o)) {
                    if (!m->menuAction()->isVisible()) return false;
                    next << m->menuAction();
                }
        above = next;
    }
    return true;
}

void frmMain::showWorkDate(const QDate& date) {
    // An invalid date clears the panel.
    panel2_->setText(date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString());
}

void frmMain::ShowOptions() {
    // A dialog of its own each time: it loads what is stored now.
    frmOption dialog(this);
    RunModal(&dialog);
}

void frmMain::loadOptions() {
    // Starts from the current options and reads the open database's stored options over them; with
    // no database the pointer passed is null.
    Options options = CurrentOptions();
    LoadOptions(gDatabase.get(), options);
    ApplyOptions(options, false);
}

// ---- the working database ----

bool frmMain::closeChildWindows() {
    mdi_->closeAllSubWindows();
    // A closed window waits for its deletion hidden; a visible one refused to close.
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (!sub->isHidden()) return false;
    // Windows of their own that show the database's data (the documents dialog, a
    // directory list opened without the main window's area).
    QList<QPointer<QWidget>> others;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || w->isHidden() || w->windowType() == Qt::Popup) continue;
        // Modal dialogs are left open.
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isModal()) continue;
        others << w;
    }
    for (const QPointer<QWidget>& w : others)
        if (w) w->close();
    // A window still visible after close refused to close, so the caller must not switch the
    // database.
    for (const QPointer<QWidget>& w : others)
        if (w && w->isVisible()) return false;
    return true;
}

void frmMain::DatabaseChanged() {
    const bool ready = gDbReady && gDatabase;
    // Database menus and commands follow the new state before the date and options are read.
    EnableDbCommands(ready);
    actions_.value(QStringLiteral("mnudeistvie"))->setVisible(false);
    if (ready) {
        settleWorkDate();
    } else {
        // Without a database the date panel is emptied.
        showWorkDate(QDate());
    }
    // The options of the new database.
    loadOptions();
    selector_.setDate(gWorkDate);
    updateCaption();
    if (ready) readStudyPeriod();
}

QString frmMain::АрхивироватьБазу() { return ArchiveDatabaseCommand(); }

void frmMain::СоздатьПисьмо() {
    const QString path = АрхивироватьБазу();
    // An empty path means no archive was made, so no letter is started.
    if (path.isEmpty()) return;
    letter_->Start(path);
}

// ---- the Window menu ----

void frmMain::tileSubWindows(bool horizontal) {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (!sub->isHidden() && !sub->isMinimized()) windows << sub;
    if (windows.isEmpty()) return;
    const QRect area = mdi_->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows[i];
        if (sub->isMaximized()) sub->showNormal();
        // Each frame keeps its own size for the cascade; a window narrower than its
        // least size overlaps the next.
        if (horizontal) {
            // One above another, each the area's full width.
            const int h = area.height() / n;
            ArrangeFrame(sub,
                         QRect(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h));
        } else {
            const int w = area.width() / n;
            ArrangeFrame(sub,
                         QRect(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height()));
        }
    }
}

void frmMain::cascadeSubWindows() {
    QList<QMdiSubWindow*> windows;
    // Stacking order runs from bottom to top, so raising in this order keeps the windows' order;
    // the window that was active is made active again at the end.
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::StackingOrder))
        if (!sub->isHidden() && !sub->isMinimized()) windows << sub;
    if (windows.isEmpty()) return;
    QMdiSubWindow* active = mdi_->activeSubWindow();
    QList<CascadeWindow> sizes;
    for (QMdiSubWindow* sub : std::as_const(windows)) {
        if (sub->isMaximized()) sub->showNormal();
        // Its own size, never the strip a tile left it.
        sizes << CascadeWindow{OwnFrameSize(sub), LeastFrameSize(sub)};
    }
    // The offset between frames is a title bar height plus a frame width, so each title stays
    // visible below the one before.
    const int step =
        style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.first()) +
        style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, windows.first());
    const QList<QRect> frames = PlanCascade(sizes, mdi_->viewport()->size(), step);
    for (int i = 0; i < windows.size(); ++i) {
        ArrangeFrame(windows[i], frames[i]);
        windows[i]->raise();
    }
    if (active) mdi_->setActiveSubWindow(active);
}

void frmMain::fillWindowList() {
    QMenu* menu = menus_.value(QStringLiteral("mnuwindow"));
    // Entries of the previous showing are removed first, so the list always matches the windows
    // open now.
    for (QAction* a : windowList_) {
        menu->removeAction(a);
        a->deleteLater();
    }
    windowList_.clear();
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (!sub->isHidden()) windows << sub;
    if (windows.isEmpty()) return;
    windowList_ << menu->addSeparator();
    QMdiSubWindow* current = mdi_->currentSubWindow();
    for (int i = 0; i < windows.size(); ++i) {
        QPointer<QMdiSubWindow> sub = windows[i];
        // The & before the number makes it the item's keyboard accelerator.
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(sub->windowTitle()));
        a->setObjectName(QStringLiteral("mnuWindowList"));
        a->setCheckable(true);
        a->setChecked(sub == current);
        // QPointer leaves a window alone if it has been deleted since the list was built.
        connect(a, &QAction::triggered, this, [this, sub] {
            if (sub) mdi_->setActiveSubWindow(sub);
        });
        windowList_ << a;
    }
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // A left-button release on the date panel opens the options dialog and is consumed.
    if (watched == panel2_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ShowOptions();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::mnupanels_Click() {
    Toolbar1->setVisible(actions_.value(QStringLiteral("mnupanels"))->isChecked());
}

void frmMain::mnustatusbar_Click() {
    sbStatusBar->setVisible(actions_.value(QStringLiteral("mnustatusbar"))->isChecked());
}

// ---- commands ----

void frmMain::mnuToolsLock_Click() {
    // One dialog for the whole run: after Cancel it stays, hidden, for the next time.
    if (!login_) login_ = new frmLogin(PasswordMode::Set, this);
    // An accepted change deletes the dialog once control returns to the event loop.
    const int result = RunModal(login_);
    if (result == QDialog::Accepted && login_) login_->deleteLater();
}

void frmMain::mnuToolsDay_Click() {
    // frmCalend deletes itself on close and closes when another window of the program becomes
    // active.
    if (!calendar_) calendar_ = new frmCalend(this);
    calendar_->show();
    calendar_->raise();
    calendar_->activateWindow();
}

void frmMain::men1_click(int index) {
    static const int kCodes[] = {5, 4, 3, 2, 1};
    // Indexes 0 to 4 map to codes 5, 4, 3, 2 and 1; any other index is ignored.
    if (index < 0 || index > 4) return;
    UspJournalEnterGrade(kCodes[index]);
}

void frmMain::mnuoproge_Click() {
    // A new dialog on the stack each time, shown modally.
    frmAbout about(this);
    RunModal(&about);
}
