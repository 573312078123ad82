// The host's calls into the toolkit, the font engine and the menu model while their
// allocations fail: each answers that memory ran out, and none lets an exception through.
// The toolkit allocates its objects with operator new, as the C++ library's containers
// do, and this program replaces it: while armed on a thread, every one made there
// throws, as when the address space is spent.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/host/clipboard.h"
#include "framework/host/dialogs.h"
#include "framework/host/events.h"
#include "framework/host/freetype/FreeTypeFonts.h"
#include "framework/host/input.h"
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

void* Allocate(std::size_t bytes) {
    if (tArmed) {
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
        {"a window resized", [&] { return window->Resize(50, 40), true; }},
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
             return dialogs.ChooseFolder("/", folder) == host::DialogAnswer::kFailed;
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
