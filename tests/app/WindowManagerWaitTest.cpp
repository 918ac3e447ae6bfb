// The long commands on the database file under a real X server (Xvfb, started by the
// test on a display of its own), a thread of the test standing for the window manager.
// While a command works on a disk that keeps it waiting, the main window answers the
// window manager's ping at once and paints itself again whole where another window lay
// over it; the click on a toolbar command, the key of a menu command and the request to
// close the window given meanwhile do nothing, neither then nor once the command is done.
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/frmDrive.h"
#include "app/frmMain.h"
#include "db/SharedState.h"
#include "platform/BusyWait.h"
#include "platform/Database.h"
#include "platform/Folders.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/Shell.h"
#include "support/ChildTest.h"
#include "support/DbFixture.h"
#include "support/SlowDisk.h"
#include "support/TestSupport.h"

namespace {

const char* const kDisplayVar = "TESSORA_WM_DISPLAY";
// How long the window manager waits for an answer before it calls the program dead; the
// real ones wait a few seconds, the test asks for less.
constexpr int kAnswerWithinMs = 1000;
// A colour the main window never shows: what lies over it until it paints itself again.
constexpr uint32_t kCover = 0xff00ff;

// A window manager's view of the display: its own connection to the X server, which
// pings, covers and uncovers windows, and sends them what a user or the manager sends.
class WindowManager {
public:
    WindowManager() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) return;
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        protocols_ = atom("WM_PROTOCOLS");
        ping_ = atom("_NET_WM_PING");
        deleteWindow_ = atom("WM_DELETE_WINDOW");
        // The answer to a ping goes to the root window, for the manager to hear.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &mask);
        roundTrip();
    }
    ~WindowManager() { xcb_disconnect(c_); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool connected() const { return screen_ && !xcb_connection_has_error(c_); }

    // _NET_WM_PING: the milliseconds until the window's answer, -1 without one in time.
    int ping(xcb_window_t w) {
        const uint32_t stamp = ++stamp_;
        sendProtocol(w, ping_, stamp);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kAnswerWithinMs) {
            xcb_generic_event_t* got = next(kAnswerWithinMs - int(clock.elapsed()));
            if (!got) continue;
            const auto* m = reinterpret_cast<xcb_client_message_event_t*>(got);
            const bool answer = (got->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                                m->window == screen_->root && m->data.data32[0] == ping_ &&
                                m->data.data32[1] == stamp;
            std::free(got);
            if (answer) return int(clock.elapsed());
        }
        return -1;
    }

    // Lays a window of the cover colour over the whole of w and takes it away again: the
    // milliseconds until no pixel of that colour is left in w, -1 when some is still
    // there after the time a window manager allows, -2 when the cover never showed.
    int uncover(xcb_window_t w) {
        const Area area = areaOf(w);
        if (area.width == 0) return -2;
        const xcb_window_t cover = xcb_generate_id(c_);
        const uint32_t values[] = {kCover, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, cover, screen_->root, area.x, area.y,
                          area.width, area.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                          values);
        xcb_map_window(c_, cover);
        roundTrip();
        const bool covered = coverPixels(area) > 0;
        xcb_destroy_window(c_, cover);
        roundTrip();
        if (!covered) return -2;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kAnswerWithinMs) {
            if (coverPixels(area) == 0) return int(clock.elapsed());
            QThread::msleep(10);
        }
        return -1;
    }

    // A click of the left button at the point `at` of w, as the server reports one.
    void click(xcb_window_t w, QPoint at) {
        const Area area = areaOf(w);
        for (const bool press : {true, false}) {
            xcb_button_press_event_t e{};
            e.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
            e.detail = 1;
            e.root = screen_->root;
            e.event = w;
            e.root_x = int16_t(area.x + at.x());
            e.root_y = int16_t(area.y + at.y());
            e.event_x = int16_t(at.x());
            e.event_y = int16_t(at.y());
            e.state = press ? 0 : XCB_BUTTON_MASK_1;
            e.same_screen = 1;
            send(w, &e);
        }
    }

    // The key with the keysym `symbol` pressed and let go with Ctrl held.
    void ctrlKey(xcb_window_t w, xcb_keysym_t symbol) {
        const xcb_keycode_t code = keycodeOf(symbol);
        for (const bool press : {true, false}) {
            xcb_key_press_event_t e{};
            e.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
            e.detail = code;
            e.root = screen_->root;
            e.event = w;
            e.state = XCB_MOD_MASK_CONTROL;
            e.same_screen = 1;
            send(w, &e);
        }
    }

    // The close button of the window's frame: WM_DELETE_WINDOW.
    void askToClose(xcb_window_t w) { sendProtocol(w, deleteWindow_, XCB_CURRENT_TIME); }

private:
    struct Area {
        int x = 0, y = 0;
        uint16_t width = 0, height = 0;
    };

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    void roundTrip() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    // Sent to the client that made the window, whatever it listens to.
    void send(xcb_window_t w, const void* event) {
        xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, static_cast<const char*>(event));
        roundTrip();
    }

    // A message of the window manager's protocol (WM_PROTOCOLS) to w.
    void sendProtocol(xcb_window_t w, xcb_atom_t what, uint32_t stamp) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = protocols_;
        e.data.data32[0] = what;
        e.data.data32[1] = stamp;
        e.data.data32[2] = w;
        send(w, &e);
    }

    xcb_generic_event_t* next(int ms) {
        if (xcb_generic_event_t* e = xcb_poll_for_event(c_)) return e;
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&fd, 1, std::max(ms, 0));
        return xcb_poll_for_event(c_);
    }

    Area areaOf(xcb_window_t w) {
        Area area;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, w, screen_->root, 0, 0), nullptr);
        if (g && t) area = {t->dst_x, t->dst_y, g->width, g->height};
        std::free(g);
        std::free(t);
        return area;
    }

    // The pixels of the cover colour on the screen where the area is.
    int coverPixels(const Area& area) {
        const int left = std::max(0, area.x), top = std::max(0, area.y);
        const int right = std::min(area.x + area.width, int(screen_->width_in_pixels));
        const int bottom = std::min(area.y + area.height, int(screen_->height_in_pixels));
        if (right <= left || bottom <= top) return 0;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root, int16_t(left), int16_t(top),
                          uint16_t(right - left), uint16_t(bottom - top), ~0u),
            nullptr);
        if (!image) return area.width * area.height;
        const int bytes = xcb_get_image_data_length(image);
        const uint8_t* data = xcb_get_image_data(image);
        int n = 0;
        // Depth 24 and 32 both come as four bytes a pixel, blue first.
        for (int i = 0; i + 3 < bytes; i += 4) {
            const uint32_t pixel =
                uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16;
            if (pixel == kCover) ++n;
        }
        std::free(image);
        return n;
    }

    xcb_keycode_t keycodeOf(xcb_keysym_t symbol) {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, uint8_t(count)), nullptr);
        xcb_keycode_t code = 0;
        if (map) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            for (int k = 0; k < count && code == 0; ++k)
                if (syms[k * map->keysyms_per_keycode] == symbol)
                    code = xcb_keycode_t(setup->min_keycode + k);
        }
        std::free(map);
        return code;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_atom_t protocols_ = XCB_ATOM_NONE, ping_ = XCB_ATOM_NONE, deleteWindow_ = XCB_ATOM_NONE;
    uint32_t stamp_ = 0;
};

// Holds the command at its first read or write of the database engine's files (from
// whatever thread it makes it) until the window manager has done its part.
class Gate {
public:
    void arm() {
        std::lock_guard lock(m_);
        armed_ = true;
        reached_ = released_ = false;
    }
    void reach() {
        std::unique_lock lock(m_);
        if (!armed_ || reached_) return;
        reached_ = true;
        cv_.notify_all();
        cv_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
    }
    // Whether the command reached the engine before it ended.
    bool awaitReached() {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, std::chrono::seconds(30), [this] { return reached_ || !armed_; });
        return reached_;
    }
    void release() {
        std::lock_guard lock(m_);
        released_ = true;
        cv_.notify_all();
    }
    void commandEnded() {
        std::lock_guard lock(m_);
        armed_ = false;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool armed_ = false, reached_ = false, released_ = false;
};

// What the window manager saw while the command worked.
struct Seen {
    bool reached = false;
    QList<int> pings;
    int uncovered = -3;
    int afterInput = -3;
};

QString absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

void pressOk(QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("OKButton"))->click(); }

}  // namespace

CHILD_TEST(WindowManagerChild, RunsTheLongCommands, kDisplayVar) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    WindowManager wm;
    ASSERT_TRUE(wm.connected());

    const QString work = absolute(OpenSampleDatabase(QStringLiteral("work.mdb")));
    gDbReady = true;
    SaveSetting(QStringLiteral("User"), QStringLiteral("BD"), work);
    const QString disk = TestFile(QStringLiteral("usb"));
    QDir().mkpath(disk);
    SetDriveLister([disk] { return QList<DriveEntry>{{disk, QStringLiteral("USB"), true}}; });
    const QString onDisk = JoinPath(disk, QStringLiteral("work.mdb"));
    const QString savedAs = absolute(TestFile(QStringLiteral("saved.mdb")));

    auto window = std::make_unique<frmMain>();
    window->showPlaced();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
    const xcb_window_t id = xcb_window_t(window->winId());
    QToolBar* bar = window->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    ASSERT_TRUE(bar);
    QWidget* openButton = bar->widgetForAction(bar->findChild<QAction*>(QStringLiteral("Open")));
    ASSERT_TRUE(openButton);
    const QPoint openAt = openButton->mapTo(window.get(), openButton->rect().center());

    struct Case {
        const char* what;
        const char* command;
        std::function<void(PromptScript&)> answers;
        QString closing;
        int prompts;
    };
    const Case cases[] = {
        {"compact", "mnuToolsAcc", [](PromptScript&) {}, QStringLiteral("База данных сжата."), 0},
        {"archive", "mnuToolsArh", [](PromptScript&) {},
         QStringLiteral("Архивная копия базы данных создана: "), 0},
        {"full check", "mnuToolsCheck", [](PromptScript&) {},
         QStringLiteral("Проверка базы данных ") + work +
             QStringLiteral(" завершена: ошибок не найдено."),
         1},
        {"save as", "mnuFileSaveAs", [&](PromptScript& s) { s.answerText(savedAs); },
         QStringLiteral("База данных сохранена как ") + savedAs, 1},
        {"copy to a disk", "mnuFileSaveTo", [](PromptScript& s) { s.drive(pressOk); },
         QStringLiteral("База данных скопирована в файл ") + onDisk, 2},
        {"restore", "mnuFileOpenFrom",
         [&](PromptScript& s) { s.drive(pressOk).answerText(onDisk).answer(vbYes); },
         QStringLiteral("База данных восстановлена: ") + work, 3},
    };

    // The first wait of the run loads the wait cursor and the glyphs of its text, once;
    // the window manager measures the waits of the commands after it.
    {
        SetBusyWaitDelay(0);
        BusyWait warm(QStringLiteral("Подготовка…"), WaitServes::Painting);
        warm.runAside([] { QThread::msleep(50); });
        SetBusyWaitDelay(300);
    }

    Gate gate;
    SlowDisk slow;
    slow.setWatcher([&gate] { gate.reach(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The working file, nothing of it read yet.
        gDatabase.reset();
        DbError err;
        gDatabase = Database::open(work, true, &err);
        ASSERT_TRUE(gDatabase) << err.description.toStdString();
        ShowStatus(QStringLiteral("Готово"));
        PromptScript script;
        c.answers(script);

        Seen seen;
        gate.arm();
        std::thread manager([&] {
            seen.reached = gate.awaitReached();
            if (!seen.reached) return;
            for (int i = 0; i < 3; ++i) {
                seen.pings << wm.ping(id);
                QThread::msleep(50);
            }
            seen.uncovered = wm.uncover(id);
            wm.click(id, openAt);  // "Открыть"
            wm.ctrlKey(id, 'n');   // "Создать..."
            wm.askToClose(id);
            // Answered after all of them: they have reached the program.
            seen.afterInput = wm.ping(id);
            gate.release();
        });
        window->runCommand(QString::fromLatin1(c.command));
        gate.commandEnded();
        manager.join();
        // Whatever waited for the command's end gets its turn now.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }

        ASSERT_TRUE(seen.reached) << "the command read nothing of the database";
        QStringList answers;
        for (const int ms : seen.pings) answers << QString::number(ms);
        for (const int ms : seen.pings)
            EXPECT_GE(ms, 0) << "a ping was not answered in time; the answers came after "
                             << answers.join(QStringLiteral(", ")).toStdString()
                             << " ms (-1: none)";
        EXPECT_GE(seen.uncovered, 0)
            << "the main window was not painted again in time (" << seen.uncovered << ")";
        EXPECT_GE(seen.afterInput, 0) << "the ping after the input was not answered in time";
        EXPECT_EQ(script.records().size(), c.prompts)
            << script.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(window->isVisible()) << "the window was closed";
        EXPECT_TRUE(window->statusText().startsWith(c.closing))
            << window->statusText().toStdString();
        if (!window->isVisible()) break;
    }
    slow.setWatcher(nullptr);
    SetDriveLister(nullptr);
    window->close();
    window.reset();
    ResetSharedState();
    ProcessEvents();
}

// The test's own X server on a display nobody uses, for the child that runs the program.
TEST(WindowManagerWait, LongCommandsAnswerTheWindowManagerAndDropWhatIsGivenMeanwhile) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it)";
    QProcess server;
    // The server picks a free display itself and writes its number to its output.
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    while (!number.contains('\n') && clock.elapsed() < 30000 &&
           server.state() == QProcess::Running) {
        server.waitForReadyRead(100);
        number += server.readAllStandardOutput();
    }
    ASSERT_TRUE(number.contains('\n')) << server.readAllStandardError().toStdString();
    const QString display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QString::fromLatin1(kDisplayVar), display);
    // Qt's X platform reaches the desktop's bus, whose library keeps a buffer to the end;
    // the program's own memory is checked by every other test.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(
        QStringLiteral("ASAN_OPTIONS"),
        (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=WindowManagerChild.RunsTheLongCommands")});
    const bool ended = child.waitForFinished(180000);
    if (!ended) child.kill();
    child.waitForFinished(10000);
    server.terminate();
    server.waitForFinished(10000);
    const QByteArray out = child.readAll();
    EXPECT_TRUE(ended);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}
