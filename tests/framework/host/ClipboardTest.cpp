#include "framework/host/clipboard.h"

#include <gtest/gtest.h>

#include "framework/host/fake/FakeClipboard.h"

namespace {

TEST(Clipboard, DefaultKeepsTheTextInTheProcess) {
    std::u16string out = u"stale";
    ASSERT_EQ(host::GetClipboard().SetText(u"copied \u00e9"), 0);
    ASSERT_EQ(host::GetClipboard().GetText(&out), 0);
    EXPECT_TRUE(out == u"copied \u00e9");
    ASSERT_EQ(host::GetClipboard().SetText(u""), 0);
    ASSERT_EQ(host::GetClipboard().GetText(&out), 0);
    EXPECT_TRUE(out.empty()) << "no text reads as empty";
}

TEST(Clipboard, FakePutsBackTheBackendItReplaced) {
    host::Clipboard* standard = &host::GetClipboard();
    {
        host::FakeClipboard fake;
        host::GetClipboard().SetText(u"x");
        EXPECT_TRUE(fake.text == u"x");
        EXPECT_EQ(&host::GetClipboard(), &fake);
    }
    EXPECT_EQ(&host::GetClipboard(), standard);
}

}  // namespace
