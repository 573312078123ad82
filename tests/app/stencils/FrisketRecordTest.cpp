// The stencil record: the exact bytes Save writes for a ruler and an image stencil,
// what Load makes of good and damaged records, and a stencil travelling through a
// record with its PNG shape into the manager's list.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/core/stream/zCMemFile.h"
#include "framework/imagefiles/ImageStreams.h"
#include "framework/imaging/image/CImage8.h"
#include "tests/app/stencils/StencilStage.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FileTypeRegistryScope.h"
#include "tests/support/PngHeader.h"

using stencilstage::Bytes;
using stencilstage::MakeShape;
using stencilstage::StencilStage;

namespace {

// Little-endian bytes of a record under construction.
class RecordBytes {
public:
    // Shifting out the low byte first gives the same bytes on any host: 0xFF003801 is stored as 01
    // 38 00 FF.
    RecordBytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    RecordBytes& U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // The float's bit pattern is copied unchanged into an integer, so NaN and infinity can be
    // written as well.
    RecordBytes& F32(float f) {
        uint32_t v = 0;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    // A chunk header takes 12 bytes, a 4-byte tag and an 8-byte size, and the size counts only the
    // payload behind it.
    RecordBytes& Chunk(uint32_t tag, uint64_t size) { return U32(tag).U64(size); }
    RecordBytes& Float(uint32_t tag, float f) { return Chunk(tag, 4).F32(f); }
    RecordBytes& Word(uint32_t tag, uint32_t v) { return Chunk(tag, 4).U32(v); }
    RecordBytes& Pair(uint32_t tag, float x, float y) { return Chunk(tag, 8).F32(x).F32(y); }
    std::vector<uint8_t> bytes;
};

// The thirteen field chunks of a stencil with the given values (216 bytes).
RecordBytes RecordFields(float scale, float turns, uint32_t kind, uint32_t style, int32_t unitsA, uint32_t shown) {
    // Eleven chunks with a 4-byte value take 16 bytes each and the two pairs take 20 each: 176 +
    // 40 = 216. Tag 0xFF00380D is left out because it carries the shape's PNG, which the tests
    // append themselves.
    RecordBytes r;
    r.Float(0xFF003801, scale)
        .Float(0xFF003802, turns)
        .Pair(0xFF003803, 3.0f, -4.0f)
        .Pair(0xFF003804, 10.5f, 20.25f)
        .Word(0xFF003805, 1)
        .Word(0xFF003806, 0)
        .Word(0xFF003807, 1)
        .Word(0xFF003808, kind)
        .Word(0xFF003809, style)
        .Float(0xFF00380A, 365.0f)
        .Word(0xFF00380B, static_cast<uint32_t>(unitsA))
        .Word(0xFF00380C, 3)
        .Word(0xFF00380E, shown);
    return r;
}

std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Returns what Save wrote, read back from the start of the stream. The checks are EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::vector<uint8_t> Saved(CFrisketWidget& s, int32_t withImage) {
    zCMemFile out;
    EXPECT_EQ(s.Save(&out, withImage), kSuccess);
    std::vector<uint8_t> bytes(static_cast<size_t>(out.GetLength64()));
    (void)out.Rewind();
    // An empty vector is skipped, since there is nothing to read and data() may be null; the
    // caller's comparison then reports the missing bytes.
    if (!bytes.empty()) {
        EXPECT_EQ(out.ReadBytes(bytes.data(), static_cast<int32_t>(bytes.size())), kSuccess);
    }
    return bytes;
}

}  // namespace

TEST(FrisketRecordSave, RulerIs228BytesWithoutAnImageWhateverAsked) {
    CFrisketWidget ruler;
    ASSERT_EQ(ruler.SetKind(kStencilRuler), kSuccess);
    ruler.scale = 1.5f;
    ruler.rotation = 0.25f;
    ruler.pivot = zCFPoint(3.0f, -4.0f);
    ruler.centre = zCFPoint(10.5f, 20.25f);
    ruler.flippedH = 1;
    ruler.inverted = 1;
    ruler.style = 2;
    ruler.rulerLength = 365.0f;
    ruler.rulerUnitsA = 2;
    ruler.rulerUnitsB = 3;
    (void)ruler.SetVisible(1, 0);
    RecordBytes expected;
    // The outer chunk's size leaves out its own 12-byte header, so 216 is declared for a record of
    // 228 bytes.
    expected.Chunk(0xFF003800, 216);
    const std::vector<uint8_t> want = Joined(expected.bytes, RecordFields(1.5f, 0.25f, 1, 2, 2, 1).bytes);
    ASSERT_EQ(want.size(), 228u);
    EXPECT_EQ(Saved(ruler, 1), want);
    EXPECT_EQ(Saved(ruler, 0), want);
}

TEST(FrisketRecordSave, ImageStencilAppendsItsPngLastWhenAsked) {
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    CFrisketWidget s;
    // The largest pixel value is 8 * 25 + 4 = 204, so the pattern fits a byte without wrapping.
    ASSERT_EQ(s.SetShape(MakeShape(9, 5, [](int32_t x, int32_t y) { return static_cast<uint8_t>(x * 25 + y); })),
              kSuccess);
    (void)s.SetVisible(0, 0);
    const std::vector<uint8_t> without = Saved(s, 0);
    ASSERT_EQ(without.size(), 228u);
    const std::vector<uint8_t> with = Saved(s, 1);
    // The 228 bytes of the plain record plus the image chunk's 12-byte header make 240, so
    // anything longer holds actual PNG data.
    ASSERT_GT(with.size(), 240u);
    // The comparison starts behind the outer header, because the size in bytes 4 to 11 grows with
    // the appended image. Everything after it must be the same in both records.
    EXPECT_TRUE(std::equal(without.begin() + 12, without.end(), with.begin() + 12));
    uint64_t outer = 0;
    std::memcpy(&outer, with.data() + 4, 8);
    EXPECT_EQ(outer, with.size() - 12);
    uint32_t tag = 0;
    // The image chunk starts where the plain record ends: its tag is at 228, its size at 232 and
    // its payload at 240.
    std::memcpy(&tag, with.data() + 228, 4);
    EXPECT_EQ(tag, 0xFF00380Du);
    uint64_t png = 0;
    std::memcpy(&png, with.data() + 232, 8);
    EXPECT_EQ(png, with.size() - 240);
    // 0x89 followed by 'P' is how the PNG signature begins, so the payload is a complete file
    // image and not raw pixels.
    EXPECT_EQ(with[240], 0x89);
    EXPECT_EQ(with[241], 'P');
    // The visibility chunk holds the widget's visibility now.
    uint32_t shown = 1;
    // The visibility chunk is the last of the thirteen, so its value fills the final four bytes
    // before the image chunk, 224 to 227.
    std::memcpy(&shown, with.data() + 224, 4);
    EXPECT_EQ(shown, 0u);
}

TEST(FrisketRecordLoad, CasesTable) {
    const auto header = [](uint64_t size) {
        RecordBytes r;
        r.Chunk(0xFF003800, size);
        return r.bytes;
    };
    const std::vector<uint8_t> fields = RecordFields(1.5f, 0.25f, 1, 1, 2, 0).bytes;
    // The tail comes after a full set of fields, so a repeated tag in it must override the value
    // already read, and a bad chunk is met only after thirteen good ones.
    const auto withTail = [&](const RecordBytes& tail) { return Joined(fields, tail.bytes); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int64_t start;  // stream position
        int64_t limit;  // -1: to the end
        zResult result;
    };
    RecordBytes units7, unitsNeg, unknown, zero, pastLimit, shortField, nanScale, infCentre, huge, cut;
    units7.Word(0xFF00380B, 7);
    unitsNeg.Word(0xFF00380B, static_cast<uint32_t>(-3));
    // The word behind the unknown chunk sets the horizontal flip to 0, where the fields set it to
    // 1. It is read correctly only if exactly the 8 payload bytes were skipped.
    unknown.Chunk(0xFF00390F, 8).U32(1).U32(0).Word(0xFF003805, 0);
    zero.Chunk(0xFF003801, 0);
    // Four bytes follow although only two are declared, so the stream does not run out; the
    // declared size alone makes the chunk invalid.
    shortField.Chunk(0xFF003801, 2).U32(0);
    nanScale.Float(0xFF003801, nan);
    infCentre.Pair(0xFF003804, 1.0f, -inf);
    // The chunk claims 1 GiB with only four bytes behind it, so the size has to be checked against
    // what the stream holds.
    huge.Chunk(0xFF003801, 1u << 30).U32(0);
    // Only 8 of the header's 12 bytes are present: the tag and the lower half of the size.
    cut.U32(0xFF003801).U32(4);
    const std::vector<uint8_t> whole = Joined(header(216), fields);
    // A record whose last chunk runs on into what follows it (the file's next chunk).
    std::vector<uint8_t> overrun = Joined(fields, RecordBytes().Chunk(0xFF003802, 16).bytes);
    // The added chunk declares 16 bytes and 20 really follow, so the stream could satisfy it. The
    // case's limit of 216 + 12 = 228 ends right behind the chunk's header, and only that limit
    // rejects it.
    overrun = Joined(overrun, RecordBytes().F32(0.5f).Word(0xFF003801, 0).bytes);
    const Case cases[] = {
        {"after the header, payload limit", whole, 12, 216, kSuccess},
        {"at the header, limit with the header", whole, 0, 228, kSuccess},
        {"units 7 load as 4", withTail(units7), 0, -1, kSuccess},
        {"units -3 load as 0", withTail(unitsNeg), 0, -1, kSuccess},
        {"style 5 kept with the default colour", RecordFields(1.5f, 0.25f, 1, 5, 2, 0).bytes, 0, -1, kSuccess},
        {"an unknown tag is skipped by its size", withTail(unknown), 0, -1, kSuccess},
        {"a chunk size of 0", withTail(zero), 0, -1, kInvalidFile},
        {"a chunk past the stream", withTail(huge), 0, -1, kInvalidFile},
        {"a chunk past the record's limit", overrun, 0, 216 + 12, kInvalidFile},
        {"a field chunk shorter than its value", withTail(shortField), 0, -1, kInvalidFile},
        {"a scale that is not a number", withTail(nanScale), 0, -1, kInvalidFile},
        {"an infinite centre", withTail(infCentre), 0, -1, kInvalidFile},
        {"a header cut short: the stream's code", withTail(cut), 0, -1, kInvalidFile},
    };
    for (const Case& c : cases) {
        zCMemFile stream;
        LoadMemoryStream(stream, c.bytes);
        ASSERT_EQ(stream.Seek(c.start), kSuccess) << c.name;
        CFrisketWidget s;
        // The flag is cleared first so that finding it set afterwards can be put down to Load.
        s.dirty = 0;
        // A limit of -1 stands for all bytes from the start position to the end of the stream.
        const int64_t limit = c.limit < 0 ? static_cast<int64_t>(c.bytes.size()) - c.start : c.limit;
        ASSERT_EQ(s.Load(&stream, limit), c.result) << c.name;
        // Nothing is checked about the stencil's fields after a failed load; for those cases the
        // result code is the whole expectation.
        if (c.result != kSuccess) continue;
        EXPECT_EQ(s.dirty, 1u) << c.name;
        EXPECT_EQ(s.scale, 1.5f) << c.name;
        EXPECT_EQ(s.rotation, 0.25f) << c.name;
        EXPECT_EQ(s.pivot, zCFPoint(3.0f, -4.0f)) << c.name;
        EXPECT_EQ(s.centre, zCFPoint(10.5f, 20.25f)) << c.name;
        const std::string name = c.name;
        // The chunk after the unknown one clears the flag.
        EXPECT_EQ(s.flippedH, name == "an unknown tag is skipped by its size" ? 0u : 1u) << c.name;
        EXPECT_EQ(s.flippedV, 0u) << c.name;
        EXPECT_EQ(s.inverted, 1u) << c.name;
        EXPECT_EQ(s.kind, kStencilRuler) << c.name;
        EXPECT_EQ(s.rulerLength, 365.0f) << c.name;
        EXPECT_EQ(s.rulerUnitsB, 3) << c.name;
        EXPECT_EQ(s.shownFlag, 0u) << c.name;
        // The units are clamped to 0 through 4 and do not fail the load: 7 becomes 4 and -3
        // becomes 0. The other records keep the 2 they were written with.
        if (name == "units 7 load as 4") {
            EXPECT_EQ(s.rulerUnitsA, 4);
        } else if (name == "units -3 load as 0") {
            EXPECT_EQ(s.rulerUnitsA, 0);
        } else {
            EXPECT_EQ(s.rulerUnitsA, 2) << c.name;
        }
        if (name == "style 5 kept with the default colour") {
            // An unknown style number survives the load unchanged, while its colour falls back to
            // the default and neither mask is enabled for it.
            EXPECT_EQ(s.style, 5u);
            EXPECT_EQ(s.colour, 0xFFFF0909u);
            EXPECT_EQ(FrisketStyle(s.style).paintMask, 0);
            EXPECT_EQ(FrisketStyle(s.style).guideMask, 0);
        } else {
            EXPECT_EQ(s.style, 1u) << c.name;
            EXPECT_EQ(s.colour, 0xFFFFFFFFu) << c.name;
            // The colour and opacity are not in the record. They are expected to follow from style
            // 1, so Load has to apply the style as well as store its number.
            EXPECT_EQ(s.styleOpacity, 200u) << c.name;
        }
    }
}

TEST(FrisketRecordLoad, ShapeRoundTripsThroughTheManager) {
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    StencilStage stage;
    CImage8* shape = MakeShape(30, 20, [](int32_t x, int32_t y) { return static_cast<uint8_t>((x * 8 + y * 5) & 255); });
    // The pixels are copied out before the shape is handed to Install, so the later comparison
    // does not depend on what becomes of that image.
    const std::vector<uint8_t> pixels = Bytes(shape);
    CFrisketWidget* original = stage.Install(shape, 2, 1.25f, 0.125f, zCFPoint(12, -7));
    ASSERT_NE(original, nullptr);
    // The second pass saves without the image: the transform and style must still come back, but
    // the loaded stencil has no shape.
    for (int32_t withImage : {1, 0}) {
        zCMemFile stream;
        ASSERT_EQ(original->handle.Save(&stream, withImage), kSuccess);
        // The request covers the payload only, so the stream is placed behind the 12-byte outer
        // header and the length is reduced by the same 12.
        ASSERT_EQ(stream.Seek(12), kSuccess);
        const int32_t before = stage.manager.stencils.size;
        CStencilLoadRequest request{&stream, stream.GetLength64() - 12};
        ASSERT_EQ(stage.manager.HandleMessage(kMsgLoadStencil.id, nullptr, msg_detail::Pack(&request), 1), kSuccess);
        ASSERT_EQ(stage.manager.stencils.size, before + 1);
        // The size before the load is the index of the new entry, since a loaded stencil is
        // expected at the end of the list.
        CFrisketWidget* loaded = stage.manager.stencils.data[before];
        EXPECT_NE(loaded, original);
        EXPECT_FLOAT_EQ(loaded->scale, 1.25f);
        EXPECT_FLOAT_EQ(loaded->rotation, 0.125f);
        EXPECT_EQ(loaded->centre, zCFPoint(12, -7));
        EXPECT_EQ(loaded->style, 2u);
        if (withImage) {
            ASSERT_NE(loaded->GetShapeImage(), nullptr);
            EXPECT_EQ(Bytes(loaded->GetShapeImage()), pixels);
        } else {
            EXPECT_EQ(loaded->GetShapeImage(), nullptr);
        }
    }
}

TEST(FrisketRecordLoad, DamagedRecordInstallsNothing) {
    StencilStage stage;
    RecordBytes damaged;
    // The outer size of 16 is correct, 12 for the inner header and 4 for the word behind it. The
    // fault is the inner chunk's size of 0, which fails the load.
    damaged.Chunk(0xFF003800, 16).Chunk(0xFF003801, 0).U32(0);
    zCMemFile stream;
    LoadMemoryStream(stream, damaged.bytes);
    ASSERT_EQ(stream.Seek(12), kSuccess);
    CStencilLoadRequest request{&stream, 16};
    EXPECT_EQ(stage.manager.HandleMessage(kMsgLoadStencil.id, nullptr, msg_detail::Pack(&request), 1), kInvalidFile);
    EXPECT_EQ(stage.manager.stencils.size, 0);
    // A request of zero length is no error: it succeeds and adds no stencil, unlike the damaged
    // record above.
    CStencilLoadRequest none{&stream, 0};
    EXPECT_EQ(stage.manager.HandleMessage(kMsgLoadStencil.id, nullptr, msg_detail::Pack(&none), 1), kSuccess);
    EXPECT_EQ(stage.manager.stencils.size, 0);
}

// Values beyond what a stencil can be given are kept to the ranges its setters use.
TEST(FrisketRecordLoad, ScaleAndRulerLengthAreKeptToTheirRanges) {
    struct Case {
        const char* name;
        float scale;
        float ruler;
        float expectedScale;
        float expectedRuler;
    };
    const Case cases[] = {
        {"as saved", 1.5f, 365.0f, 1.5f, 365.0f},
        {"huge", 1e30f, 1e30f, 1000.0f, 32000.0f},
        {"negative", -5.0f, -1.0f, 0.001f, 10.0f},
        {"zero", 0.0f, 0.0f, 0.001f, 10.0f},
    };
    for (const Case& c : cases) {
        RecordBytes r;
        // A record need not hold all fields: these three chunks load on their own, without an
        // outer header, because the stream starts right at the first field.
        r.Float(0xFF003801, c.scale).Float(0xFF00380A, c.ruler).Word(0xFF003808, kStencilRuler);
        zCMemFile stream;
        LoadMemoryStream(stream, r.bytes);
        CFrisketWidget s;
        ASSERT_EQ(s.Load(&stream, static_cast<int64_t>(r.bytes.size())), kSuccess) << c.name;
        // The scale is held to 0.001 through 1000 and the ruler length to 10 through 32000, so
        // zero and negative input end at the lower bound. Such finite values are corrected, while
        // NaN or infinity fails the load.
        EXPECT_EQ(s.scale, c.expectedScale) << c.name;
        EXPECT_EQ(s.rulerLength, c.expectedRuler) << c.name;
    }
}

// A shape picture is read within the decoders' own limits, as the stencil picker's "Add
// a stencil image" takes it (the painting file was weighed against its pictures' budget
// before it was read): one larger than the painting is kept, so that the painting opens
// with every stencil it was saved with; one beyond what the decoders read, or damaged
// behind its header, is passed over, and the stencil has no shape: the manager counts it
// for the reader to tell.
TEST(FrisketRecordLoad, ShapePicturesAreReadAsThePickerTakesThem) {
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    struct Case {
        const char* name;
        int32_t width;
        int32_t height;
        uint32_t declared;  // a side the header declares instead (0: the picture's own)
        bool damaged;       // its rows cut short
        bool shaped;
    };
    const Case cases[] = {
        {"small", 40, 30, 0, false, true},
        {"larger than the painting and 4096 x 4096", 4100, 4100, 0, false, true},
        {"one side as long as the largest painting's and more", 32001, 8, 0, false, true},
        {"beyond what the decoders read", 8, 8, 1u << 20, false, false},
        {"rows missing", 40, 30, 0, true, false},
    };
    for (const Case& c : cases) {
        // A new stage for each case starts with an empty list, so one stencil at index 0 is
        // expected whatever the earlier cases loaded.
        StencilStage stage;
        CImage8 picture(c.width, c.height);
        for (int32_t y = 0; y < picture.height; ++y)
            for (int32_t x = 0; x < picture.width; ++x)
                static_cast<uint8_t*>(picture.pixels)[int64_t{y} * picture.rowBytes + x] = static_cast<uint8_t>(x * 37 ^ y * 11);
        zCMemFile png;
        ASSERT_EQ(SaveImageToMemFile(&png, picture, zCString(u"PNG")), kSuccess) << c.name;
        // The encoded file is copied into a vector so that its header or rows can be altered
        // without touching the stream it came from.
        std::vector<uint8_t> bytes(png.GetBlock()->data, png.GetBlock()->data + png.GetSize());
        // The header then claims 1048576 pixels a side for a picture that is really 8 x 8, so the
        // refusal can be tested without building a huge image.
        if (c.declared) bytes = pngheader::WithDeclaredSize(bytes, c.declared, c.declared);
        if (c.damaged) bytes = pngheader::Damaged(bytes, pngheader::Damage::kRowsMissing);
        RecordBytes r;
        // The chunk size is taken after the PNG was altered, so the record itself stays well
        // formed and only the picture inside it is bad.
        r.Word(0xFF003808, kStencilImage).Chunk(0xFF00380D, static_cast<uint64_t>(bytes.size()));
        r.bytes.insert(r.bytes.end(), bytes.begin(), bytes.end());
        zCMemFile stream;
        LoadMemoryStream(stream, r.bytes);
        CStencilLoadRequest request{&stream, static_cast<int64_t>(r.bytes.size())};
        ASSERT_EQ(stage.manager.HandleMessage(kMsgLoadStencil.id, nullptr, msg_detail::Pack(&request), 1), kSuccess)
            << c.name;
        ASSERT_EQ(stage.manager.stencils.size, 1) << c.name;
        EXPECT_EQ(stage.manager.stencils.data[0]->GetShapeImage() != nullptr, c.shaped) << c.name;
        // The message succeeds in all five cases and the stencil is installed, so this count is
        // how a caller learns that a picture was dropped: 1 for an unreadable one, otherwise 0.
        EXPECT_EQ(request.unreadShapes, c.shaped ? 0 : 1) << c.name;
    }
}

// A shape that memory cannot hold stops the stencil's load as out of memory: the
// stencil is never installed without the shape it was saved with.
TEST(FrisketRecordLoad, AShapeMemoryCannotHoldIsOutOfMemoryNotPassedOver) {
    FileTypeRegistryScope registry{FileTypeRegistryScope::kBuildCodecs};
    CImage8 picture(600, 400);
    zCMemFile png;
    ASSERT_EQ(SaveImageToMemFile(&png, picture, zCString(u"PNG")), kSuccess);
    RecordBytes r;
    r.Word(0xFF003808, kStencilImage).Chunk(0xFF00380D, static_cast<uint64_t>(png.GetSize()));
    r.bytes.insert(r.bytes.end(), png.GetBlock()->data, png.GetBlock()->data + png.GetSize());
    // The picture needs 600 * 400 = 240000 bytes at one byte per pixel. The first limit, 64 MiB,
    // leaves room for that; the second, 200 * 1024 = 204800, does not.
    for (const size_t largest : {size_t{64} << 20, size_t{200} * 1024}) {
        const bool room = largest > size_t{600} * 400;
        StencilStage stage;
        zCMemFile stream;
        LoadMemoryStream(stream, r.bytes);
        CStencilLoadRequest request{&stream, static_cast<int64_t>(r.bytes.size())};
        int32_t loaded = 0;
        {
            // The inner block confines the allocation limit to the load, so the stage and stream
            // are set up before it applies and the checks run after it has ended.
            LargeAllocFails shortOfMemory(largest);
            loaded = stage.manager.HandleMessage(kMsgLoadStencil.id, nullptr, msg_detail::Pack(&request), 1);
        }
        EXPECT_EQ(loaded, room ? kSuccess : kOutOfMemory) << largest;
        // Running out of memory leaves the list empty, in contrast to an unreadable picture, where
        // the stencil is installed without its shape.
        ASSERT_EQ(stage.manager.stencils.size, room ? 1 : 0) << largest;
        if (room) {
            EXPECT_NE(stage.manager.stencils.data[0]->GetShapeImage(), nullptr);
        }
    }
}
