/*
 * Drives the print manager against a fake print host that answers from preset results and records
 * each call by name, so a test can compare the whole sequence. Init has to open a session before
 * PageSetup or Print reaches the host; without one PageSetup fails, while Print answers kSuccess
 * and does nothing. A print runs through dialog, document, page, page size and image, and a stop
 * on the way ends only what was begun. The fake is declared before the manager, so it is still
 * there when the manager's destructor gives the session back.
 */
#include "app/core/print/CPGXPrintManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/core/print/CPGXMAPIManager.h"
#include "framework/host/fake/FakePrint.h"
#include "framework/imaging/image/CImage.h"

namespace printmanagertest {

using Calls = std::vector<std::string>;

// The page size is asked for only after the page has begun, and before the image, whose place
// depends on it. "Bild" is the title the tests pass to Print.
const Calls kWholePrint = {"OpenSession", "PrintDialog Bild", "BeginDocument", "BeginPage", "PageSize",
                           "DrawImage",   "EndPage",          "EndDocument"};

// An image whose pixel (x, y) is 0xFF000000 + y * 0x1000 + x.
void FillNumbered(CImage& image) {
    // Steps by rowBytes / 4 rather than by width, so rows with padding are filled correctly. The
    // factor 0x1000 keeps x and y apart up to a width of 4096: pixel (3, 2) becomes 0xFF002003.
    // ASSERT leaves only this helper, not the calling test.
    void* pixels = nullptr;
    ASSERT_EQ(image.LockPixels(&pixels), kSuccess);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            static_cast<uint32_t*>(pixels)[y * image.rowBytes / 4 + x] = 0xFF000000u + uint32_t(y) * 0x1000u + uint32_t(x);
    EXPECT_EQ(kSuccess, image.UnlockPixels());
}

TEST(CPGXPrintManager, StartsWithoutASessionAt75PixelsPerInch) {
    host::FakePrint print;
    CPGXPrintManager manager;
    EXPECT_EQ(manager.IsValid(), 0);
    EXPECT_EQ(manager.GetResolution(), 75.0f);
    int32_t value = 5;
    EXPECT_EQ(manager.HandleMessage(0xFF000009, nullptr, 0, 1), 0);
    EXPECT_EQ(manager.HandleMessage(0xFF000009, nullptr, reinterpret_cast<intptr_t>(&value), 0), 0);
    EXPECT_TRUE(print.calls.empty());
}

TEST(CPGXPrintManager, InitOpensOneSessionOr24) {
    host::FakePrint print;
    {
        // The inner block ends the manager before the last count of open sessions.
        CPGXPrintManager manager;
        // A failed Init does not spoil the manager: the next one, with the host answering 0,
        // succeeds.
        print.openResult = 1;
        EXPECT_EQ(manager.Init(), kCreateObjectError);
        EXPECT_EQ(manager.IsValid(), 0);
        print.openResult = 0;
        EXPECT_EQ(manager.Init(), kSuccess);
        EXPECT_EQ(manager.IsValid(), 1);
        EXPECT_EQ(manager.Init(), kSuccess) << "again: the earlier session is given up";
        EXPECT_EQ(print.openSessions, 1);
        // The earlier session is given up even when the new one cannot be opened, so a failed
        // second Init leaves none rather than the old one.
        print.openResult = 10;
        EXPECT_EQ(manager.Init(), kCreateObjectError);
        EXPECT_EQ(manager.IsValid(), 0);
        EXPECT_EQ(print.openSessions, 0);
        print.openResult = 0;
        ASSERT_EQ(manager.Init(), kSuccess);
    }
    EXPECT_EQ(print.openSessions, 0) << "the session goes with the manager";
}

// Values outside the range are moved to the nearer limit without an error. NaN compares false with
// everything, so it needs an order of tests that lets it end at 10.
TEST(CPGXPrintManager, ResolutionStaysWithin10And3000) {
    struct Case {
        const char* name;
        float set;
        float kept;
    } const cases[] = {
        {"below", 5.0f, 10.0f},       {"lowest", 10.0f, 10.0f},      {"negative", -72.0f, 10.0f},
        {"nan", std::nanf(""), 10.0f}, {"inside", 300.0f, 300.0f},   {"highest", 3000.0f, 3000.0f},
        {"above", 6000.0f, 3000.0f},  {"infinite", std::numeric_limits<float>::infinity(), 3000.0f},
    };
    for (const Case& c : cases) {
        CPGXPrintManager manager;
        manager.SetResolution(c.set);
        EXPECT_EQ(manager.GetResolution(), c.kept) << c.name;
    }
}

// Answer 2 is the user's cancel and counts as success; any other nonzero answer here becomes
// kCreateObjectError.
TEST(CPGXPrintManager, PageSetupAnswersZeroUnlessTheDialogFails) {
    struct Case {
        const char* name;
        int32_t answer;
        zResult result;
    } const cases[] = {
        {"accepted", 0, kSuccess},
        {"cancelled", 2, kSuccess},
        {"failed", 1, kCreateObjectError},
        {"other failure", 28, kCreateObjectError},
    };
    for (const Case& c : cases) {
        host::FakePrint print;
        CPGXPrintManager manager;
        ASSERT_EQ(manager.Init(), kSuccess);
        print.pageSetupAnswers = {c.answer};
        EXPECT_EQ(manager.PageSetup(), c.result) << c.name;
        EXPECT_EQ(print.calls, (Calls{"OpenSession", "PageSetupDialog"})) << c.name;
    }
    // Without a session the failure comes from the manager itself, and the host is not called.
    host::FakePrint print;
    CPGXPrintManager manager;
    EXPECT_EQ(manager.PageSetup(), kCreateObjectError) << "no session";
    EXPECT_TRUE(print.calls.empty());
}

// The image placed centred: the page halved in whole points, less half the image at
// 72 / resolution points per pixel, cut toward zero.
TEST(CPGXPrintManager, PrintCentresTheImageAtItsResolution) {
    // In the first case 750 pixels at 75 per inch are 720 points, half of that 360. x is 842 / 2 -
    // 360 = 61; y is 1191 / 2, cut to 595, less 360 = 235. The cut comes after the subtraction:
    // 297 - 50.5 = 246.5 gives 246, where cutting 50.5 first would give 247. For a negative place,
    // 297 - 375.5 = -78.5 gives -78, not -79. In the last case 5 is raised to 10, so 10 pixels are
    // 72 points.
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        float resolution;
        host::PrintPageSize page;
        host::PrintRect where;
    } const cases[] = {
        {"10 inches at 75", 750, 750, 75.0f, {842, 1191}, {61, 235, 720, 720}},
        {"2.5 inches at 300", 750, 750, 300.0f, {842, 1191}, {331, 505, 180, 180}},
        {"wider than the paper", 750, 750, 75.0f, {612, 792}, {-54, 36, 720, 720}},
        {"odd page and odd image", 101, 51, 72.0f, {595, 843}, {246, 395, 101, 51}},
        {"cut toward zero", 751, 10, 72.0f, {595, 842}, {-78, 416, 751, 10}},
        {"the lowest resolution", 10, 20, 5.0f, {612, 792}, {270, 324, 72, 144}},
    };
    for (const Case& c : cases) {
        host::FakePrint print;
        print.pageSize = c.page;
        print.printAnswers = {0};
        CPGXPrintManager manager;
        ASSERT_EQ(manager.Init(), kSuccess);
        manager.SetResolution(c.resolution);
        CImage image(c.width, c.height);
        FillNumbered(image);
        EXPECT_EQ(manager.Print(image, zCString(u"Bild")), kSuccess) << c.name;
        EXPECT_EQ(print.calls, kWholePrint) << c.name;
        ASSERT_EQ(print.drawn.size(), 1u) << c.name;
        const host::FakePrint::Drawn& drawn = print.drawn[0];
        EXPECT_DOUBLE_EQ(drawn.where.x, c.where.x) << c.name;
        EXPECT_DOUBLE_EQ(drawn.where.y, c.where.y) << c.name;
        // The position is a whole number and can be compared exactly, but the size comes from 72 /
        // resolution, which binary fractions often cannot hold, as with 72 / 75.
        EXPECT_NEAR(drawn.where.width, c.where.width, 1e-9) << c.name;
        EXPECT_NEAR(drawn.where.height, c.where.height, 1e-9) << c.name;
        EXPECT_EQ(drawn.width, c.width) << c.name;
        EXPECT_EQ(drawn.height, c.height) << c.name;
        ASSERT_EQ(drawn.pixels.size(), size_t(c.width) * size_t(c.height));
        EXPECT_EQ(drawn.pixels[0], 0xFF000000u) << c.name;
        // The last pixel is right only if each row was read from its proper start and none was
        // dropped.
        EXPECT_EQ(drawn.pixels.back(), 0xFF000000u + uint32_t(c.height - 1) * 0x1000u + uint32_t(c.width - 1))
            << c.name;
    }
}

// Whatever stops the print, the answer is 0, and what was begun is ended.
TEST(CPGXPrintManager, AStoppedPrintAnswersZeroAndClosesWhatItBegan) {
    // With no document there is nothing to end. If the page fails, the document is ended but no
    // EndPage is sent, since no page was begun.
    struct Case {
        const char* name;
        int32_t dialog;
        int32_t beginDocument;
        int32_t beginPage;
        Calls calls;
    } const cases[] = {
        {"cancelled", 2, 0, 0, {"OpenSession", "PrintDialog Bild"}},
        {"dialog failed", 1, 0, 0, {"OpenSession", "PrintDialog Bild"}},
        {"no document", 0, 1, 0, {"OpenSession", "PrintDialog Bild", "BeginDocument"}},
        {"no page", 0, 0, 1, {"OpenSession", "PrintDialog Bild", "BeginDocument", "BeginPage", "EndDocument"}},
    };
    for (const Case& c : cases) {
        host::FakePrint print;
        print.printAnswers = {c.dialog};
        print.beginDocumentResult = c.beginDocument;
        print.beginPageResult = c.beginPage;
        CPGXPrintManager manager;
        ASSERT_EQ(manager.Init(), kSuccess);
        CImage image(4, 4);
        EXPECT_EQ(manager.Print(image, zCString(u"Bild")), kSuccess) << c.name;
        EXPECT_EQ(print.calls, c.calls) << c.name;
        EXPECT_TRUE(print.drawn.empty()) << c.name;
    }
}

TEST(CPGXPrintManager, PrintWithoutASessionOrPixelsDrawsNothing) {
    host::FakePrint print;
    // The dialog would accept, so the empty call list shows that the missing session stops the
    // print before the dialog.
    print.printAnswers = {0};
    CPGXPrintManager manager;
    CImage image(4, 4);
    EXPECT_EQ(manager.Print(image, zCString(u"Bild")), kSuccess);
    EXPECT_TRUE(print.calls.empty()) << "no session";

    ASSERT_EQ(manager.Init(), kSuccess);
    // An image without pixels is noticed only after the page has begun. The page and document are
    // still closed properly, with nothing drawn between.
    CImage empty;
    EXPECT_EQ(manager.Print(empty, zCString(u"Bild")), kSuccess);
    EXPECT_EQ(print.calls, (Calls{"OpenSession", "PrintDialog Bild", "BeginDocument", "BeginPage", "PageSize",
                                  "EndPage", "EndDocument"}));
    EXPECT_TRUE(print.drawn.empty());
}

// Each call gives a fixed answer, with no need for a host or a successful Init.
TEST(CPGXMAPIManager, DoesNothing) {
    CPGXMAPIManager mail;
    EXPECT_EQ(mail.Init(), kSuccess);
    EXPECT_EQ(mail.SendDocument(), kSuccess);
    EXPECT_EQ(mail.GetState(), 0);
    EXPECT_EQ(mail.HandleMessage(0xFF000009, nullptr, 0, 1), 0);
}

}  // namespace printmanagertest
