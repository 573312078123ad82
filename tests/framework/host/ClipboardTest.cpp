/*
 * Checks the process-wide clipboard and the in-process NullClipboard. Text and named flavours are
 * two forms of one content, so putting either replaces the other. Calls return 0 on success, and
 * reads return 2 when the flavour is not held or no image can be converted.
 */
#include "framework/host/clipboard.h"

#include <gtest/gtest.h>

#include "framework/host/fake/FakeClipboard.h"
#include "framework/host/null/NullClipboard.h"

namespace {

TEST(Clipboard, DefaultKeepsTheTextInTheProcess) {
    std::u16string out = u"stale";
    ASSERT_EQ(host::GetClipboard().SetText(u"copied \u00e9"), 0);
    ASSERT_EQ(host::GetClipboard().GetText(&out), 0);
    EXPECT_TRUE(out == u"copied \u00e9");
    ASSERT_EQ(host::GetClipboard().SetText(u""), 0);
    // out still holds the copied text, so this passes only if GetText overwrites it even when
    // there is nothing to give.
    ASSERT_EQ(host::GetClipboard().GetText(&out), 0);
    EXPECT_TRUE(out.empty()) << "no text reads as empty";
}

TEST(Clipboard, FakePutsBackTheBackendItReplaced) {
    // Taken before the fake exists, so the last check compares against the backend that was really
    // replaced.
    host::Clipboard* standard = &host::GetClipboard();
    {
        host::FakeClipboard fake;
        host::GetClipboard().SetText(u"x");
        EXPECT_TRUE(fake.text == u"x");
        EXPECT_EQ(&host::GetClipboard(), &fake);
    }
    EXPECT_EQ(&host::GetClipboard(), standard);
}

TEST(Clipboard, InProcessFlavoursKeepTheirNamesAndBytes) {
    host::NullClipboard clipboard;
    ASSERT_EQ(clipboard.PutFlavours({{"image/png", {1, 2, 3}}, {"com.Tessivar.Kelvran2.Layer", {}}}), 0);
    std::vector<std::string> types;
    ASSERT_EQ(clipboard.ListTypes(&types), 0);
    EXPECT_EQ(types, (std::vector<std::string>{"image/png", "com.Tessivar.Kelvran2.Layer"}));
    // Starts with a byte in it to show that a read replaces the contents instead of appending to
    // them.
    std::vector<uint8_t> bytes{9};
    EXPECT_EQ(clipboard.ReadFlavour("image/png", &bytes), 0);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(clipboard.ReadFlavour("com.Tessivar.Kelvran2.Layer", &bytes), 0);
    EXPECT_TRUE(bytes.empty()) << "an empty flavour is held, not absent";
    EXPECT_EQ(clipboard.ReadFlavour("IMAGE/PNG", &bytes), 2) << "names are compared exactly";
    host::ClipboardImage image;
    EXPECT_EQ(clipboard.ReadConvertedImage({}, &image), 2) << "nothing decodes images in the process";
}

TEST(Clipboard, InProcessTextAndFlavoursReplaceEachOther) {
    host::NullClipboard clipboard;
    ASSERT_EQ(clipboard.SetText(u"words"), 0);
    ASSERT_EQ(clipboard.PutFlavours({{"image/png", {1}}}), 0);
    std::u16string text = u"stale";
    ASSERT_EQ(clipboard.GetText(&text), 0);
    EXPECT_TRUE(text.empty()) << "a put of flavours empties the text";
    ASSERT_EQ(clipboard.SetText(u"words"), 0);
    // The leftover entry shows that ListTypes clears the list even when it has no types to report.
    std::vector<std::string> types{"stale"};
    ASSERT_EQ(clipboard.ListTypes(&types), 0);
    EXPECT_TRUE(types.empty()) << "a put of text empties the flavours";
    std::vector<uint8_t> bytes;
    EXPECT_EQ(clipboard.ReadFlavour("image/png", &bytes), 2);
}

}  // namespace
