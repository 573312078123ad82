/*
 * Builds resource data record by record and loads images from it by number or by name. A load
 * finds the record, reads the byte count at its start, hands that many bytes to the installed
 * decoder and fills the image. A missing record gives only a result code, while a failure after
 * the record was found also raises an alert, so the tests look at both. The later tests cover the
 * creators, the shared pool and the work meter that has to stay still during such loads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/core/stream/zCStream.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/host/work_meter.h"
#include "framework/imaging/image/CImage.h"
#include "framework/imaging/image/CImage16.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/framework/imaging/TestPictures.h"
#include "tests/support/BytesFile.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/RecordBytes.h"
#include "tests/support/StringUnits.h"

namespace {

using namespace testpictures;

class ImageResourceTest : public ImageResourceFixture {
protected:
    // Returns the alert's text after its first line. If there is no line break, find gives npos,
    // adding 1 wraps it to 0 and the whole text is returned. When the number of alerts is not
    // exactly one, that number is returned in its place, so a failed comparison says what
    // happened.
    static std::string Reported(const host::FakeAlert& alerts) {
        if (alerts.shown.size() != 1) return "(" + std::to_string(alerts.shown.size()) + " alerts)";
        const std::string& text = alerts.shown[0].text;
        return text.substr(text.find('\n') + 1);
    }
};

// The text record in front shares number 5 and the name Icon with the first image, so a lookup
// that ignored the record type would find the wrong one. Pixel values count up from the given
// start, which lets a test recognise a pixel by its position: the third pixel of Wide is
// 0x80000002.
RecordBytes SampleFile() {
    return RecordBytes()
        .Version(2)
        .Record("txlt", 5, u"Icon\n\r", RecordBytes().I32(0))
        .Record("imag", 5, u"Icon\n\r", ImageData(Picture32(2, 2, 0xFF000010)))
        .Record("imag", 6, u"Mask\n\r", ImageData(Picture8(3, 1, 40)))
        .Record("imag", 7, u"Wide\n\r", ImageData(Picture32(3, 1, 0x80000000)));
}

TEST_F(ImageResourceTest, LoadsByIdAndByNameFromAnyStream) {
    zCStream* stream = Open(SampleFile());
    CImage byId;
    ASSERT_EQ(byId.GetFromRes(7, stream, nullptr), kSuccess);
    EXPECT_EQ(byId.resourceId, 7u);
    // The stored name ends in a line feed and a carriage return, and loading removes both.
    EXPECT_EQ(TextOf(byId.name), u"Wide");
    ASSERT_EQ(byId.width, 3);
    EXPECT_EQ(static_cast<CPixel*>(byId.pixels)[2], 0x80000002u);

    CImage byName;
    ASSERT_EQ(byName.GetFromRes(zCString(u"Icon"), stream, nullptr), kSuccess);
    EXPECT_EQ(byName.resourceId, 5u);
    EXPECT_EQ(byName.height, 2);
    EXPECT_EQ(static_cast<CPixel*>(byName.pixels)[3], 0xFF000013u);

    CImage8 mask;
    ASSERT_EQ(mask.GetFromRes(zCString(u"Mask"), stream, nullptr), kSuccess);
    EXPECT_EQ(mask.width, 3);
    EXPECT_EQ(static_cast<uint8_t*>(mask.pixels)[2], 42);
    // The picture consists of two 4-byte sizes and three grey bytes. The length belongs to the
    // latest decode, here that of the mask.
    EXPECT_EQ(gPictureLength, 8 + 3);
    EXPECT_TRUE(alerts.shown.empty());
}

// A null stream stands for the application's system stream, and passing that stream explicitly
// finds the same records.
TEST_F(ImageResourceTest, NullStreamMeansTheSystemFileAndItsDirectory) {
    UseSystemFile(SampleFile());
    CImage image;
    ASSERT_EQ(image.GetFromRes(5, nullptr, nullptr), kSuccess);
    EXPECT_EQ(image.width, 2);
    CImage8 mask;
    ASSERT_EQ(mask.GetFromRes(zCString(u"Mask"), app.systemStream, nullptr), kSuccess);
    EXPECT_EQ(mask.resourceId, 6u);

    app.systemStream = nullptr;
    // Without a system stream a null argument refers to nothing. The call fails before any record
    // is looked up, so no alert is shown.
    EXPECT_EQ(image.GetFromRes(5, nullptr, nullptr), kBadParameter);
    EXPECT_TRUE(alerts.shown.empty());
}

// Only the picture's own bytes reach the decoder, even when the record holds more.
TEST_F(ImageResourceTest, DecoderSeesExactlyTheCountedBytes) {
    const RecordBytes picture = Picture32(1, 1, 0xFF123456);
    // The count covers the picture alone, and four more bytes follow it inside the same record.
    // They must not be added to the length that the decoder sees.
    zCStream* stream = Open(RecordBytes().Record(
        "imag", 1, u"A\n\r", RecordBytes().I32(picture.size()).Append(picture).U32(0xDEADBEEF)));
    CImage image;
    ASSERT_EQ(image.GetFromRes(1, stream, nullptr), kSuccess);
    EXPECT_EQ(gPictureLength, picture.size());
}

// The first four cases fail at the byte count, the others only once the decoder has been called,
// and the message tells the two apart. A count one byte too large is already refused, and so is
// 0xFFFFFFF0, which would be -16 if read as a signed number. The undecodable picture announces 2
// by 1 pixels, which need 8 bytes, but brings only 4.
TEST_F(ImageResourceTest, FailuresAfterTheRecordIsFoundAreReported) {
    const RecordBytes picture = Picture32(2, 1, 0xFF000000);
    struct Case {
        const char* name;
        RecordBytes data;
        zResult expected;
        std::string message;
    } cases[] = {
        {"no byte count", RecordBytes(), kResourceReadError, "Image load size failed."},
        {"count cut short", RecordBytes().Bytes({1, 0}), kResourceReadError, "Image load size failed."},
        {"count past the record", RecordBytes().I32(picture.size() + 1).Append(picture), kResourceReadError,
         "Image load size failed."},
        {"huge count", RecordBytes().U32(0xFFFFFFF0).Append(picture), kResourceReadError,
         "Image load size failed."},
        {"picture undecodable", ImageData(RecordBytes().I32(2).I32(1).U32(0)), kStreamError,
         "Image failed to load from resources."},
        {"empty picture", ImageData(RecordBytes()), kStreamError, "Image failed to load from resources."},
        {"picture with a negative size", ImageData(RecordBytes().I32(-2).I32(1)), kBadParameter,
         "Image failed to load from resources."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reported expects exactly one alert, so those of the previous case have to go first.
        alerts.shown.clear();
        // The record that follows supplies further bytes in the stream. A count that runs past its
        // own record must therefore be checked against the record's length, as reading on would
        // not fail by itself.
        zCStream* stream = Open(RecordBytes().Record("imag", 3, u"Bad\n\r", c.data).Record("txlt", 4, u"X\n\r"));
        CImage image;
        EXPECT_EQ(image.GetFromRes(3, stream, nullptr), c.expected);
        EXPECT_EQ(Reported(alerts), c.message);
    }
}

// Record 3 has no data and fails at the count. Record 4 holds one size and then ends, so it fails
// in the decoder.
TEST_F(ImageResourceTest, EightBitFailuresHaveTheirOwnMessages) {
    zCStream* stream = Open(RecordBytes().Record("imag", 3, u"Bad\n\r").Record(
        "imag", 4, u"Worse\n\r", ImageData(RecordBytes().I32(5))));
    CImage8 image;
    EXPECT_EQ(image.GetFromRes(3, stream, nullptr), kResourceReadError);
    EXPECT_EQ(Reported(alerts), "Image8 load size failed.");
    alerts.shown.clear();
    EXPECT_EQ(image.GetFromRes(4, stream, nullptr), kStreamError);
    EXPECT_EQ(Reported(alerts), "Image8 failed to load from resources.");
}

TEST_F(ImageResourceTest, MissingRecordsAndDecodersGiveCodes) {
    zCStream* stream = Open(SampleFile());
    CImage image;
    EXPECT_EQ(image.GetFromRes(99, stream, nullptr), kResourceNotFound);
    EXPECT_EQ(image.GetFromRes(zCString(u"Nothing"), stream, nullptr), kResourceNotFound);
    EXPECT_TRUE(alerts.shown.empty());

    // Takes the decoder away until the end of the test. Record 5 is still found, which is why this
    // failure is reported and those above are not.
    zCServiceScope<zCImageDecoder> noDecoder(gImageDecoder, nullptr);
    EXPECT_EQ(image.GetFromRes(5, stream, nullptr), kNotImplemented);
    EXPECT_EQ(Reported(alerts), "Image failed to load from resources.");

    alerts.shown.clear();
    CImage16 deep;
    // The 16-bit class refuses both forms of the call, and each refusal raises its own alert.
    EXPECT_EQ(deep.GetFromRes(5, stream, nullptr), kNotImplemented);
    EXPECT_EQ(deep.GetFromRes(zCString(u"Icon"), stream, nullptr), kNotImplemented);
    ASSERT_EQ(alerts.shown.size(), 2u);
    EXPECT_NE(alerts.shown[0].text.find("CImage16::GetFromRes"), std::string::npos);
}

// The creators hand over an image that the caller must delete, hence the unique pointers. On
// failure they return null and leave nothing to clean up.
TEST_F(ImageResourceTest, CreatorsGiveALoadedImageOrNull) {
    zCStream* stream = Open(SampleFile());
    std::unique_ptr<CImage> image(CImage::CreateFromRes(5, stream, nullptr));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    std::unique_ptr<CImage8> mask(CImage8::CreateFromResByName(zCString(u"Mask"), stream, nullptr));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->resourceId, 6u);
    EXPECT_EQ(CImage::CreateFromRes(99, stream, nullptr), nullptr);
    EXPECT_EQ(CImage8::CreateFromRes(99, stream, nullptr), nullptr);
    {
        // The record exists, so null here can only come from the failed allocation.
        FailingAlloc failing(0);
        EXPECT_EQ(CImage::CreateFromResByName(zCString(u"Icon"), stream, nullptr), nullptr);
    }
}

// Images from these calls belong to the pool, which marks them as held, so the test keeps plain
// pointers and deletes nothing. Looking up by number or by name leads to the same entry, and both
// depths share one pool.
TEST_F(ImageResourceTest, FindOrCreateSharesOneImageThroughThePool) {
    UseSystemFile(SampleFile());
    CImage* first = CImage::FindOrCreateFromRes(5, nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->held, 1);
    EXPECT_EQ(app.pools[1].entries.size, 1);
    EXPECT_EQ(CImage::FindOrCreateFromRes(5, nullptr, nullptr), first);
    EXPECT_EQ(CImage::FindOrCreateFromResByName(zCString(u"Icon"), nullptr, nullptr), first);

    CImage8* mask = CImage8::FindOrCreateFromResByName(zCString(u"Mask"), nullptr, nullptr);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(CImage8::FindOrCreateFromRes(6, nullptr, nullptr), mask);
    EXPECT_EQ(app.pools[1].entries.size, 2);
    // An image of the other depth under the key is never handed out as this one.
    EXPECT_EQ(CImage8::FindOrCreateFromRes(5, nullptr, nullptr), nullptr);
    EXPECT_EQ(CImage::FindOrCreateFromRes(99, nullptr, nullptr), nullptr);
    // The two failed lookups have added no entry.
    EXPECT_EQ(app.pools[1].entries.size, 2);
}

// A decoder that tells the thread's work meter how far it has come, as the codecs do.
struct MeteredDecoders final : zCImageDecoder {
    // Reports to whichever meter is current on the thread before decoding. Every decode therefore
    // makes a call that a meter left in place would count.
    zResult DecodeImage(zCStream* s, CImage* image) override {
        host::MeterDone(1, 1);
        return Decode(s, image);
    }
    zResult DecodeImage8(zCStream* s, CImage8* image) override {
        host::MeterDone(1, 1);
        return Decode(s, image);
    }
    // Makes this object the active decoder for as long as it lives and puts the former one back
    // afterwards.
    zCServiceScope<zCImageDecoder> installed{gImageDecoder, this};
};

struct CountingMeter final : host::WorkMeter {
    void Done(int64_t, int64_t) override { ++calls; }
    int32_t calls = 0;
};

// A file being opened moves its bar through its pictures with a work meter; the
// program's own pictures that panes load meanwhile are no part of that work.
TEST_F(ImageResourceTest, ResourcePicturesMoveNoWorkMeter) {
    MeteredDecoders metered;
    CountingMeter meter;
    // Declared after the meter, so it is destroyed first and the thread never keeps a pointer to a
    // dead meter.
    host::ScopedWorkMeter installed(&meter);
    zCStream* stream = Open(SampleFile());
    CImage colour;
    ASSERT_EQ(colour.GetFromRes(5, stream, nullptr), kSuccess);
    CImage8 mask;
    ASSERT_EQ(mask.GetFromRes(zCString(u"Mask"), stream, nullptr), kSuccess);
    // The decoder did report during both loads, so zero calls mean that the meter was set aside
    // while they ran.
    EXPECT_EQ(meter.calls, 0);
    EXPECT_EQ(host::CurrentWorkMeter(), &meter) << "the caller's meter is back";
}

}  // namespace
