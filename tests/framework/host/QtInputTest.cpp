// The toolkit's pointer, cursor and device list on its off-screen display.

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdlib>
#include <vector>

#include "framework/host/events.h"
#include "framework/host/input.h"
#include "framework/host/tablet.h"

// Starts the event loop before each test, as the toolkit's cursor and pointer calls need its
// application object; a failed start skips the test body.
class QtInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ASSERT_TRUE(host::GetEventLoop().Start());
    }
};

TEST_F(QtInputTest, TheBlankCursorIsSetOnceWhateverTheHidesAndGoesWithOneShow) {
    host::Input& input = host::GetInput();
    input.SetCursorVisible(false);
    // The toolkit keeps override cursors on a stack. A second hide must not push another one, or
    // the single show below would leave a blank cursor behind.
    input.SetCursorVisible(false);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    input.SetCursorVisible(true);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // A show with nothing hidden must change nothing.
    input.SetCursorVisible(true);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QtInputTest, AHiddenArrowGivesWayToThePicture) {
    host::Input& input = host::GetInput();
    host::CursorPicture picture;
    picture.width = 4;
    picture.height = 3;
    picture.hotX = 1;
    picture.hotY = 2;
    // One value for each of the 4 x 3 pixels, fully opaque.
    picture.pixels.assign(12, 0xFF102030u);
    // While the arrow shows, the picture waits.
    input.SetCursorPicture(&picture);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    input.SetCursorVisible(false);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BitmapCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), QPoint(1, 2));
    // Column 3, row 2 is the last of the twelve pixels, so the whole picture must have arrived.
    EXPECT_EQ(QGuiApplication::overrideCursor()->pixmap().toImage().pixel(3, 2), 0xFF102030u);
    // No picture, or one without pixels: no cursor at all.
    input.SetCursorPicture(nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    // Brings the picture back first, so that the blank cursor below comes from the emptied pixels
    // and not from the null before.
    input.SetCursorPicture(&picture);
    picture.pixels.clear();
    input.SetCursorPicture(&picture);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    input.SetCursorVisible(true);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QtInputTest, WarpingMovesThePointer) {
    host::Input& input = host::GetInput();
    ASSERT_TRUE(input.WarpPointer(40, 30));
    // Start values that differ from the target, so a call that writes nothing is noticed.
    int32_t x = -1;
    int32_t y = -1;
    input.GetPointer(x, y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
}

TEST_F(QtInputTest, TheOffScreenDisplayListsItsDevicesAndNoTablet) {
    // The leftover entry shows that the list is replaced, not added to; finding no tablet still
    // counts as success.
    std::vector<host::TabletDevice> tablets{host::TabletDevice{"left over", {}}};
    EXPECT_TRUE(host::GetTablet().ListTablets(tablets));
    EXPECT_TRUE(tablets.empty());
}
