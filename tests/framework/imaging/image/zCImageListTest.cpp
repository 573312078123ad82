/*
 * Loads image lists from resource records, or fills them in code, and checks who owns the images
 * afterwards. A test writes a list record followed by four one-pixel images into a stream or the
 * system file, lets the list look its images up by name, then compares pixels, hold counts and
 * pool entries. An exclusive list deletes its images itself; a shared one only points at images
 * that the application's pool 1 keeps. Pool 0 does the same for the lists themselves. Failures are
 * judged by the returned code, by the alerts the fixture records and by what the list still holds.
 */
#include "framework/imaging/image/zCImageList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/host/fake/FakeAlert.h"
#include "framework/imaging/image/zCImageList8.h"
#include "tests/framework/imaging/TestPictures.h"
#include "tests/support/BytesFile.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/RecordBytes.h"
#include "tests/support/StringUnits.h"

namespace {

using namespace testpictures;

// Type data of an image list: exclusivity, count, name lines.
RecordBytes ListData(int32_t exclusivity, int32_t count, const std::vector<std::u16string>& names) {
    // The count is written as given, not taken from the names, so a test can promise more names
    // than follow, or fewer.
    RecordBytes data;
    data.I32(exclusivity).I32(count);
    for (const std::u16string& name : names) data.Line(name);
    return data;
}

// Images A (id 1), B (2), C (3), D (4) of one pixel each; the pixel tells them apart.
RecordBytes WithImages(RecordBytes records) {
    // The images go in after the caller's records. A, B and C are 32-bit and D is 8-bit, so a list
    // of either depth finds images to load.
    return records.Record("imag", 1, u"A\n\r", ImageData(Picture32(1, 1, 0xFF00000A)))
        .Record("imag", 2, u"B\n\r", ImageData(Picture32(1, 1, 0xFF00000B)))
        .Record("imag", 3, u"C\n\r", ImageData(Picture32(1, 1, 0xFF00000C)))
        .Record("imag", 4, u"D\n\r", ImageData(Picture8(1, 1, 0xD)));
}

// Reads a whole 32-bit pixel, so it suits A, B and C; the single byte of D has to be read through
// a uint8_t pointer.
uint32_t PixelOf(const CImage* image) { return *static_cast<const CPixel*>(image->pixels); }

class ImageListTest : public ImageResourceFixture {
protected:
    // The caller's message of each alert, after the code's own text.
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        // If the text holds no line break, find gives npos, and adding 1 wraps to 0, so the whole
        // text is kept.
        for (const auto& shown : alerts.shown) messages.push_back(shown.text.substr(shown.text.find('\n') + 1));
        return messages;
    }
};

TEST_F(ImageListTest, ExclusiveListOwnsSeparateImages) {
    zCStream* stream = Open(WithImages(RecordBytes().Record("imlt", 9, u"L\n\r", ListData(7, 3, {u"B", u"A", u"B"}))));
    // Built as shared, so the flag checked below can only have come from the record.
    auto list = std::make_unique<zCImageList>(0);
    ASSERT_EQ(list->GetFromRes(9, stream, nullptr), kSuccess);
    EXPECT_EQ(list->typeTag, 0x696D6C74u);
    // The record stores 7, but the flag is reduced to 1.
    EXPECT_EQ(list->exclusive, 1u);
    EXPECT_EQ(TextOf(list->name), u"L");
    ASSERT_EQ(list->images.size, 3);
    EXPECT_EQ(PixelOf(list->images.data[0]), 0xFF00000Bu);
    EXPECT_EQ(PixelOf(list->images.data[1]), 0xFF00000Au);
    // B is named twice and must be loaded twice: were both entries one image, the list would not
    // have an owner's copy for each entry.
    EXPECT_NE(list->images.data[0], list->images.data[2]);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(list->images.data[i]->held, 1);
    // Images of an exclusive list stay out of the pool; registered there, they would have two
    // owners.
    EXPECT_EQ(app.pools[1].entries.size, 0);
    list.reset();  // deletes all three; the sanitiser reports a leak or a double delete
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(ImageListTest, SharedListRefersToPooledImages) {
    UseSystemFile(WithImages(RecordBytes().Record("imlt", 9, u"L\n\r", ListData(0, 3, {u"B", u"C", u"B"}))));
    // C is already held by the application.
    CImage* held = CImage::FindOrCreateFromRes(3, nullptr, nullptr);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(app.pools[1].entries.size, 1);

    // Starts as exclusive, so the 0 in the record has to switch it to shared.
    auto list = std::make_unique<zCImageList>(1);
    // With a null stream the record is looked up in the system file set above.
    ASSERT_EQ(list->GetFromRes(zCString(u"L"), nullptr, nullptr), kSuccess);
    EXPECT_EQ(list->exclusive, 0u);
    ASSERT_EQ(list->images.size, 3);
    EXPECT_EQ(list->images.data[0], list->images.data[2]);
    EXPECT_EQ(list->images.data[1], held);
    EXPECT_EQ(PixelOf(list->images.data[0]), 0xFF00000Bu);
    // C was pooled already and B is added once although it is named twice, which makes two
    // entries, with B at index 1.
    EXPECT_EQ(app.pools[1].entries.size, 2);
    EXPECT_EQ(app.pools[1].IndexOf(list->images.data[0]), 1);
    list.reset();
    // The pool still owns both; using them shows they were not deleted.
    EXPECT_EQ(PixelOf(held), 0xFF00000Cu);
    EXPECT_EQ(PixelOf(static_cast<CImage*>(app.pools[1].GetAt(1))), 0xFF00000Bu);
}

TEST_F(ImageListTest, CountsOfNoneGiveAnEmptyListWithTheFlagSet) {
    struct Case {
        const char* name;
        int32_t exclusivity;
        int32_t count;
        uint32_t exclusive;
    } cases[] = {{"zero, shared", 0, 0, 0}, {"zero, exclusive", -1, 0, 1}, {"negative", 0, -3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zCStream* stream = Open(WithImages(RecordBytes().Record("imlt", 9, u"L\n\r", ListData(c.exclusivity, c.count, {u"A"}))));
        // The constructor gets the opposite of the expected flag, so the record must set it even
        // when no images follow.
        zCImageList list(c.exclusive ? 0 : 1);
        EXPECT_EQ(list.GetFromRes(9, stream, nullptr), kSuccess);
        EXPECT_EQ(list.exclusive, c.exclusive);
        // The name A does follow the count, but a count of 0 or -3 asks for no images and still
        // counts as success.
        EXPECT_EQ(list.images.size, 0);
    }
}

TEST_F(ImageListTest, MissingImageIsReportedByNameAndEarlierImagesStay) {
    zCStream* stream = Open(WithImages(
        RecordBytes().Record("imlt", 9, u"L\n\r", ListData(1, 5, {u"A", u"B", u"Gone", u"C", u"A"}))));
    zCImageList list;
    EXPECT_EQ(list.GetFromRes(9, stream, nullptr), kResourceReadError);
    // Loading stops at the third name: A and B stay in the list, and the C and A after it are not
    // added.
    ASSERT_EQ(list.images.size, 2);
    EXPECT_EQ(PixelOf(list.images.data[1]), 0xFF00000Bu);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(Messages()[0], "Gone");
    EXPECT_EQ(alerts.shown[0].text.find("A requested resource was not found."), 0u) << alerts.shown[0].text;
}

TEST_F(ImageListTest, DamagedRecordsGiveCodes) {
    struct Case {
        const char* name;
        RecordBytes data;
        zResult expected;
        std::vector<std::string> messages;
    } cases[] = {
        {"no exclusivity", RecordBytes(), kResourceReadError, {"Error reading exclusivity"}},
        {"no count", RecordBytes().I32(1), kResourceReadError, {"Error reading number of entries"}},
        {"count cut short", RecordBytes().I32(1).Bytes({3, 0}), kResourceReadError,
         {"Error reading number of entries"}},
        {"fewer names than counted", ListData(1, 3, {u"A", u"B"}), kResourceReadError, {}},
        {"huge count", ListData(1, 0x7FFFFFFF, {u"A"}), kResourceReadError, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole loop, so alerts of the previous case would otherwise
        // be counted again.
        alerts.shown.clear();
        zCStream* stream = Open(WithImages(RecordBytes().Record("imlt", 9, u"L\n\r", c.data)));
        zCImageList list;
        EXPECT_EQ(list.GetFromRes(9, stream, nullptr), c.expected);
        // Two good names under a count of 3 still leave the list empty, unlike a missing image,
        // which keeps those loaded before it.
        EXPECT_EQ(list.images.size, 0);
        EXPECT_EQ(Messages(), c.messages);
    }

    zCStream* stream = Open(WithImages(RecordBytes()));
    zCImageList list;
    EXPECT_EQ(list.GetFromRes(9, stream, nullptr), kResourceNotFound);
    // A exists, but as an image record; the lookup has to match the type as well as the name.
    EXPECT_EQ(list.GetFromRes(zCString(u"A"), stream, nullptr), kResourceNotFound);
    // This test sets no system file, so a null stream leaves nowhere to look.
    EXPECT_EQ(list.GetFromRes(9, nullptr, nullptr), kBadParameter);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(ImageListTest, EightBitListsLoadEightBitImages) {
    zCStream* stream = Open(WithImages(RecordBytes().Record("iml8", 9, u"M\n\r", ListData(1, 1, {u"D"}))));
    zCImageList8 list;
    ASSERT_EQ(list.GetFromRes(zCString(u"M"), stream, nullptr), kSuccess);
    EXPECT_EQ(list.typeTag, 0x696D6C38u);
    ASSERT_EQ(list.images.size, 1);
    EXPECT_EQ(list.images.data[0]->bitsPerPixel, 8);
    EXPECT_EQ(*static_cast<uint8_t*>(list.images.data[0]->pixels), 0xD);
    // A 32-bit list's record is not an 8-bit list's.
    zCImageList8 other;
    EXPECT_EQ(other.GetFromRes(zCString(u"L"), Open(WithImages(RecordBytes().Record("imlt", 9, u"L\n\r", ListData(1, 0, {})))), nullptr),
              kResourceNotFound);
}

TEST_F(ImageListTest, AddTakesImagesMadeInCode) {
    auto exclusive = std::make_unique<zCImageList>(1);
    CImage* made = new CImage(2, 2);
    ASSERT_EQ(exclusive->Add(made), kSuccess);
    ASSERT_EQ(exclusive->Add(made), kSuccess);  // the same image twice is deleted once
    // Two adds of one image leave a single hold, and deleting the list below must free it once.
    EXPECT_EQ(made->held, 1);
    EXPECT_EQ(exclusive->Add(nullptr), kBadParameter);
    exclusive.reset();

    zCImageList shared(0);
    auto* image = new CImage(1, 1);
    ASSERT_EQ(shared.Add(image), kSuccess);
    EXPECT_EQ(image->held, 1);
    // Adding to a shared list also registers the image, which hands its ownership to the pool; the
    // second add finds it there and makes no new entry.
    EXPECT_EQ(app.pools[1].IndexOf(image), 0);
    ASSERT_EQ(shared.Add(image), kSuccess);
    EXPECT_EQ(app.pools[1].entries.size, 1);
    EXPECT_EQ(shared.RemoveAll(), kSuccess);
    EXPECT_EQ(shared.images.size, 0);
    // RemoveAll gives back the array as well as the entries, while the image stays in the pool.
    EXPECT_EQ(shared.images.capacity, 0);
    EXPECT_EQ(app.pools[1].IndexOf(image), 0);
}

TEST_F(ImageListTest, SharedAddThatCannotRegisterAddsNothing) {
    zCImageList shared(0);
    CImage image(1, 1);
    {
        // With 0 allowed allocations the first one fails. The inner block ends this before the
        // checks, which may allocate themselves.
        FailingAlloc failing(0);
        EXPECT_EQ(shared.Add(&image), kOutOfMemory);
    }
    // The image lives on the stack, so a hold or a pool entry left behind by the failed add would
    // outlast it.
    EXPECT_EQ(image.held, 0);
    EXPECT_EQ(shared.images.size, 0);
    EXPECT_EQ(app.pools[1].entries.size, 0);
}

TEST(ImageListWithoutApplicationTest, SharedAddNeedsThePool) {
    // A plain TEST without the fixture, so no application services are set up and a shared add has
    // no pool to register in.
    zCImageList shared(0);
    CImage image(1, 1);
    EXPECT_EQ(shared.Add(&image), kBadParameter);
    EXPECT_EQ(image.held, 0);
    EXPECT_EQ(shared.images.size, 0);
}

// Whatever memory runs out along the way, loading fails with a code and leaks nothing.
TEST_F(ImageListTest, RunningOutOfMemoryWhileLoadingLeaksNothing) {
    for (bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        zCStream* stream = Open(WithImages(
            RecordBytes().Record("imlt", 9, u"L\n\r", ListData(exclusive, 3, {u"A", u"B", u"A"}))));
        bool loaded = false;
        // Each round lets one more allocation succeed, so the failure moves through every
        // allocation of the load until one round gets through. The 200 only stops a load that
        // never succeeds.
        for (int successes = 0; successes < 200 && !loaded; ++successes) {
            // Images pooled by the previous round would be found instead of loaded, and their
            // allocations would go untested.
            app.pools[1].DeleteAll();
            ASSERT_EQ(stream->Seek(0), kSuccess);  // a failed read may stop inside a record
            zCImageList list;
            zResult result;
            {
                FailingAlloc failing(successes);
                result = list.GetFromRes(9, stream, nullptr);
            }
            loaded = result == kSuccess;
            // After a failure any size is accepted; after a success it must be 3.
            EXPECT_EQ(list.images.size, loaded ? 3 : list.images.size);
        }
        EXPECT_TRUE(loaded);
    }
}

TEST_F(ImageListTest, CreatorsAndTheSharedListPool) {
    UseSystemFile(WithImages(RecordBytes()
                                 .Record("imlt", 9, u"L\n\r", ListData(0, 1, {u"A"}))
                                 .Record("iml8", 10, u"M\n\r", ListData(1, 1, {u"D"}))));
    // CreateFromRes hands the list to the caller, who must delete it; it does not enter pool 0.
    std::unique_ptr<zCImageList> created(zCImageList::CreateFromRes(9, nullptr, nullptr));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->images.size, 1);
    // Id 10 belongs to an 8-bit list, so the 32-bit creator returns null.
    EXPECT_EQ(zCImageList::CreateFromRes(10, nullptr, nullptr), nullptr);
    EXPECT_EQ(zCImageList8::CreateFromResByName(zCString(u"L"), nullptr, nullptr), nullptr);

    zCImageList* pooled = zCImageList::FindOrCreateFromResByName(zCString(u"L"), nullptr, nullptr);
    ASSERT_NE(pooled, nullptr);
    EXPECT_NE(pooled, created.get());
    EXPECT_EQ(pooled->held, 1);
    EXPECT_EQ(zCImageList::FindOrCreateFromRes(9, nullptr, nullptr), pooled);
    // Only the list from FindOrCreate is pooled, and asking by id after asking by name gives the
    // same object.
    EXPECT_EQ(app.pools[0].entries.size, 1);
    // The same id as the other depth's list is never handed out as this one.
    EXPECT_EQ(zCImageList8::FindOrCreateFromRes(9, nullptr, nullptr), nullptr);
    zCImageList8* masks = zCImageList8::FindOrCreateFromRes(10, nullptr, nullptr);
    ASSERT_NE(masks, nullptr);
    EXPECT_EQ(masks->images.data[0]->width, 1);
    // Lists of both depths share pool 0, so a search there has to compare the type as well as the
    // id.
    EXPECT_EQ(app.pools[0].entries.size, 2);
}

}  // namespace
