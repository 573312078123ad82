/*
 * Passes text and images between the application object and a fake clipboard. Tests either load
 * the fake with contents or failure answers and read them through the application, or put
 * something through the application and look at what the fake recorded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/host/fake/FakeClipboard.h"
#include "framework/imaging/image/CImage.h"
#include "tests/framework/shell/ShellFixture.h"
#include "tests/support/PictureBytes.h"

namespace {

class AppClipboardTest : public ShellTest {
protected:
    host::FakeClipboard clipboard;
};

TEST_F(AppClipboardTest, TextComesBackAsItWasPut) {
    const char16_t* const texts[] = {u"Sky", u"", u"two\nlines \u00e9\U0001F58C"};
    for (const char16_t* text : texts) {
        ASSERT_EQ(app.PutClipboardText(zCString(text)), kSuccess);
        zCString back(u"stale");
        ASSERT_EQ(app.GetClipboardText(&back), kSuccess);
        const std::u16string expected = *text ? std::u16string(text) : std::u16string(u"stale");
        EXPECT_EQ(std::u16string(back.Data(), size_t(back.Length())), expected)
            << "no trailing zero; a clipboard without text leaves the text as it was";
    }
    // The empty text counts as a put too, although reading it back finds no text.
    ASSERT_EQ(clipboard.puts.size(), 3u);
    EXPECT_EQ(clipboard.puts[0].size(), 3u) << "the characters only, no terminating unit";
}

TEST_F(AppClipboardTest, TextEndsAtItsFirstZeroUnit) {
    // The zero is appended as a separate unit because a string built from a plain literal would
    // stop at it.
    clipboard.text = std::u16string(u"cut", 3) + char16_t(0) + u"hidden";
    zCString back;
    ASSERT_EQ(app.GetClipboardText(&back), kSuccess);
    EXPECT_EQ(std::u16string(back.Data(), size_t(back.Length())), u"cut");
}

TEST_F(AppClipboardTest, TextFailuresAreFive) {
    clipboard.setAnswer = 5;
    EXPECT_EQ(app.PutClipboardText(zCString(u"x")), kOutOfMemory);
    clipboard.getAnswer = 5;
    zCString back(u"kept");
    EXPECT_EQ(app.GetClipboardText(&back), kOutOfMemory);
}

TEST_F(AppClipboardTest, ImagesGoThroughTheClipboardImages) {
    CImage untouched(2, 2);
    static_cast<uint32_t*>(untouched.pixels)[0] = 0xFF010203u;
    // An empty clipboard answers kHandledResult, not an error, and the caller's image keeps its
    // size and pixels.
    EXPECT_EQ(app.GetClipboardImage(&untouched), kHandledResult) << "an empty clipboard";
    EXPECT_EQ(untouched.width, 2);
    EXPECT_EQ(static_cast<uint32_t*>(untouched.pixels)[0], 0xFF010203u);

    // The PNG is held first, yet the TIFF below is the one returned.
    clipboard.Hold("image/png", SolidPicture("PNG", 0xFF00FF00u));
    clipboard.Hold("image/tiff", SolidPicture("TIFF", 0xFF0000FFu));
    CImage image;
    ASSERT_EQ(app.GetClipboardImage(&image), kSuccess);
    EXPECT_EQ(static_cast<uint32_t*>(image.pixels)[0], 0xFF0000FFu) << "PNG and TIFF give the TIFF";

    ASSERT_EQ(app.PutClipboardImage(&untouched), kSuccess);
    // One flavour is present after the put, though two were held before it.
    ASSERT_EQ(clipboard.flavours.size(), 1u);
    EXPECT_EQ(clipboard.flavours[0].type, "image/png");
    EXPECT_EQ(app.PutClipboardImage(nullptr), kHandledResult);
}

}  // namespace
