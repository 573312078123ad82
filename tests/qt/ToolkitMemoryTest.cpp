// The host's calls into the toolkit, the font engine and the menu model while their
// allocations fail: each answers that memory ran out, and none lets an exception through.
// The toolkit allocates its objects with operator new, as the C++ library's containers
// do, and this program replaces it: while armed on a thread, every one made there
// throws, as when the address space is spent.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QDialog>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/host/clipboard.h"
#include "framework/host/dialogs.h"
#include "framework/host/events.h"
#include "framework/host/freetype/FreeTypeFonts.h"
#include "framework/host/input.h"
#include "framework/host/memory.h"
#include "framework/host/menus.h"
#include "framework/host/qt/QtAlert.h"
#include "framework/host/qt/QtClipboard.h"
#include "framework/host/qt/QtDialogs.h"
#include "framework/host/qt/QtPrint.h"
#include "framework/host/qt/QtTablet.h"
#include "framework/host/window.h"
#include "tests/support/PictureBytes.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define ZORVIK_TOOLKIT_LEAKS_KEPT 1
#endif
#endif

namespace {

thread_local bool tArmed = false;
thread_local int tRefused = 0;
// While counting (not -1): the allocations still to come before the address space is
// spent; from then on every one fails while the room kept aside for an alert is held.
thread_local long tBeforeSpent = -1;

void* Allocate(std::size_t bytes) {
    if (tArmed) {
        ++tRefused;
        return nullptr;
    }
    if (tBeforeSpent > 0) {
        --tBeforeSpent;
    } else if (tBeforeSpent == 0 && host::MemoryReserveHeld()) {
        ++tRefused;
        return nullptr;
    }
    return std::malloc(bytes ? bytes : 1);
}

}  // namespace

void* operator new(std::size_t bytes) {
    if (void* block = Allocate(bytes)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

// Every toolkit allocation on this thread fails while one lives. The toolkit's own code
// is built without unwinding cleanups: what its frames held when the failure passed
// through them stays allocated, and is not counted as a leak.
class ToolkitAllocFails {
public:
    ToolkitAllocFails() {
        tRefused = 0;
        tArmed = true;
    }
    ~ToolkitAllocFails() { tArmed = false; }
    ToolkitAllocFails(const ToolkitAllocFails&) = delete;
    ToolkitAllocFails& operator=(const ToolkitAllocFails&) = delete;

private:
#ifdef ZORVIK_TOOLKIT_LEAKS_KEPT
    __lsan::ScopedDisabler keep_;
#endif
};

class ToolkitMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ASSERT_TRUE(host::GetEventLoop().Start()) << host::GetEventLoop().GetStartError();
    }
};

TEST_F(ToolkitMemoryTest, EveryCallAnswersThatMemoryRanOut) {
    host::QtClipboard clipboard;
    const std::vector<uint8_t> png = SolidPicture("PNG", 0xFF204060u, 4, 3);
    ASSERT_FALSE(png.empty());
    const std::vector<host::ClipboardFlavour> flavours{{"image/png", png}};
    std::unique_ptr<host::Window> window = host::GetWindowSystem().MakeWindow(40, 30);
    ASSERT_NE(window, nullptr);
    window->Show(true);
    host::CursorPicture cursor;
    cursor.width = 2;
    cursor.height = 2;
    cursor.pixels.assign(4, 0xFF000000u);
    host::QtPrintUser user;
    host::QtPrint print("", &user);
    std::unique_ptr<host::PrintSession> session;
    ASSERT_EQ(print.OpenSession(session), 0);
    host::QtDialogs dialogs;
    host::QtAlert alert;
    std::unique_ptr<host::Menus> menus = host::MakeMenuModel();
    host::MenuRef menu = host::kNoMenu;
    ASSERT_EQ(menus->CreateMenu(1, 0, menu), 0);
    const std::u16string longText(40, u'm');

    struct Row {
        const char* name;
        // What the call answered is what memory running out answers; calls that answer
        // nothing answer true once they return.
        std::function<bool()> answersShort;
    };
    const Row rows[] = {
        {"a text put", [&] { return clipboard.SetText(u"put") == 5; }},
        {"flavours put", [&] { return clipboard.PutFlavours(flavours) == 5; }},
        {"an image the toolkit decodes",
         [&] {
             host::ClipboardImage image;
             return clipboard.ReadConvertedImage({}, &image) == 5 && image.pixels.empty();
         }},
        {"a window made", [&] { return host::GetWindowSystem().MakeWindow(20, 10) == nullptr; }},
        {"a window resized", [&] { return !window->Resize(50, 40); }},
        {"a cursor picture", [&] { return host::GetInput().SetCursorPicture(&cursor), true; }},
        {"a print session opened",
         [&] {
             std::unique_ptr<host::PrintSession> opened;
             return print.OpenSession(opened) == 5 && !opened;
         }},
        {"a page setup", [&] { return session->PageSetupDialog() == 5; }},
        {"a folder chosen",
         [&] {
             std::string folder;
             return dialogs.ChooseFolder("/", folder) == host::DialogAnswer::kNoMemory;
         }},
        {"an alert", [&] { return alert.Show(host::AlertKind::kWarning, "title", "text"), true; }},
        {"a menu made",
         [&] {
             host::MenuRef made = host::kNoMenu;
             return menus->CreateMenu(2, 0, made) == host::kMenuNoMemoryErr && made == host::kNoMenu &&
                    menus->CountMenus() == 1;
         }},
        {"a menu item appended",
         [&] {
             return menus->AppendItem(menu, longText, 0, 7) == host::kMenuNoMemoryErr && menus->CountItems(menu) == 0;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The clipboard's picture is put again for each row: a put row replaces it.
        auto* held = new QMimeData;
        held->setData(QStringLiteral("image/png"),
                      QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size())));
        QGuiApplication::clipboard()->setMimeData(held);
        bool threw = false;
        bool answeredShort = false;
        int refused = 0;
        {
            ToolkitAllocFails fails;
            try {
                answeredShort = row.answersShort();
            } catch (...) {
                threw = true;
            }
            refused = tRefused;
        }
        EXPECT_FALSE(threw);
        EXPECT_TRUE(answeredShort);
        EXPECT_GT(refused, 0) << "the call allocated nothing through the toolkit";
    }
    window.reset();
}

// The font engine's holder of an open face, and a found family's path, are the C++
// library's allocations.
TEST_F(ToolkitMemoryTest, FontsAnswerThatMemoryRanOut) {
    host::FreeTypeFonts fonts;
    ASSERT_EQ(fonts.Start(), 0);
    std::string family;
    std::string path;
    int32_t index = 0;
    for (const char* installed : {"DejaVu Sans", "Liberation Sans"}) {
        if (fonts.FindFamily(installed, &path, &index) == 0) {
            family = installed;
            break;
        }
    }
    if (family.empty()) GTEST_SKIP() << "no font family of the test's is installed";
    bool threw = false;
    host::FontFace* face = nullptr;
    int32_t found = 0;
    {
        ToolkitAllocFails fails;
        try {
            face = fonts.OpenFile(path, index);
            std::string again;
            found = fonts.FindFamily(family, &again, &index);
        } catch (...) {
            threw = true;
        }
    }
    EXPECT_FALSE(threw);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(found, 1);
    fonts.Stop();
}

}  // namespace

namespace {

// The address space spent from the `allocations`-th allocation on this thread, all but the
// room kept aside for an alert, while one lives.
class AddressSpaceSpent {
public:
    explicit AddressSpaceSpent(long allocations) {
        tRefused = 0;
        tBeforeSpent = allocations;
    }
    ~AddressSpaceSpent() { tBeforeSpent = -1; }
    AddressSpaceSpent(const AddressSpaceSpent&) = delete;
    AddressSpaceSpent& operator=(const AddressSpaceSpent&) = delete;

private:
#ifdef ZORVIK_TOOLKIT_LEAKS_KEPT
    __lsan::ScopedDisabler keep_;
#endif
};

// A gauge that answers what the test says is left.
class FixedGauge final : public host::MemoryGauge {
public:
    explicit FixedGauge(int64_t bytes) : bytes_(bytes), previous_(host::SetMemoryGauge(this)) {}
    ~FixedGauge() override { host::SetMemoryGauge(previous_); }
    FixedGauge(const FixedGauge&) = delete;
    FixedGauge& operator=(const FixedGauge&) = delete;
    int64_t AvailableBytes() override { return bytes_; }

private:
    int64_t bytes_;
    host::MemoryGauge* previous_;
};

size_t Entries(const char* folder) {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

// What a dialog leaves when it is gone: widgets, threads, open files (a folder's watcher).
std::string ThreadNames() {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names += name + ";";
    }
    return names;
}

struct Traces {
    qsizetype widgets = QApplication::allWidgets().size();
    size_t threads = Entries("/proc/self/task");
    size_t files = Entries("/proc/self/fd");
    std::string names = ThreadNames();
};

// No more than before, once the toolkit's helpers that a dialog starts have ended: on a
// busy machine one can outlive its dialog for a while, and one of an earlier dialog may
// have ended since `before` was taken. A trace that stays is what fails.
void ExpectTracesAsBefore(const Traces& before) {
    const auto left = [&before](const Traces& now) {
        return now.widgets > before.widgets || now.threads > before.threads || now.files > before.files;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (left(Traces()) && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const Traces now;
    EXPECT_LE(now.widgets, before.widgets);
    EXPECT_LE(now.threads, before.threads) << before.names << " -> " << now.names;
    EXPECT_LE(now.files, before.files);
}

class DialogRoomTest : public ToolkitMemoryTest {
protected:
    void SetUp() override {
        ToolkitMemoryTest::SetUp();
        ASSERT_TRUE(host::KeepMemoryReserve());
        ASSERT_NE(mkdtemp(folder_), nullptr);
        // The first dialog loads what the toolkit keeps for every later one.
        (void)Show(kRows[0]);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    struct Row {
        const char* name;
        // Shows the dialog in `folder`; `spend` is called just before.
        std::function<host::DialogAnswer(host::QtDialogs&, const char* folder, const std::function<void()>& spend)>
            show;
    };
    static inline const Row kRows[] = {
        {"open",
         [](host::QtDialogs& dialogs, const char* folder, const std::function<void()>& spend) {
             const host::OpenDialogRequest request{folder, {}, {}, {}};
             std::string path;
             spend();
             return dialogs.Open(request, path);
         }},
        {"save",
         [](host::QtDialogs& dialogs, const char* folder, const std::function<void()>& spend) {
             const host::SaveDialogRequest request{folder, "x.png", {"PNG"}, 0, true, {}, {{"*.png"}}};
             std::string chosen;
             std::string name;
             chosen.reserve(256);
             name.reserve(256);
             spend();
             return dialogs.Save(request, chosen, name);
         }},
        {"folder",
         [](host::QtDialogs& dialogs, const char* folder, const std::function<void()>& spend) {
             const std::string start(folder);
             std::string chosen;
             chosen.reserve(256);
             spend();
             return dialogs.ChooseFolder(start, chosen);
         }},
    };

    // Shows the row's dialog, cancelled as soon as it shows, with the address space spent
    // from the `spentAt`-th allocation on (-1: never).
    host::DialogAnswer Show(const Row& row, long spentAt = -1, int* refused = nullptr) {
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
        });
        closer.start();
        std::optional<AddressSpaceSpent> spent;
        const host::DialogAnswer answer = row.show(dialogs_, folder_, [&] { spent.emplace(spentAt); });
        if (refused) *refused = tRefused;
        spent.reset();
        closer.stop();
        // Whatever was posted to the dialog arrives now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return answer;
    }

    host::QtDialogs dialogs_;
    char folder_[32] = "/tmp/dialog_roomXXXXXX";
};

// The address space spent at each point of a dialog's making in turn: the dialog is made
// in the room kept aside for an alert, or answers that memory ran out; either way nothing
// of it is left once it is gone, and nothing posted to it arrives after.
TEST_F(DialogRoomTest, ADialogWithTheAddressSpaceSpentLeavesNothingOfItself) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const Traces before;
        for (long spentAt = 0;; ++spentAt) {
            SCOPED_TRACE(spentAt);
            int refused = 0;
            const host::DialogAnswer answer = Show(row, spentAt, &refused);
            EXPECT_TRUE(host::MemoryReserveHeld()) << "the room is kept again";
            EXPECT_EQ(answer, refused > 0 ? host::DialogAnswer::kNoMemory : host::DialogAnswer::kCancelled);
            ExpectTracesAsBefore(before);
            if (refused == 0 || HasFailure()) break;
        }
    }
}

// Without the room a dialog needs it is not made at all; with it, it shows.
TEST_F(DialogRoomTest, ADialogIsMadeOnlyWithRoomForIt) {
    struct Case {
        const char* name;
        int64_t left;
        host::DialogAnswer answer;
    };
    const Case cases[] = {
        {"1 MB", int64_t{1} << 20, host::DialogAnswer::kNoMemory},
        {"11 MB", int64_t{11} << 20, host::DialogAnswer::kNoMemory},
        {"12 MB", int64_t{12} << 20, host::DialogAnswer::kCancelled},
    };
    for (const Row& row : kRows) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(row.name) + ", " + c.name);
            const Traces before;
            FixedGauge gauge(c.left);
            EXPECT_EQ(Show(row), c.answer);
            ExpectTracesAsBefore(before);
        }
    }
}

// Whether the shown window can be drawn in, within two seconds.
bool WaitDrawable(host::Window& window) {
    for (int i = 0; i < 200; ++i) {
        if (window.GetSurface().BeginDrawing()) {
            window.GetSurface().EndDrawing();
            return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return false;
}

// A drawing pass whose region to flush grows while memory runs out at each point in turn,
// then grows further and ends: the pass goes on and the window is drawn.
TEST_F(ToolkitMemoryTest, APassShortOfMemoryGoesOn) {
    ASSERT_TRUE(host::KeepMemoryReserve());
    std::unique_ptr<host::Window> window = host::GetWindowSystem().MakeWindow(300, 300);
    ASSERT_NE(window, nullptr);
    window->Show(true);
    ASSERT_TRUE(WaitDrawable(*window));
    host::Surface& surface = window->GetSurface();
    const std::vector<uint32_t> pixels(4, 0xFF00FF00u);
    // Squares apart from each other, so that each is a rectangle of its own in the region.
    auto drawSquares = [&](int from, int to) {
        for (int i = from; i < to; ++i) surface.DrawPixels(i * 9, i * 7, 2, 2, pixels.data(), 2);
    };
    bool whole = false;
    for (long spentAt = 0; spentAt < 400 && !whole; ++spentAt) {
        SCOPED_TRACE(spentAt);
        ASSERT_TRUE(surface.BeginDrawing());
        {
            AddressSpaceSpent spent(spentAt);
            drawSquares(0, 16);
            whole = tRefused == 0;
        }
        drawSquares(16, 32);
        surface.EndDrawing();
    }
    EXPECT_TRUE(whole);
    // Painters abandoned on the way take nothing from the next pass.
    const std::vector<uint32_t> red(16, 0xFFFF0000u);
    ASSERT_TRUE(surface.BeginDrawing());
    surface.DrawPixels(280, 280, 4, 4, red.data(), 4);
    surface.EndDrawing();
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(window->ReadShownPixels(width, height, shown));
    ASSERT_EQ(width, 300);
    EXPECT_EQ(shown[size_t(281) * 300 + 281], 0xFFFF0000u);
}

// A resize while memory runs out at each point of it in turn: the window takes the new
// size, or stays as it was and the resize answers refused.
TEST_F(ToolkitMemoryTest, AResizeRefusedLeavesTheWindowAsItWas) {
    ASSERT_TRUE(host::KeepMemoryReserve());
    std::unique_ptr<host::Window> window = host::GetWindowSystem().MakeWindow(40, 30);
    ASSERT_NE(window, nullptr);
    window->Show(true);
    ASSERT_TRUE(WaitDrawable(*window));
    auto sizes = [&] {
        const host::ScreenRect content = window->GetContentRect();
        return std::vector<int32_t>{content.right - content.left, content.bottom - content.top};
    };
    bool whole = false;
    int refusals = 0;
    for (long spentAt = 0; spentAt < 400 && !whole; ++spentAt) {
        SCOPED_TRACE(spentAt);
        const std::vector<int32_t> before = sizes();
        const int32_t width = 41 + int32_t(spentAt % 2) * 20;
        bool resized = false;
        {
            AddressSpaceSpent spent(spentAt);
            resized = window->Resize(width, 30);
            whole = tRefused == 0;
        }
        QCoreApplication::processEvents();
        refusals += resized ? 0 : 1;
        const std::vector<int32_t> resizedTo{width, 30};
        EXPECT_EQ(sizes(), resized ? resizedTo : before);
        if (HasFailure()) break;
    }
    EXPECT_TRUE(whole);
    EXPECT_GT(refusals, 0);
}

}  // namespace
