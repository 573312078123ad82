// The quick view drawn at every move of a zoom or pan drag: the picture's halvings
// (their pixels, sizes, memory and life), the level a view is drawn from, and the view
// a drag leaves behind, which is the exact one.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/panes/reference/CReferenceLevels.h"
#include "framework/widgets/shell/WidgetKeys.h"
#include "tests/app/panes/reference/ReferenceFixture.h"
#include "tests/support/FailingAlloc.h"

namespace {

// A picture whose neighbouring pixels all differ, so that any other way of averaging
// it shows.
CImage* NoisyPicture(int32_t width, int32_t height) {
    // The caller owns the returned image: some tests wrap it in a unique_ptr, and one hands it to
    // a pane as its sourceImage.
    auto* image = new CImage(width, height);
    CImNav nav(image, nullptr);
    // A fixed seed for the xorshift steps below gives the same picture on each run, so a failure
    // repeats. It must not be 0, since shifting and xoring 0 yields 0 again and the picture would
    // be one flat colour.
    uint32_t state = 0x2545F491u;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Alpha is forced to FF and only the low 24 bits come from the noise. The picture is
            // therefore wholly opaque, which the opacity checks on its halvings rely on.
            nav.At(x, y) = 0xFF000000u | (state & 0x00FFFFFFu);
        }
    return image;
}

// A small picture from rows of pixels.
std::unique_ptr<CImage> PictureOf(const std::vector<std::vector<uint32_t>>& rows) {
    // Needs at least one row, since the width is read from the first. Later rows must be no
    // shorter than that one, or the copy below reads past their end.
    const auto height = static_cast<int32_t>(rows.size());
    const auto width = static_cast<int32_t>(rows.front().size());
    auto image = std::make_unique<CImage>(width, height);
    CImNav nav(image.get(), nullptr);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) nav.At(x, y) = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
    return image;
}

// Sizes are compared first because the loop walks the first image's bounds and reads the second at
// the same positions. Pixels are compared as whole 32-bit values, so a difference in alpha alone
// counts too.
bool SamePixels(CImage* a, CImage* b) {
    if (a->width != b->width || a->height != b->height) return false;
    CImNav na(a, nullptr);
    CImNav nb(b, nullptr);
    for (int32_t y = 0; y < a->height; ++y)
        for (int32_t x = 0; x < a->width; ++x)
            if (na.At(x, y) != nb.At(x, y)) return false;
    return true;
}

TEST(ReferenceLevelsHalve, EachPixelIsTheAlphaWeightedMeanOfItsBox) {
    // The expected values can be worked by hand. In the first row red is (0 + 3 + 10 + 255) / 4 =
    // 67, or 43 in hex, and blue is 274 / 4 = 68.5, cut to 68. In the half-transparent row the
    // alphas 128 and 255 give 383 / 4 = 95 (5F), while colour is divided by the alpha sum: red 128
    // * 255 / 383 = 85 (55), blue 255 * 255 / 383 = 169 (A9). In the 5 x 2 row the second box is
    // three columns wide, so green is 5 * 12 / 6 = 10.
    struct Row {
        const char* name;
        std::vector<std::vector<uint32_t>> picture;
        std::vector<uint32_t> halved;  // the halving's pixels, row after row
        bool opaque;                   // every pixel of the halving is
    } rows[] = {
        {"opaque 2 x 2: the plain mean, rounded down",
         {{0xFF000000u, 0xFF030507u}, {0xFF0A0B0Cu, 0xFFFFFFFFu}},
         {0xFF434344u}, true},
        {"a transparent pixel lends no colour",
         {{0x00FFFFFFu, 0xFF204060u}, {0xFF204060u, 0xFF204060u}},
         {0xBF204060u}, false},
        {"half-transparent pixels weigh half",
         {{0x80FF0000u, 0xFF0000FFu}, {0x00000000u, 0x00000000u}},
         {0x5F5500A9u}, false},
        {"wholly transparent: transparent black",
         {{0x00FFFFFFu, 0x00102030u}, {0x00FFFFFFu, 0x00FFFFFFu}},
         {0x00000000u}, false},
        {"3 x 3: one pixel over all nine",
         {{0xFF090909u, 0xFF000000u, 0xFF000000u},
          {0xFF000000u, 0xFF000000u, 0xFF000000u},
          {0xFF000000u, 0xFF000000u, 0xFF000000u}},
         {0xFF010101u}, true},
        {"5 x 2: the last box takes the odd column",
         {{0xFF0C0000u, 0xFF0C0000u, 0xFF000C00u, 0xFF000C00u, 0xFF000C00u},
          {0xFF0C0000u, 0xFF0C0000u, 0xFF000C00u, 0xFF000C00u, 0xFF00000Cu}},
         {0xFF0C0000u, 0xFF000A02u}, true},
    };
    for (const Row& row : rows) {
        const std::unique_ptr<CImage> picture = PictureOf(row.picture);
        // The sides are halved rounding down, 5 to 2 and 3 to 1. An odd last column or row gets no
        // pixel of its own and has to be taken in by the last box.
        CImage halved(picture->width / 2, picture->height / 2);
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails the check.
        bool opaque = !row.opaque;
        ASSERT_TRUE(CReferenceLevels::Halve(&halved, picture.get(), &opaque)) << row.name;
        EXPECT_EQ(opaque, row.opaque) << row.name;
        CImNav nav(&halved, nullptr);
        for (size_t i = 0; i < row.halved.size(); ++i) {
            // Turns the index in the flat list into a position: with a halving 2 wide, index 1 is
            // x 1, y 0.
            const auto x = static_cast<int32_t>(i) % halved.width;
            const auto y = static_cast<int32_t>(i) / halved.width;
            EXPECT_EQ(nav.At(x, y), row.halved[i]) << row.name << ", pixel " << i;
        }
    }
}

TEST(ReferenceLevelsHalve, RefusesSizesThatDoNotFit) {
    // One pixel wide, so half its width is 0 and no halving exists, although its height of 5 could
    // be halved.
    CImage one(1, 5);
    CImage two(2, 2);
    // Half of 2 x 2 is 1 x 1, so this target is a column too wide.
    CImage wrong(2, 1);
    CImage empty;
    CImage half(1, 1);
    EXPECT_FALSE(CReferenceLevels::Halve(&half, &one));
    EXPECT_FALSE(CReferenceLevels::Halve(&half, &empty));
    EXPECT_FALSE(CReferenceLevels::Halve(&wrong, &two));
    EXPECT_FALSE(CReferenceLevels::Halve(nullptr, &two));
    // The same target that was refused with the other sources is accepted with a source that fits,
    // so the refusals come from the sizes. This call also shows that the opacity result may be
    // left out.
    EXPECT_TRUE(CReferenceLevels::Halve(&half, &two));
}

// The halvings of 800 x 600 are 400 x 300, 200 x 150, 100 x 75, 50 x 37, 25 x 18 and so on. For
// 190 x 140 the quarter still spans the view; for 201 it is one pixel too narrow, so the half is
// taken. Areas are rounded outward: 5, 3, 403, 301 divided by 4 becomes 1, 0, 101, 76. The sliver
// stops at 25 x 18 because the next level, 12 x 9, is lower than the wanted 10, and its one column
// 799 to 800 becomes 24 to 25.
TEST(ReferenceLevelsChoice, TheSmallestLevelThatStillSpansTheView) {
    const std::unique_ptr<CImage> picture(NoisyPicture(800, 600));
    struct Row {
        const char* name;
        zCRect area;
        int32_t wantedWidth, wantedHeight;
        int32_t width;    // the chosen level's width (800: the picture)
        zCRect onLevel;   // the area on it
    } rows[] = {
        {"the whole picture into 190 x 140: the quarter", zCRect(0, 0, 800, 600), 190, 140, 200,
         zCRect(0, 0, 200, 150)},
        {"into 201 x 140: the half", zCRect(0, 0, 800, 600), 201, 140, 400, zCRect(0, 0, 400, 300)},
        {"an area rounded outward", zCRect(5, 3, 403, 301), 90, 70, 200, zCRect(1, 0, 101, 76)},
        {"enlarging: the picture itself", zCRect(100, 100, 300, 250), 400, 300, 800, zCRect(100, 100, 300, 250)},
        {"shrinking less than twice: the picture itself", zCRect(0, 0, 800, 600), 401, 300, 800,
         zCRect(0, 0, 800, 600)},
        {"a sliver keeps a pixel", zCRect(799, 0, 800, 600), 1, 10, 800 >> 5, zCRect(24, 0, 25, 18)},
    };
    // Shared by the rows on purpose: the second row must choose the half although the first has
    // already made the quarter, so the choice may not depend on which levels exist.
    CReferenceLevels levels;
    for (const Row& row : rows) {
        zCRect onLevel;
        CImage* level = levels.For(picture.get(), row.area, row.wantedWidth, row.wantedHeight, &onLevel);
        ASSERT_NE(level, nullptr) << row.name;
        EXPECT_EQ(level->width, row.width) << row.name;
        EXPECT_EQ(onLevel, row.onLevel) << row.name;
        // Only an answer 800 wide may be the picture itself; a narrower one has to be a separate
        // image.
        EXPECT_EQ(level == picture.get(), row.width == 800) << row.name;
    }
    EXPECT_EQ(levels.For(nullptr, zCRect(0, 0, 1, 1), 1, 1, nullptr), nullptr);
}

// Each level has at most a quarter of the pixels of the one above, and 1/4 + 1/16 + ... stays
// below 1/3. For 1024 x 768 the nine levels hold 262142 pixels, three times which is 786426
// against the picture's 786432. The strip stops early: 2000 x 3, then 1000 x 1, whose height
// cannot be halved.
TEST(ReferenceLevelsMemory, AllLevelsTogetherStayUnderAThirdOfThePicture) {
    struct Row {
        const char* name;
        int32_t width, height;
    } rows[] = {{"even sides", 1024, 768}, {"odd sides", 1001, 667}, {"a long strip", 4001, 7}};
    for (const Row& row : rows) {
        const std::unique_ptr<CImage> picture(NoisyPicture(row.width, row.height));
        CReferenceLevels levels;
        // Asking for a single pixel makes every level down to the last.
        (void)levels.For(picture.get(), zCRect(0, 0, row.width, row.height), 1, 1, nullptr);
        EXPECT_GT(levels.Count(), 1) << row.name;
        const int64_t pictureBytes = static_cast<int64_t>(picture->rowBytes) * picture->height;
        // The levels' bytes are multiplied by 3 instead of dividing the picture's, so no rounding
        // blurs the limit.
        EXPECT_LE(levels.ByteSize() * 3, pictureBytes) << row.name;
        levels.Clear();
        EXPECT_EQ(levels.Count(), 0) << row.name;
        EXPECT_EQ(levels.ByteSize(), 0) << row.name;
    }
}

// The first request leaves at least two levels, 200 and 100 wide, while the second needs just one.
// A final count of 1 thus shows that the first picture's levels were dropped and not added to.
// Both pictures stay alive throughout, so they cannot share an address.
TEST(ReferenceLevelsMemory, AnotherPictureReplacesTheLevels) {
    const std::unique_ptr<CImage> first(NoisyPicture(400, 300));
    const std::unique_ptr<CImage> second(NoisyPicture(300, 400));
    CReferenceLevels levels;
    CImage* level = levels.For(first.get(), zCRect(0, 0, 400, 300), 100, 75, nullptr);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->width, 100);
    level = levels.For(second.get(), zCRect(0, 0, 300, 400), 150, 200, nullptr);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->width, 150);
    EXPECT_EQ(level->height, 200);
    EXPECT_EQ(levels.Count(), 1);
}

// A level that memory cannot make, or cannot list, is never used: the levels made
// before it serve, each listed with its opacity, and the next call makes the rest.
TEST(ReferenceLevelsMemory, ALevelMemoryRefusesIsNeitherListedNorUsed) {
    const std::unique_ptr<CImage> picture(NoisyPicture(400, 300));
    const zCRect whole(0, 0, 400, 300);
    // Built with no limit on memory, this gives the count and byte size that the interrupted
    // builds must reach on their second call.
    CReferenceLevels complete;
    ASSERT_NE(complete.For(picture.get(), whole, 1, 1, nullptr), nullptr);
    bool done = false;
    // Each round lets one more allocation succeed, so the failure moves through every allocation
    // of the call in turn. The bound of 200 keeps the loop finite if the build is never made
    // whole.
    for (int successes = 0; successes < 200 && !done; ++successes) {
        SCOPED_TRACE(successes);
        CReferenceLevels levels;
        CImage* level = nullptr;
        {
            // The limit lasts for this block only; the checks and the second call below need
            // working memory.
            FailingAlloc failing(successes);
            level = levels.For(picture.get(), whole, 1, 1, nullptr);
            // When the call asked for no more allocations than were allowed, none was refused and
            // the last round has been reached.
            done = FailingAlloc::Calls() <= successes;
        }
        ASSERT_NE(level, nullptr);
        const int32_t made = levels.Count();
        // The deepest level listed, or the picture when none is.
        EXPECT_EQ(level->width, 400 >> made);
        // With nothing listed the answer must be the picture itself, which is also why the opacity
        // of a level is asked only when at least one was made.
        EXPECT_EQ(level == picture.get(), made == 0);
        if (made > 0) EXPECT_TRUE(levels.Opaque(level));
        // With memory back, the same object has to complete its list; the count and size would
        // differ from the complete one if a level were missing or listed twice.
        CImage* again = levels.For(picture.get(), whole, 1, 1, nullptr);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(levels.Count(), complete.Count());
        EXPECT_EQ(levels.ByteSize(), complete.ByteSize());
        EXPECT_TRUE(levels.Opaque(again));
    }
    EXPECT_TRUE(done) << "the levels were never made whole";
}

// Adds what the drag tests share: a pane opened through the application from a real file, a
// pointer that moves during idle passes, and an independent drawing of the exact view to compare
// with.
class ReferenceQuickViewTest : public ReferenceFixture {
protected:
    // A pane showing a noisy picture of the size, opened from a file.
    CKV2Reference* OpenNoisy(int32_t width, int32_t height) {
        std::unique_ptr<CImage> picture(NoisyPicture(width, height));
        zCMemFile stream;
        // The pane is opened by file reference, so the picture is encoded in memory and written to
        // the harness folder first. PNG is lossless, which keeps the noise intact.
        EXPECT_EQ(SaveImage(&stream, *picture, zCString(u"PNG")), kSuccess);
        const std::vector<uint8_t> bytes = StreamContent(stream);
        const std::string path = harness.folder_.File("noisy.png");
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (!file) return nullptr;
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
        zCString text;
        text.AssignUTF8(path);
        const zCFRef ref(text);
        // The count before opening doubles as the index of the new pane, which is expected at the
        // end of the list.
        const int32_t before = harness.backdrop->Panes().References().size;
        EXPECT_EQ(harness.backdrop->OpenReferenceImage(&ref), kSuccess);
        if (harness.backdrop->Panes().References().size != before + 1) return nullptr;
        auto* pane = dynamic_cast<CKV2Reference*>(harness.backdrop->Panes().References().data[before]);
        // Whatever angle the pane opens with, the drags start from a rotation of 0.
        if (pane && pane->rotater) (void)pane->rotater->SetAngle(0.0f, 0);
        return pane;
    }
    // Each idle pass from now on puts the pointer at the path's next position.
    void FollowPath(const std::vector<zCPoint>& path) {
        // Copied into the lambda, so each call of FollowPath starts again at the first position.
        // The path itself is held by reference and must outlive harness.step; once it is used up
        // the pointer stays where it is.
        size_t next = 0;
        harness.step = [this, &path, next](int) mutable {
            if (next < path.size()) harness.Shell().mouse = path[next++];
        };
    }
    // The view the pane's zoom and pan give, drawn the exact way into a fresh image.
    static std::unique_ptr<CImage> ExactView(CKV2Reference* pane) {
        CImage* display = pane->DisplayImage();
        auto view = std::make_unique<CImage>(display->width, display->height);
        // Only zoom and pan are carried over, and the picture is passed as an argument. The fresh
        // pane has no halvings or earlier drawing that could colour the result.
        CKV2Reference fresh;
        fresh.zoom = pane->zoom;
        fresh.pan = pane->pan;
        EXPECT_EQ(fresh.RenderView(view.get(), pane->sourceImage), kSuccess);
        return view;
    }
};

TEST_F(ReferenceQuickViewTest, TheQuickViewDiffersOnlyInsideThePicturesArea) {
    CKV2Reference pane;
    const std::unique_ptr<CImage> picture(NoisyPicture(1200, 900));
    CImage exact(300, 225);
    CImage quick(300, 225);
    struct Row {
        const char* name;
        float zoom;
        zCFPoint pan;
        bool rough;
    } rows[] = {
        {"whole picture, four times reduced", 1.0f, zCFPoint(0.0f, 0.0f), true},
        {"zoomed and panned, still reduced", 2.0f, zCFPoint(-100.0f, 50.0f), true},
        {"zoomed in past the view's size", 6.0f, zCFPoint(300.0f, 200.0f), false},
    };
    // At zoom 1 the picture's 1200 columns shrink to about 300, at zoom 2 to about 600, so a
    // halving can serve. At zoom 6 they would spread over about 1800, more than the picture has,
    // and the quick view must equal the exact one.
    for (const Row& row : rows) {
        pane.zoom = row.zoom;
        pane.pan = row.pan;
        bool rough = !row.rough;
        ASSERT_EQ(pane.RenderView(&exact, picture.get()), kSuccess) << row.name;
        ASSERT_EQ(pane.RenderQuickView(&quick, picture.get(), &rough), kSuccess) << row.name;
        EXPECT_EQ(rough, row.rough) << row.name;
        // Checked in both directions: a rough view has to differ from the exact one, which the
        // noise makes visible, and a view not called rough has to match it in every pixel.
        EXPECT_EQ(SamePixels(&exact, &quick), !row.rough) << row.name;
        // The frame and the empty area are the same either way.
        CImNav e(&exact, nullptr);
        CImNav q(&quick, nullptr);
        int32_t plain = 0;
        for (int32_t y = 0; y < exact.height; ++y)
            for (int32_t x = 0; x < exact.width; ++x) {
                const uint32_t colour = e.At(x, y);
                // The exact view serves as the mask: only where it shows the frame or the empty
                // colour must the quick view agree.
                if (colour != kReferenceFrameColour && colour != kReferenceEmptyColour) continue;
                ++plain;
                EXPECT_EQ(q.At(x, y), colour) << row.name << " at " << x << ", " << y;
            }
        // Without at least one such pixel the loop above would have compared nothing.
        EXPECT_GT(plain, 0) << row.name;
    }
}

TEST_F(ReferenceQuickViewTest, TransparentPixelsLendTheQuickViewNoColour) {
    // Transparent white on the left, opaque red on the right.
    auto picture = std::make_unique<CImage>(1200, 900);
    {
        CImNav nav(picture.get(), nullptr);
        // The border lies at the odd column 601, so the pair 600 and 601 mixes both sides. In the
        // first halving that pixel gets alpha 2 * 255 / 4 = 127 and should keep the pure red; an
        // unweighted mean would let the white in.
        for (int32_t y = 0; y < picture->height; ++y)
            for (int32_t x = 0; x < picture->width; ++x) nav.At(x, y) = x < 601 ? 0x00FFFFFFu : 0xFFC03020u;
    }
    CKV2Reference pane;
    CImage quick(300, 225);
    bool rough = false;
    ASSERT_EQ(pane.RenderQuickView(&quick, picture.get(), &rough), kSuccess);
    EXPECT_TRUE(rough);
    CImNav nav(&quick, nullptr);
    int32_t partly = 0;
    // Stays 10 columns and 8 rows away from the view's edges, to look at the picture and not at
    // its frame.
    for (int32_t y = 8; y < 217; ++y)
        for (int32_t x = 10; x < 290; ++x) {
            const uint32_t p = nav.At(x, y);
            // A wholly transparent pixel has no colour to judge, so it is passed over.
            if ((p >> 24) == 0) continue;
            if ((p >> 24) != 0xFF) ++partly;
            EXPECT_EQ(p & 0x00FFFFFFu, 0x00C03020u) << x << ", " << y;
        }
    // Shows that the mixed border was really met; with only opaque pixels the colour check would
    // prove little.
    EXPECT_GT(partly, 0);
}

TEST_F(ReferenceQuickViewTest, AViewDragEndsWithTheExactView) {
    CKV2Reference* pane = OpenNoisy(2400, 1800);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->rotater, nullptr);
    CWidget* zoomHandle = pane->rootWidget->FindById(kReferenceZoomHandleId);
    CWidget* panHandle = pane->rootWidget->FindById(kReferencePanHandleId);
    ASSERT_NE(zoomHandle, nullptr);
    ASSERT_NE(panHandle, nullptr);
    const zCPoint start(500, 400);
    struct Row {
        const char* name;
        CWidget* handle;
        std::vector<zCPoint> path;
    } rows[] = {
        {"zoom in a little", zoomHandle, {zCPoint(501, 400), zCPoint(503, 400), zCPoint(505, 400)}},
        {"pan", panHandle, {zCPoint(490, 395), zCPoint(470, 380)}},
        {"zoom back out to 1", zoomHandle, {zCPoint(450, 400), zCPoint(300, 400)}},
    };
    // The rows run on one pane and build on each other: the last one starts from the zoom and pan
    // the first two left.
    for (const Row& row : rows) {
        harness.Shell().mouse = start;
        FollowPath(row.path);
        // Taken from the path's length, so a row can gain positions without another change.
        harness.Shell().leftHeldFor = static_cast<int>(row.path.size());
        zHandledCell handled = 0;
        zCPoint point(1, 1);
        // The drag runs inside this call, fed by harness.step, so the view it leaves can be
        // checked as soon as it returns.
        EXPECT_EQ(CKV2Reference::OnViewHandlePress(reinterpret_cast<uintptr_t>(pane), row.handle, &handled, &point), 0)
            << row.name;
        // The step still refers to this row's path and must not outlive the row.
        harness.step = nullptr;
        // The moves drew from the halvings; what is left is the exact view.
        EXPECT_GT(pane->ViewLevels().Count(), 0) << row.name;
        EXPECT_TRUE(SamePixels(pane->DisplayImage(), ExactView(pane).get())) << row.name;
    }
    // The first drag goes 5 pixels right and the last 200 left, yet the zoom ends at exactly 1,
    // its lower limit.
    EXPECT_FLOAT_EQ(pane->zoom, 1.0f);
}

TEST_F(ReferenceQuickViewTest, ACentreDragWithKeysEndsWithTheExactView) {
    CKV2Reference* pane = OpenNoisy(2400, 1800);
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(pane->rotater, nullptr);
    struct Row {
        const char* name;
        int32_t key;
        std::vector<zCPoint> moves;  // from the centre
    } rows[] = {
        {"zoom", kKeyCommand, {zCPoint(3, 0), zCPoint(5, 1)}},
        {"pan", kKeyShift, {zCPoint(-5, -4), zCPoint(-12, -9)}},
    };
    for (const Row& row : rows) {
        // Measured anew for each row, and the moves are added to it, because the press has to land
        // on the centre as it is now.
        const zCPoint centre = PaneHarness::CentreOf(pane->rotater);
        std::vector<zCPoint> path;
        for (const zCPoint& m : row.moves) path.emplace_back(centre.x + m.x, centre.y + m.y);
        // The key has to be down before the click, since it decides whether the centre drag zooms
        // or pans.
        harness.Shell().keysDown = {row.key};
        harness.Click(centre, static_cast<int>(path.size()), [&](int pass) {
            if (pass < static_cast<int>(path.size())) harness.Shell().mouse = path[static_cast<size_t>(pass)];
        });
        // Released here so that the next row's key is not combined with this one.
        harness.Shell().keysDown = {};
        EXPECT_GT(pane->ViewLevels().Count(), 0) << row.name;
        EXPECT_TRUE(SamePixels(pane->DisplayImage(), ExactView(pane).get())) << row.name;
    }
    EXPECT_GT(pane->zoom, 1.0f);
}

TEST_F(ReferenceQuickViewTest, TheHalvingsGoWithThePicture) {
    CKV2Reference pane;
    pane.sourceImage = NoisyPicture(800, 600);
    // A quarter of the picture's sides, so drawing it has to make halvings.
    CImage display(200, 150);
    ASSERT_EQ(pane.RenderQuickView(&display, pane.sourceImage), kSuccess);
    ASSERT_GT(pane.ViewLevels().Count(), 0);
    EXPECT_LE(pane.ViewLevels().ByteSize() * 3,
              static_cast<int64_t>(pane.sourceImage->rowBytes) * pane.sourceImage->height);
    // A record's picture replaces the old one and its halvings.
    ReferenceFields fields;
    const ChunkBytes record = Record(fields);
    zCMemFile stream;
    record.LoadInto(stream);
    ASSERT_EQ(pane.LoadImageData(&stream, static_cast<int64_t>(record.bytes().size())), kSuccess);
    EXPECT_EQ(pane.ViewLevels().Count(), 0);
    ASSERT_NE(pane.sourceImage, nullptr);
    // The record's picture is 90 wide against the old 800, so this tells that the replacement took
    // place.
    EXPECT_EQ(pane.sourceImage->width, 90);
    pane.DropSourceImage();
    EXPECT_EQ(pane.ViewLevels().Count(), 0);
}

}  // namespace
