// Layered Photoshop files: the layer stack written and read back through the painting
// writer and reader, the blend-key table, packed or raw channels, the header's refusals,
// flat files, layers placed at their offsets, resources skipped by their padded names,
// and damaged files refused with their codes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/file/LayeredPsd.h"
#include "app/paint/layer/LayerBlend.h"
#include "app/paint/render/CKV3Renderer.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/imaging/image/CImNav.h"
#include "framework/imaging/image/CImage.h"
#include "tests/app/core/file/PaintingFileFixture.h"
#include "tests/support/PsdFixture.h"
#include "tests/support/StreamBytes.h"

namespace paintingfiletest {

namespace {

constexpr int32_t kPsdW = 64;
constexpr int32_t kPsdH = 52;

struct PsdEntry {
    int32_t kind;
    const char16_t* name;
    int32_t visible;
    float opacity;
    int32_t mode;
};

// A new document holding the entries, index 0 first; paint layers get a block each.
void BuildPsdStack(Installed& t, const std::vector<PsdEntry>& entries) {
    ASSERT_EQ(t.NewDocument(kPsdW, kPsdH), kSuccess);
    CLayerManager& layers = t.Canvas().layerManager;
    for (size_t i = 1; i < entries.size(); ++i)
        ASSERT_EQ(layers.AddLayer(0, 0, entries[i].kind, static_cast<int32_t>(i)), kSuccess);
    for (size_t i = 0; i < entries.size(); ++i) {
        CLayerBase* entry = layers.GetLayer(static_cast<int32_t>(i));
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->GetKind(), entries[i].kind) << i;
        entry->SetName(zCString(entries[i].name));
        entry->SetVisible(entries[i].visible);
        entry->SetOpacity(entries[i].opacity);
        entry->SetBlendMode(entries[i].mode);
        if (entries[i].kind == kLayerKindPaint) {
            const int32_t at = static_cast<int32_t>(i) * 6;
            PaintBlock(entry, at, at, at + 20, at + 12, 0xFF000000u | (0x203040u * static_cast<uint32_t>(i + 1)), 90);
        }
    }
    layers.UpdateGroupStates();
}

// The layer records of a file and where the channel data begins.
struct PsdLayers {
    zCArray<PsdLayerRecord> records;
    int64_t channelData = 0;
    uint32_t mergedAlpha = 0;
};

zResult ParsePsdLayers(const std::vector<uint8_t>& bytes, PsdLayers& out) {
    zCMemFile stream;
    LoadMemoryStream(stream, bytes);
    if (bytes.size() < 26) return kStreamError;
    const auto be32 = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    size_t at = 26;
    at += 4 + be32(at);  // colour mode data
    at += 4 + be32(at);  // resources
    at += 4 + 4;         // the section's and the layer information's lengths
    if (zResult r = stream.Seek(static_cast<int64_t>(at))) return r;
    zCPsdIO io;
    if (zResult r = io.ReadLayerRecords(&stream, out.records, 3, &out.mergedAlpha)) return r;
    out.channelData = stream.Tell();
    return kSuccess;
}

uint16_t BE16At(const std::vector<uint8_t>& bytes, int64_t at) {
    return static_cast<uint16_t>(bytes[static_cast<size_t>(at)] << 8 | bytes[static_cast<size_t>(at) + 1]);
}

// Reads the bytes as a Photoshop file into the installed backbone's canvas.
zResult ReadPsdBytes(Installed& t, const std::vector<uint8_t>& bytes) {
    zCMemFile stream;
    LoadMemoryStream(stream, bytes);
    return ReadLayeredPsd(&stream, t.Canvas(), t.backbone->GetProject());
}

// The 26 header bytes.
BigEndian PsdHead(int32_t width, int32_t height, uint32_t channels = 3, uint32_t depth = 8, uint32_t mode = 3) {
    BigEndian b;
    b.Tag("8BPS").U16(1).U32(0).U16(0).U16(channels).U32(uint32_t(height)).U32(uint32_t(width)).U16(depth).U16(mode);
    return b;
}

// One layer record with its channel lengths and extra data holding the name.
BigEndian PsdRecord(int32_t top, int32_t left, int32_t bottom, int32_t right,
                    const std::vector<std::pair<int16_t, uint32_t>>& channels, const std::string& name,
                    uint8_t opacity = 255, uint8_t flags = 8, const char* key = "norm") {
    BigEndian b;
    b.U32(uint32_t(top)).U32(uint32_t(left)).U32(uint32_t(bottom)).U32(uint32_t(right)).U16(uint32_t(channels.size()));
    for (const auto& [id, length] : channels) b.U16(uint16_t(id)).U32(length);
    BigEndian extra;
    extra.U32(0).U32(0).U8(uint32_t(name.size())).Text(name);
    while ((extra.size() - 8) % 4) extra.U8(0);
    b.Tag("8BIM").Tag(key).U8(opacity).U8(0).U8(flags).U8(0).Section(extra);
    return b;
}

// A channel's raw rows: compression 0 and the samples.
BigEndian RawChannel(const std::vector<uint8_t>& samples) {
    BigEndian b;
    return b.U16(0).Bytes(samples);
}

// A whole file from its sections.
std::vector<uint8_t> PsdFileOf(const BigEndian& head, const BigEndian& resources, const BigEndian& layers,
                               const BigEndian& image) {
    BigEndian b = head;
    b.U32(0).Section(resources).Section(layers).Append(image);
    return b.bytes;
}

// The layer section around the layer information (count, records, channel data).
BigEndian LayerSection(const BigEndian& info) {
    BigEndian inner;
    inner.Section(info).U32(0);
    return inner;
}

// Raw merged data of an opaque file: each plane's samples from the function.
BigEndian RawMerged(int32_t width, int32_t height, int32_t planes, uint8_t (*sample)(int32_t, int32_t, int32_t)) {
    BigEndian b;
    b.U16(0);
    for (int32_t p = 0; p < planes; ++p)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) b.U8(sample(p, x, y));
    return b;
}

uint32_t PsdKey(const char* key) {
    return uint32_t(uint8_t(key[0])) << 24 | uint32_t(uint8_t(key[1])) << 16 | uint32_t(uint8_t(key[2])) << 8 |
           uint8_t(key[3]);
}

// Where the layer and mask section of the parsed file ends.
int64_t PsdLayerSectionEnd(const PsdLayers& parsed) {
    int64_t at = parsed.channelData;
    for (int32_t i = 0; i < parsed.records.size; ++i)
        for (int32_t c = 0; c < parsed.records.data[i].channels.size; ++c) at += parsed.records.data[i].channels.data[c].length;
    return at + 4;
}

uint8_t PsdPattern(int32_t plane, int32_t x, int32_t y) { return static_cast<uint8_t>(plane * 70 + x * 3 + y * 5); }

CPaintCell CellAt(CLayerBase* base, int32_t x, int32_t y) {
    CPaintCellNav nav(static_cast<CLayer*>(base)->GetCells());
    const CPaintCell* cell = nav.Seek(x, y);
    return cell ? *cell : CPaintCell{};
}

// Packed rows of `value` in the fewest bytes: runs of up to 128.
BigEndian PackedRow(int32_t width, uint8_t value) {
    BigEndian row;
    for (int32_t left = width; left > 0; left -= 128) {
        const int32_t n = std::min(left, 128);
        row.U8(n > 1 ? uint32_t(257 - n) & 255 : 0).U8(value);
    }
    return row;
}

// One packed channel or plane set: compression 1, every row's count, the rows.
BigEndian PackedRows(int32_t width, int32_t rows, uint8_t value) {
    const BigEndian row = PackedRow(width, value);
    BigEndian b;
    b.U16(1);
    for (int32_t r = 0; r < rows; ++r) b.U16(row.size());
    for (int32_t r = 0; r < rows; ++r) b.Append(row);
    return b;
}

// Rows whose counts say one byte, the no-op header: they decode to nothing.
BigEndian NoOpRows(int32_t rows) {
    BigEndian b;
    b.U16(1);
    for (int32_t r = 0; r < rows; ++r) b.U16(1);
    for (int32_t r = 0; r < rows; ++r) b.U8(0x80);
    return b;
}

// A 34-byte record without a name: its rectangle and channels.
BigEndian BareRecord(int32_t top, int32_t left, int32_t bottom, int32_t right,
                     const std::vector<std::pair<int16_t, uint32_t>>& channels) {
    BigEndian b;
    b.U32(uint32_t(top)).U32(uint32_t(left)).U32(uint32_t(bottom)).U32(uint32_t(right)).U16(uint32_t(channels.size()));
    for (const auto& [id, length] : channels) b.U16(uint16_t(id)).U32(length);
    return b.Tag("8BIM").Tag("norm").U8(255).U8(0).U8(8).U8(0).U32(0);
}

}  // namespace

TEST(LayeredPsd, BlendKeysFollowTheTable) {
    struct Case {
        int32_t mode;
        const char* key;
        int32_t readBack;
    };
    const Case cases[] = {{0, "norm", 0},  {1, "dark", 1},  {2, "lite", 2},  {3, "hue ", 3},   {4, "sat ", 4},
                          {5, "colr", 5},  {6, "lum ", 6},  {7, "mul ", 25}, {8, "scrn", 23},  {9, "diss", 9},
                          {10, "over", 10}, {11, "hLit", 11}, {12, "sLit", 12}, {13, "diff", 13}, {14, "smud", 14},
                          {15, "div ", 15}, {16, "idiv", 16}, {17, "lbrn", 24}, {18, "lddg", 18}, {19, "vLit", 19},
                          {20, "lLit", 20}, {21, "pLit", 21}, {22, "hMix", 22}, {23, "scrn", 23}, {24, "lbrn", 24},
                          {25, "mul ", 25}, {26, "pass", 26}, {27, "norm", 0},  {-1, "norm", 0}};
    for (const Case& c : cases) {
        const uint32_t key = PsdKey(c.key);
        EXPECT_EQ(PsdBlendKeyForMode(c.mode), key) << c.mode;
        EXPECT_EQ(PsdBlendModeForKey(key), c.readBack) << c.key;
    }
    EXPECT_EQ(PsdBlendModeForKey(0x41424344), 0) << "an unknown key";
}

TEST(LayeredPsd, ThreeLayersAndAGroupWriteFiveRecordsAndReadBack) {
    Installed t;
    const std::vector<PsdEntry> entries = {
        {kLayerKindPaint, u"Bottom", 1, 1.0f, 7},
        {kLayerKindGroupEnd, u"Group end", 1, 1.0f, 0},
        {kLayerKindPaint, u"Inside", 0, 0.4f, 17},
        {kLayerKindGroupOpen, u"Group", 1, 0.6f, 26},
        {kLayerKindPaint, u"", 1, 0.2f, 8},
    };
    BuildPsdStack(t, entries);
    const std::string path = t.folder.File("stack.psd");
    ASSERT_EQ(t.Save(path), kSuccess);

    const std::vector<uint8_t> bytes = ReadFile(path);
    ASSERT_GE(bytes.size(), 26u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "8BPS") << "a Photoshop file, no painting header";
    EXPECT_EQ(BE16At(bytes, 12), 3) << "three channels";
    EXPECT_EQ(BE16At(bytes, 24), 3) << "RGB";
    PsdLayers parsed;
    ASSERT_EQ(ParsePsdLayers(bytes, parsed), kSuccess);
    ASSERT_EQ(parsed.records.size, 5);
    EXPECT_EQ(parsed.mergedAlpha, 0u);
    const char* keys[] = {"mul ", "norm", "lbrn", "pass", "scrn"};
    const uint8_t opacities[] = {255, 255, 102, 153, 51};
    for (int32_t i = 0; i < 5; ++i) {
        const PsdLayerRecord& r = parsed.records.data[i];
        EXPECT_EQ(r.sectionType, static_cast<uint32_t>(entries[size_t(i)].kind)) << i;
        EXPECT_TRUE(r.bounds.left == 0 && r.bounds.top == 0 && r.bounds.right == kPsdW && r.bounds.bottom == kPsdH)
            << i;
        EXPECT_EQ(r.flags, entries[size_t(i)].visible ? 8 : 10) << i;
        EXPECT_EQ(r.opacity, opacities[i]) << i;
        EXPECT_EQ(r.blendKey, PsdKey(keys[i])) << i;
        ASSERT_EQ(r.channels.size, 4) << i;
        for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(r.channels.data[c].id, c - 1);
    }
    EXPECT_EQ(parsed.records.data[2].name.ToUTF8(), "Inside");
    EXPECT_EQ(parsed.records.data[4].name.ToUTF8(), " ") << "an empty name is written as one blank";

    t.Fresh();
    ASSERT_EQ(t.NewDocument(80, 80), kSuccess);
    ASSERT_EQ(t.Open(path), kSuccess);
    CLayerManager& layers = t.Canvas().layerManager;
    EXPECT_EQ(t.Canvas().width, kPsdW);
    EXPECT_EQ(t.Canvas().height, kPsdH);
    ASSERT_EQ(layers.CountAll(), 5);
    const int32_t modesBack[] = {25, 0, 24, 26, 23};
    for (int32_t i = 0; i < 5; ++i) {
        CLayerBase* entry = layers.GetLayer(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetKind(), entries[size_t(i)].kind) << i;
        EXPECT_EQ(entry->GetName().ToUTF8(), zCString(entries[size_t(i)].name).ToUTF8()) << i;
        EXPECT_EQ(entry->GetVisible(), entries[size_t(i)].visible) << i;
        EXPECT_NEAR(entry->GetOpacity(), entries[size_t(i)].opacity, 0.5f / 255.0f) << i;
        EXPECT_EQ(entry->GetBlendMode(), modesBack[i]) << i;
    }
    // The painted blocks come back painted, and the top layer is clear around its block.
    EXPECT_NE(CellAt(layers.GetLayer(4), 30, 30).colour >> 24, 0u);
    EXPECT_EQ(CellAt(layers.GetLayer(4), 2, 50).colour >> 24, 0u);
    EXPECT_EQ(t.backbone->GetProject().file.IsValid(), 0) << "the opened document has no file of its own";
    const zCArray<zCString>& recent = t.backbone->GetRecentFiles();
    ASSERT_GT(recent.size, 0);
    EXPECT_EQ(recent.data[0].ToUTF8(), path) << "the opened file leads the recent files, no empty entry before it";
    EXPECT_EQ(layers.currentIndex, 4);
}

TEST(LayeredPsd, ChannelsArePackedOnlyWhenThatIsSmaller) {
    Installed t;
    BuildPsdStack(t, {{kLayerKindPaint, u"a", 1, 1.0f, 0}, {kLayerKindPaint, u"noise", 1, 1.0f, 0},
                      {kLayerKindPaint, u"empty", 1, 1.0f, 0}});
    CLayerBase* noise = t.Canvas().layerManager.GetLayer(1);
    uint32_t seed = 7;
    for (int32_t y = 0; y < kPsdH; ++y)
        for (int32_t x = 0; x < kPsdW; ++x) {
            seed = seed * 1103515245u + 12345u;
            PaintBlock(noise, x, y, x + 1, y + 1, (seed >> 8) | 0xFF000000u, 90);
        }
    static_cast<CLayer*>(t.Canvas().layerManager.GetLayer(2))->ClearPaint();
    const std::string path = t.folder.File("packing.psd");
    ASSERT_EQ(t.Save(path), kSuccess);
    const std::vector<uint8_t> bytes = ReadFile(path);
    PsdLayers parsed;
    ASSERT_EQ(ParsePsdLayers(bytes, parsed), kSuccess);
    ASSERT_EQ(parsed.records.size, 3);
    int64_t at = parsed.channelData;
    const uint32_t raw = kPsdW * kPsdH + 2;
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t c = 0; c < 4; ++c) {
            const PsdChannelInfo& channel = parsed.records.data[i].channels.data[c];
            const uint16_t compression = BE16At(bytes, at);
            EXPECT_EQ(compression == 0, channel.length == raw) << i << " " << c;
            if (i == 1 && c > 0) {
                EXPECT_EQ(compression, 0) << "noise is written raw, channel " << c;
            }
            if (i == 2) {
                EXPECT_EQ(compression, 1) << "an empty layer packs, channel " << c;
            }
            at += channel.length;
        }
    }
    // The layer information ends where the channels do.
    const size_t infoAt = 26 + 4 + 4 +
                          (uint32_t(bytes[30]) << 24 | uint32_t(bytes[31]) << 16 | uint32_t(bytes[32]) << 8 | bytes[33]) +
                          4;
    const uint32_t infoLength = uint32_t(bytes[infoAt]) << 24 | uint32_t(bytes[infoAt + 1]) << 16 |
                                uint32_t(bytes[infoAt + 2]) << 8 | bytes[infoAt + 3];
    EXPECT_EQ(static_cast<int64_t>(infoAt + 4 + infoLength), at);
    // After the global mask length: compression 0 and three raw planes.
    EXPECT_EQ(BE16At(bytes, at + 4), 0);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(at + 4 + 2 + 3 * kPsdW * kPsdH));
}

TEST(LayeredPsd, HeaderRefusals) {
    struct Case {
        const char* name;
        BigEndian head;
        zResult expected;
    };
    BigEndian wrongSignature;
    wrongSignature.Tag("8BPX").U16(1).U32(0).U16(0).U16(3).U32(60).U32(60).U16(8).U16(3);
    BigEndian version2;
    version2.Tag("8BPS").U16(2).U32(0).U16(0).U16(3).U32(60).U32(60).U16(8).U16(3);
    const std::vector<Case> cases = {
        {"49 wide", PsdHead(49, 60), kBadParameter},
        {"49 high", PsdHead(60, 49), kBadParameter},
        {"30001 high", PsdHead(60, 30001), kInvalidFile},
        {"30001 wide", PsdHead(30001, 60), kInvalidFile},
        {"CMYK", PsdHead(60, 60, 4, 8, 4), kNotImplemented},
        {"bitmap", PsdHead(60, 60, 1, 1, 0), kNotImplemented},
        {"32-bit", PsdHead(60, 60, 3, 32, 3), kNotImplemented},
        {"25 channels", PsdHead(60, 60, 25), kInvalidFile},
        {"signature", wrongSignature, kInvalidFile},
        {"version 2", version2, kInvalidFile},
    };
    for (const Case& c : cases) {
        Installed t;
        ASSERT_EQ(t.NewDocument(80, 70), kSuccess);
        const std::vector<uint8_t> file = PsdFileOf(c.head, BigEndian(), BigEndian(), RawMerged(60, 60, 3, PsdPattern));
        EXPECT_EQ(ReadPsdBytes(t, file), c.expected) << c.name;
        EXPECT_EQ(t.Canvas().width, 80) << c.name << ": the document stays";
    }
}

TEST(LayeredPsd, FlatFilesFillTheFirstLayer) {
    struct Case {
        const char* name;
        uint32_t mode;
        uint32_t depth;
    };
    for (const Case& c : {Case{"RGB", 3, 8}, Case{"RGB 16-bit", 3, 16}, Case{"grey", 1, 8}}) {
        Installed t;
        ASSERT_EQ(t.NewDocument(80, 70), kSuccess);
        constexpr int32_t w = 55, h = 51;
        BigEndian merged;
        merged.U16(0);
        for (uint32_t p = 0; p < c.mode; ++p)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    merged.U8(PsdPattern(int32_t(p), x, y));
                    if (c.depth == 16) merged.U8(0x77);
                }
        const std::vector<uint8_t> file = PsdFileOf(PsdHead(w, h, c.mode, c.depth, c.mode), BigEndian(), BigEndian(), merged);
        const std::string path = WriteFile(t.folder, "flat.psd", file);
        ASSERT_EQ(t.Open(path), kSuccess) << c.name;
        ASSERT_EQ(t.Canvas().width, w);
        CLayerBase* first = t.Canvas().layerManager.GetLayer(0);
        for (int32_t y : {0, 17, h - 1})
            for (int32_t x : {0, 30, w - 1}) {
                const uint32_t r = PsdPattern(0, x, y);
                const uint32_t expected = c.mode == 1 ? 0xFF000000u | r * 0x010101u
                                                      : 0xFF000000u | r << 16 | uint32_t(PsdPattern(1, x, y)) << 8 |
                                                            PsdPattern(2, x, y);
                EXPECT_EQ(CellAt(first, x, y).colour, expected) << c.name << " " << x << "," << y;
            }
    }
    // A flat file of our image writer, packed.
    Installed t;
    CImage image(70, 60);
    {
        CImNav nav(&image, nullptr);
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < 70; ++x) nav.At(x, y) = 0xFF000000u | uint32_t(x / 10 * 30) << 16 | uint32_t(y) << 8;
    }
    zCMemFile written;
    zCPsdIO io;
    ASSERT_EQ(io.Write(&written, &image), kSuccess);
    const std::vector<uint8_t> file = StreamContent(written);
    ASSERT_EQ(ReadPsdBytes(t, file), kSuccess);
    EXPECT_EQ(CellAt(t.Canvas().layerManager.GetLayer(0), 45, 33).colour, 0xFF000000u | 120u << 16 | 33u << 8);
}

TEST(LayeredPsd, LayersArePlacedAtTheirOffsetsAndClipped) {
    Installed t;
    constexpr int32_t w = 60, h = 50;
    // A 4 x 3 layer inside, and a 7 x 5 layer over the top right corner, packed.
    BigEndian info;
    info.U16(2);
    const std::vector<uint8_t> alphaInside(12, 255);
    std::vector<uint8_t> redInside;
    for (int32_t i = 0; i < 12; ++i) redInside.push_back(uint8_t(10 + i));
    info.Append(PsdRecord(5, 10, 8, 14, {{-1, 14}, {0, 14}, {1, 14}, {2, 14}}, "inside"));
    BigEndian packedRow;
    packedRow.U8(uint32_t(-6) & 255).U8(200);  // 7 bytes of 200
    const uint32_t packedLength = 2 + 5 * 2 + 5 * 2;
    info.Append(PsdRecord(-2, w - 3, 3, w + 4, {{-1, packedLength}, {0, packedLength}, {1, packedLength},
                                                 {2, packedLength}}, "corner"));
    info.Append(RawChannel(alphaInside)).Append(RawChannel(redInside));
    info.Append(RawChannel(std::vector<uint8_t>(12, 0))).Append(RawChannel(std::vector<uint8_t>(12, 0)));
    for (int32_t c = 0; c < 4; ++c) {
        info.U16(1);
        for (int32_t r = 0; r < 5; ++r) info.U16(2);
        for (int32_t r = 0; r < 5; ++r) info.Append(packedRow);
    }
    const std::vector<uint8_t> file = PsdFileOf(PsdHead(w, h), BigEndian(), LayerSection(info), RawMerged(w, h, 3, PsdPattern));
    ASSERT_EQ(ReadPsdBytes(t, file), kSuccess);
    CLayerManager& layers = t.Canvas().layerManager;
    ASSERT_EQ(layers.CountAll(), 2);
    CLayerBase* inside = layers.GetLayer(0);
    EXPECT_EQ(inside->GetName().ToUTF8(), "inside");
    EXPECT_EQ(CellAt(inside, 10, 5).colour, 0xFF0A0000u);
    EXPECT_EQ(CellAt(inside, 13, 7).colour, 0xFF150000u);
    EXPECT_EQ(CellAt(inside, 9, 5).colour >> 24, 0u);
    EXPECT_EQ(CellAt(inside, 14, 7).colour >> 24, 0u);
    EXPECT_EQ(CellAt(inside, 10, 8).colour >> 24, 0u);
    CLayerBase* corner = layers.GetLayer(1);
    EXPECT_EQ(CellAt(corner, w - 3, 0).colour, 0xC8C8C8C8u);
    EXPECT_EQ(CellAt(corner, w - 1, 2).colour, 0xC8C8C8C8u);
    EXPECT_EQ(CellAt(corner, w - 4, 0).colour >> 24, 0u);
    EXPECT_EQ(CellAt(corner, w - 1, 3).colour >> 24, 0u);
    EXPECT_EQ(layers.currentIndex, 1);
}

TEST(LayeredPsd, ResourcesAreSkippedByTheirPaddedNames) {
    for (const std::string name : {"", "a", "ab", "abc"}) {
        Installed t;
        BigEndian resources;
        resources.Tag("8BIM").U16(1000).U8(uint32_t(name.size())).Text(name);
        if (name.size() % 2 == 0) resources.U8(0);
        resources.U32(3).U8(1).U8(2).U8(3).U8(0);
        resources.Tag("8BIM").U16(1005).U8(0).U8(0).U32(16);
        resources.U32(300u << 16).U16(1).U16(5).U32(300u << 16).U16(1).U16(5);
        const std::vector<uint8_t> file =
            PsdFileOf(PsdHead(60, 60), resources, BigEndian(), RawMerged(60, 60, 3, PsdPattern));
        EXPECT_EQ(ReadPsdBytes(t, file), kSuccess) << name;
        EXPECT_EQ(t.backbone->GetProject().resolution, 300.0f) << "name of " << name.size();
    }
}

TEST(LayeredPsd, DamagedFilesGiveTheirCodes) {
    constexpr int32_t w = 60, h = 50;
    const auto oneLayer = [&](uint32_t compression, int32_t right, uint32_t length) {
        BigEndian info;
        info.U16(1).Append(PsdRecord(0, 0, 4, right, {{0, length}}, "x"));
        info.U16(compression);
        for (uint32_t i = 2; i < length && i < 100; ++i) info.U8(0);
        return PsdFileOf(PsdHead(w, h), BigEndian(), LayerSection(info), RawMerged(w, h, 3, PsdPattern));
    };
    const auto merged = [&](uint32_t compression) {
        BigEndian data;
        data.U16(compression).Bytes(std::vector<uint8_t>(3 * w * h, 0));
        return PsdFileOf(PsdHead(w, h), BigEndian(), BigEndian(), data);
    };
    BigEndian noSignature;
    noSignature.Tag("8BIX").U16(1000).U8(0).U8(0).U32(2).U16(0);
    BigEndian pastSection;
    pastSection.Tag("8BIM").U16(1000).U8(0).U8(0).U32(40).U16(0);
    BigEndian countsTooLarge;
    countsTooLarge.U16(1);
    for (int32_t i = 0; i < 3 * h; ++i) countsTooLarge.U16(60000);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        zResult expected;
    };
    const std::vector<Case> cases = {
        {"ZIP layer channel", oneLayer(2, 4, 40), kNotImplemented},
        {"ZIP with prediction", oneLayer(3, 4, 40), kNotImplemented},
        {"unknown compression", oneLayer(9, 4, 40), kInvalidFile},
        {"ZIP merged image", merged(2), kNotImplemented},
        {"layer 30001 wide", oneLayer(0, 30001, 40), kInvalidFile},
        {"channel past the end", oneLayer(0, 4, 1u << 30), kInvalidFile},
        {"raw rows beyond the channel", oneLayer(0, 4, 10), kInvalidFile},
        {"resource without 8BIM", PsdFileOf(PsdHead(w, h), noSignature, BigEndian(), RawMerged(w, h, 3, PsdPattern)), kInvalidFile},
        {"resource past its section", PsdFileOf(PsdHead(w, h), pastSection, BigEndian(), RawMerged(w, h, 3, PsdPattern)), kInvalidFile},
        {"row counts past the end", PsdFileOf(PsdHead(w, h), BigEndian(), BigEndian(), countsTooLarge), kInvalidFile},
    };
    for (const Case& c : cases) {
        Installed t;
        EXPECT_EQ(ReadPsdBytes(t, c.file), c.expected) << c.name;
    }
}

// The layer count is weighed against the bytes before a record or a layer is made for
// it, and a record must carry its blend signature.
TEST(LayeredPsd, LayerCountsAndRecordsAreWeighedBeforeLayersAreMade) {
    constexpr int32_t w = 64, h = 64;
    // 32767 layers declared in 40 bytes, the first record cut off without "8BIM", and
    // the smallest merged image.
    BigEndian declared;
    declared.U16(32767).U32(0).U32(0).U32(0).U32(0).U16(0).Tag("XXXX");
    BigEndian section;
    section.Section(declared);
    const std::vector<uint8_t> tiny = PsdFileOf(PsdHead(w, h), BigEndian(), section, PackedRows(w, 3 * h, 0));
    // Two whole records, the second without its signature.
    BigEndian unsigned_;
    unsigned_.U16(2).Append(PsdRecord(0, 0, 0, 0, {}, "a"));
    BigEndian second = PsdRecord(0, 0, 0, 0, {}, "b");
    std::memcpy(second.bytes.data() + 18, "8BIX", 4);
    unsigned_.Append(second);
    // As many records as the count says, but each of them empty: they are read.
    BigEndian empty;
    empty.U16(40);
    for (int32_t i = 0; i < 40; ++i) empty.Append(PsdRecord(0, 0, 0, 0, {}, ""));
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        zResult expected;
        int32_t layers;
    };
    const std::vector<Case> cases = {
        {"32767 layers in 40 bytes", tiny, kInvalidFile, 1},
        {"record without 8BIM", PsdFileOf(PsdHead(w, h), BigEndian(), LayerSection(unsigned_), RawMerged(w, h, 3, PsdPattern)),
         kInvalidFile, 1},
        {"40 empty layers", PsdFileOf(PsdHead(w, h), BigEndian(), LayerSection(empty), RawMerged(w, h, 3, PsdPattern)),
         kSuccess, 40},
    };
    for (const Case& c : cases) {
        Installed t;
        EXPECT_EQ(ReadPsdBytes(t, c.file), c.expected) << c.name;
        CLayerManager& layers = t.Canvas().layerManager;
        ASSERT_EQ(layers.CountAll(), c.layers) << c.name;
        // A layer without pixels costs no tiles.
        for (int32_t i = 0; i < layers.CountAll(); ++i) {
            const CPaintCellMap* cells = static_cast<CLayer*>(layers.GetLayer(i))->GetCells();
            for (uint32_t k = 0; k < cells->tiles.count; ++k) EXPECT_EQ(cells->tiles.data[k], nullptr) << c.name << " " << i;
        }
    }
}

// A packed row must hold its whole row: counts too small for it are refused before a
// row is decoded, in a layer's channel and in the merged image, where such rows would
// leave every cell to what the row before held. A merged image the file cannot hold at
// its smallest is refused before the document is made.
TEST(LayeredPsd, PackedRowsMustHoldTheirWholeRow) {
    constexpr int32_t w = 200, h = 60;  // a packed row of 200 bytes takes 4 bytes at least
    const auto oneLayer = [&](const BigEndian& channel) {
        BigEndian info;
        info.U16(1).Append(BareRecord(0, 0, h, w, {{0, channel.size()}})).Append(channel);
        return PsdFileOf(PsdHead(w, h), BigEndian(), LayerSection(info), PackedRows(w, 3 * h, 0));
    };
    BigEndian twoByteRows;
    twoByteRows.U16(1);
    for (int32_t r = 0; r < h; ++r) twoByteRows.U16(2);
    for (int32_t r = 0; r < h; ++r) twoByteRows.Append(PackedRow(128, 9));
    // The merged image's no-op rows with bytes enough after them for the smallest image.
    BigEndian noOpMerged = NoOpRows(3 * h);
    noOpMerged.Bytes(std::vector<uint8_t>(3 * h * 4, 0));
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        zResult expected;
        int32_t width;  // the document's afterwards
        uint32_t red;   // at (150, 30) when read
    };
    const std::vector<Case> cases = {
        {"a layer's rows of one no-op byte", oneLayer(NoOpRows(h)), kInvalidFile, w, 0},
        {"a layer's rows of one run of 128", oneLayer(twoByteRows), kInvalidFile, w, 0},
        {"a layer's rows of runs of 128", oneLayer(PackedRows(w, h, 9)), kSuccess, w, 9},
        {"a merged image of no-op rows", PsdFileOf(PsdHead(w, h), BigEndian(), BigEndian(), noOpMerged), kInvalidFile,
         w, 0},
        {"a merged image of runs of 128", PsdFileOf(PsdHead(w, h), BigEndian(), BigEndian(), PackedRows(w, 3 * h, 7)),
         kSuccess, w, 7},
        {"3000 x 3000 declared over no-op rows", PsdFileOf(PsdHead(3000, 3000), BigEndian(), BigEndian(), NoOpRows(9000)),
         kInvalidFile, 80, 0},
    };
    for (const Case& c : cases) {
        Installed t;
        ASSERT_EQ(t.NewDocument(80, 70), kSuccess);
        EXPECT_EQ(ReadPsdBytes(t, c.file), c.expected) << c.name;
        EXPECT_EQ(t.Canvas().width, c.width) << c.name;
        if (c.expected == kSuccess) {
            EXPECT_EQ(CellAt(t.Canvas().layerManager.GetLayer(0), 150, 30).colour >> 16 & 255, c.red) << c.name;
        }
    }
}

// What the layer records ask to paint is weighed against the bytes before any layer is
// made: a record without transparency is made opaque over its whole rectangle and any
// record may make every tile it touches, whatever its bytes. Records that hold their
// channels, and a few opaque ones, are read.
TEST(LayeredPsd, PaintTheBytesCannotBackIsRefusedBeforeAnyLayerIsMade) {
    constexpr int32_t w = 300, h = 200;
    const auto file = [&](int32_t count, const BigEndian& records) {
        BigEndian info;
        info.U16(uint32_t(count)).Append(records);
        return PsdFileOf(PsdHead(w, h), BigEndian(), LayerSection(info), PackedRows(w, 3 * h, 0));
    };
    BigEndian opaque;
    for (int32_t i = 0; i < 60; ++i) opaque.Append(BareRecord(0, 0, h, w, {}));
    BigEndian fewOpaque;
    for (int32_t i = 0; i < 4; ++i) fewOpaque.Append(BareRecord(0, 0, h, w, {}));
    // 400 layers of 2 x 2, each in a tile of its own row and column.
    BigEndian tiny;
    for (int32_t i = 0; i < 400; ++i) {
        const int32_t x = (i % 3) * 128 + i % 97, y = (i / 3 % 2) * 128 + i % 61;
        tiny.Append(BareRecord(y, x, y + 2, x + 2, {}));
    }
    // Twelve layers over the document, each with its four channels in their fewest bytes.
    const BigEndian channel = PackedRows(w, h, 200);
    BigEndian held;
    for (int32_t i = 0; i < 12; ++i)
        held.Append(BareRecord(0, 0, h, w, {{-1, channel.size()}, {0, channel.size()}, {1, channel.size()}, {2, channel.size()}}));
    for (int32_t i = 0; i < 12 * 4; ++i) held.Append(channel);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        zResult expected;
        int32_t layers;
        uint32_t colour;  // of the top layer at (250, 150)
    };
    const std::vector<Case> cases = {
        {"sixty records without transparency over the document", file(60, opaque), kInvalidFile, 1, 0},
        {"400 layers of 2 x 2 without channels", file(400, tiny), kInvalidFile, 1, 0},
        {"four records without transparency over the document", file(4, fewOpaque), kSuccess, 4, 0xFF000000u},
        {"twelve layers holding their channels", file(12, held), kSuccess, 12, 0xC8C8C8C8u},
    };
    for (const Case& c : cases) {
        Installed t;
        EXPECT_EQ(ReadPsdBytes(t, c.file), c.expected) << c.name;
        CLayerManager& layers = t.Canvas().layerManager;
        EXPECT_EQ(layers.CountAll(), c.layers) << c.name;
        if (layers.CountAll() != c.layers) continue;
        CLayerBase* top = layers.GetLayer(c.layers - 1);
        EXPECT_EQ(CellAt(top, 250, 150).colour, c.colour) << c.name;
        if (c.expected != kSuccess) {
            EXPECT_EQ(static_cast<CLayer*>(top)->GetCells()->tiles.count, 0u) << c.name << ": nothing painted";
        }
    }
}

// The budget leaves whole what the program itself writes: several layers over a large
// painting whose sides are no multiple of a tile, one of them empty.
TEST(LayeredPsd, AWrittenPaintingOfSeveralLargeLayersOpensWhole) {
    constexpr int32_t w = 2000, h = 1500;
    constexpr int32_t count = 4;
    constexpr int32_t empty = 2;
    // Layer i is painted over a block from (300 i, 200 i), but for the empty one.
    const auto inside = [](int32_t i) { return zCPoint(300 * i + 10, 200 * i + 10); };
    Installed t;
    ASSERT_EQ(t.NewDocument(w, h), kSuccess);
    for (int32_t i = 1; i < count; ++i) ASSERT_EQ(t.Canvas().layerManager.AddLayer(0, 0, kLayerKindPaint, i), kSuccess);
    for (int32_t i = 0; i < count; ++i)
        if (i != empty)
            PaintBlock(t.Canvas().layerManager.GetLayer(i), 300 * i, 200 * i, w - 100 * i, h - 50 * i,
                       0xFF000000u | 0x302010u * uint32_t(i + 1), 90);
    const std::string path = t.folder.File("large.psd");
    ASSERT_EQ(t.Save(path), kSuccess);

    t.Fresh();
    ASSERT_EQ(t.NewDocument(80, 80), kSuccess);
    ASSERT_EQ(t.Open(path), kSuccess);
    ASSERT_EQ(t.Canvas().width, w);
    CLayerManager& layers = t.Canvas().layerManager;
    ASSERT_EQ(layers.CountAll(), count);
    for (int32_t i = 0; i < count; ++i) {
        const zCPoint in = inside(i);
        EXPECT_EQ(CellAt(layers.GetLayer(i), in.x, in.y).colour >> 24, i == empty ? 0u : 255u) << i;
        EXPECT_EQ(CellAt(layers.GetLayer(i), w - 1, h - 1).colour >> 24, i == 0 ? 255u : 0u) << i;
    }
}

TEST(LayeredPsd, EveryCutOfAWrittenFileIsRefusedWithoutHarm) {
    Installed t;
    BuildPsdStack(t, {{kLayerKindPaint, u"a", 1, 1.0f, 0}, {kLayerKindPaint, u"b", 1, 0.5f, 3}});
    const std::string path = t.folder.File("whole.psd");
    ASSERT_EQ(t.Save(path), kSuccess);
    const std::vector<uint8_t> bytes = ReadFile(path);
    PsdLayers parsed;
    ASSERT_EQ(ParsePsdLayers(bytes, parsed), kSuccess);
    // With the layers read, the merged image after them is not needed.
    const size_t needed = static_cast<size_t>(PsdLayerSectionEnd(parsed));
    ASSERT_LT(needed, bytes.size());
    for (size_t cut = 0; cut < needed; cut += 1 + cut / 7) {
        Installed reader;
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_NE(ReadPsdBytes(reader, part), kSuccess) << cut;
    }
}

TEST(LayeredPsd, AFailedExportLeavesThePreviousFile) {
    Installed t;
    ASSERT_EQ(t.NewDocument(30001, 50), kSuccess);
    const std::string path = WriteFile(t.folder, "keep.psd", {1, 2, 3, 4});
    EXPECT_EQ(t.Save(path), kBadParameter) << "a side above 30000";
    EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{1, 2, 3, 4}));
}

namespace {

// A layer record whose extra data may hold a section divider ('lsct') of the given
// length: 4 the type alone, 12 with the blend key, 16 with a sub type after it.
BigEndian DividedRecord(int32_t bottom, int32_t right, const std::vector<std::pair<int16_t, uint32_t>>& channels,
                        const std::string& name, const char* key, uint32_t section, uint32_t sectionLength,
                        const char* sectionKey) {
    BigEndian b;
    b.U32(0).U32(0).U32(uint32_t(bottom)).U32(uint32_t(right)).U16(uint32_t(channels.size()));
    for (const auto& [id, length] : channels) b.U16(uint16_t(id)).U32(length);
    BigEndian extra;
    extra.U32(0).U32(0).U8(uint32_t(name.size())).Text(name);
    while ((extra.size() - 8) % 4) extra.U8(0);
    if (section) {
        extra.Tag("8BIM").Tag("lsct").U32(sectionLength).U32(section);
        if (sectionLength >= 12) extra.Tag("8BIM").Tag(sectionKey);
        if (sectionLength >= 16) extra.U32(0);
    }
    b.Tag("8BIM").Tag(key).U8(255).U8(0).U8(8).U8(0).Section(extra);
    return b;
}

// The display's pixel at (x, y) after a full render without the lights.
CPixel UnlitPixel(Installed& t, int32_t x, int32_t y) {
    CKV3Renderer* renderer = GetInstalledRenderer();
    if (!renderer) return 0;
    const int32_t lighting = renderer->lighting;
    renderer->lighting = 0;
    const zResult rendered = t.Canvas().RenderFull(-1, 0);
    renderer->lighting = lighting;
    if (rendered != kSuccess) return 0;
    CImNav nav(t.Canvas().displayImage, nullptr);
    return nav.valid ? nav.At(x, y) : 0;
}

}  // namespace

// Another editor's stack: an opaque layer and a Multiply layer over it, alone or in a
// group. 'mul ' reads as mode 25, which multiplies exactly as mode 7; a group whose
// divider names a blend mode of its own draws its members on a row of their own, so a
// Multiply layer alone in such a group has nothing under it to multiply; a pass-through
// group lets it multiply the layer below. The divider's own key decides, whatever its length.
TEST(LayeredPsd, MultiplyLayersMultiplyUnlessIsolatedInAGroup) {
    constexpr int32_t w = 60, h = 50;
    constexpr uint32_t n = w * h;
    const std::vector<std::pair<int16_t, uint32_t>> full = {{-1, n + 2}, {0, n + 2}, {1, n + 2}, {2, n + 2}};
    const std::vector<std::pair<int16_t, uint32_t>> none = {{-1, 2}, {0, 2}, {1, 2}, {2, 2}};
    // 117 x 157 >> 8 = 71, 170 x 255 >> 8 = 169, 98 x 156 >> 8 = 59.
    const CPixel multiplied = 0xFF47A93Bu;
    const CPixel source = 0xFF75AA62u;
    const struct {
        const char* name;
        bool grouped;
        const char* recordKey;
        uint32_t sectionLength;
        const char* sectionKey;
        int32_t groupMode;
        CPixel expected;
    } cases[] = {
        {"no group", false, "", 0, "", -1, multiplied},
        {"pass-through group", true, "norm", 12, "pass", 26, multiplied},
        {"divider without a key", true, "norm", 4, "", 26, multiplied},
        {"normal group", true, "pass", 12, "norm", 0, source},
        {"normal group, divider with a sub type", true, "pass", 16, "norm", 0, source},
        {"pass-through group, divider with a sub type", true, "norm", 16, "pass", 26, multiplied},
    };
    for (const auto& c : cases) {
        BigEndian info;
        info.U16(c.grouped ? 4 : 2);
        info.Append(DividedRecord(h, w, full, "bottom", "norm", 0, 0, ""));
        if (c.grouped) info.Append(DividedRecord(0, 0, none, "</Layer group>", "norm", 3, 4, ""));
        info.Append(DividedRecord(h, w, full, "multiply", "mul ", 0, 0, ""));
        if (c.grouped) info.Append(DividedRecord(0, 0, none, "group", c.recordKey, 1, c.sectionLength, c.sectionKey));
        for (uint8_t v : {255, 157, 255, 156}) info.Append(RawChannel(std::vector<uint8_t>(n, v)));
        if (c.grouped)
            for (int32_t i = 0; i < 4; ++i) info.U16(0);
        for (uint8_t v : {255, 117, 170, 98}) info.Append(RawChannel(std::vector<uint8_t>(n, v)));
        if (c.grouped)
            for (int32_t i = 0; i < 4; ++i) info.U16(0);
        Installed t;
        const std::vector<uint8_t> file =
            PsdFileOf(PsdHead(w, h), BigEndian(), LayerSection(info), RawMerged(w, h, 3, PsdPattern));
        ASSERT_EQ(ReadPsdBytes(t, file), kSuccess) << c.name;
        CLayerManager& layers = t.Canvas().layerManager;
        ASSERT_EQ(layers.CountAll(), c.grouped ? 4 : 2) << c.name;
        EXPECT_EQ(layers.GetLayer(c.grouped ? 2 : 1)->GetBlendMode(), kLayerBlendMultiply2) << c.name;
        if (c.grouped) {
            EXPECT_EQ(layers.GetLayer(3)->GetBlendMode(), c.groupMode) << c.name;
        }
        EXPECT_EQ(UnlitPixel(t, 30, 25), c.expected) << c.name;
    }
}

// Opening a Photoshop file through the painting reader: one that is not whole changes
// nothing of the open painting, its file included; one that is whole but damaged inside
// (a row that unpacks past its width) is refused and leaves the painting tied to no
// file, so that no save replaces the Photoshop file with what was read of it. A file
// read whole is not the painting's own file either.
TEST(LayeredPsd, APhotoshopFileIsNeverThePaintingsOwnFile) {
    constexpr int32_t w = 60, h = 50;
    BigEndian packed;
    packed.U16(1);
    for (int32_t y = 0; y < h; ++y) packed.U16(1);
    // 127 says that 128 literal bytes follow; none does.
    for (int32_t y = 0; y < h; ++y) packed.U8(127);
    const auto file = [&](bool damaged) {
        BigEndian info;
        info.U16(1).Append(PsdRecord(0, 0, h, w, {{0, damaged ? packed.size() : uint32_t(2 + w * h)}}, "x"));
        info.Append(damaged ? packed : RawChannel(std::vector<uint8_t>(w * h, 90)));
        return PsdFileOf(PsdHead(w, h), BigEndian(), LayerSection(info), RawMerged(w, h, 3, PsdPattern));
    };
    const std::vector<uint8_t> whole = file(false);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool changes;
        zResult expected;
    } rows[] = {
        {"merged image cut", std::vector<uint8_t>(whole.begin(), whole.end() - 1), false, kInvalidFile},
        {"layer cut", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2), false, kInvalidFile},
        {"damaged inside", file(true), false, kInvalidFile},
        {"whole", whole, true, kSuccess},
    };
    for (const auto& row : rows) {
        Installed t;
        ASSERT_EQ(t.NewDocument(80, 70), kSuccess);
        const std::string own = t.folder.File("own.paint");
        t.backbone->GetProject().file = Installed::Ref(own);
        EXPECT_EQ(t.Open(WriteFile(t.folder, "study.psd", row.bytes)), row.expected) << row.name;
        const CProjectInfo& project = t.backbone->GetProject();
        EXPECT_EQ(t.Canvas().width, row.changes ? w : 80) << row.name;
        EXPECT_EQ(project.file.GetPathString().ToUTF8(), row.changes ? std::string() : own) << row.name;
    }
}

// Whatever the reader would refuse part-way is refused before the open painting is
// replaced: it keeps its size, its layers and its own file.
TEST(LayeredPsd, WhatTheReaderWouldRefusePartWayLeavesThePaintingAsItWas) {
    constexpr int32_t w = 60, h = 50;
    const BigEndian merged = RawMerged(w, h, 3, PsdPattern);
    const auto layered = [&](int32_t count, const BigEndian& records, uint32_t maskLength = 0) {
        BigEndian info;
        info.U16(uint32_t(count)).Append(records);
        BigEndian section;
        section.Section(info).U32(maskLength);
        return PsdFileOf(PsdHead(w, h), BigEndian(), section, merged);
    };
    BigEndian deep;
    for (int32_t i = 0; i <= kMaxGroupDepth; ++i)
        deep.Append(DividedRecord(0, 0, {}, "</Layer group>", "norm", 3, 12, "pass"));
    deep.Append(PsdRecord(0, 0, 0, 0, {}, "paint"));
    for (int32_t i = 0; i <= kMaxGroupDepth; ++i) deep.Append(DividedRecord(0, 0, {}, "group", "norm", 1, 12, "pass"));
    BigEndian opaque;
    for (int32_t i = 0; i < 60; ++i) opaque.Append(BareRecord(0, 0, h, w, {}));
    const BigEndian noOp = NoOpRows(h);
    BigEndian noOpLayer = BareRecord(0, 0, h, w, {{0, noOp.size()}});
    noOpLayer.Append(noOp);
    BigEndian wide = BareRecord(0, 0, 4, 30001, {{0, 2}});
    wide.U16(0);
    BigEndian noSignature;
    noSignature.Tag("8BIX").U16(1000).U8(0).U8(0).U32(2).U16(0);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"groups nested one deeper than the limit", layered(2 * kMaxGroupDepth + 3, deep)},
        {"records asking for more paint than the bytes back", layered(60, opaque)},
        {"a layer's packed rows shorter than a whole row packs", layered(1, noOpLayer)},
        {"a layer 30001 wide", layered(1, wide)},
        {"a global mask past its section", layered(1, PsdRecord(0, 0, 0, 0, {}, "x"), 1000)},
        {"a resource without its signature", PsdFileOf(PsdHead(w, h), noSignature, BigEndian(), merged)},
    };
    for (const auto& row : rows) {
        Installed t;
        ASSERT_EQ(t.NewDocument(80, 70), kSuccess);
        const std::string own = t.folder.File("own.paint");
        t.backbone->GetProject().file = Installed::Ref(own);
        EXPECT_EQ(t.Open(WriteFile(t.folder, "refused.psd", row.bytes)), kInvalidFile) << row.name;
        EXPECT_EQ(t.Canvas().width, 80) << row.name;
        EXPECT_EQ(t.Canvas().layerManager.CountAll(), 1) << row.name;
        EXPECT_EQ(t.backbone->GetProject().file.GetPathString().ToUTF8(), own) << row.name;
    }
}

// Another editor's layer at half opacity over an opaque one: the opacity byte 128 reads
// as 128/255, and the layer is laid on in linear light (gamma 1.7) as every layer is, so
// the result lies darker than a mix of the stored values: normal (230,200,250) under
// (40,160,10) gives (157,181,166), not (135,180,130); multiply likewise.
TEST(LayeredPsd, PartialOpacityIsLaidOnInLinearLight) {
    constexpr int32_t w = 60, h = 50;
    constexpr uint32_t n = w * h;
    const std::vector<std::pair<int16_t, uint32_t>> full = {{-1, n + 2}, {0, n + 2}, {1, n + 2}, {2, n + 2}};
    // The key, the opacity byte, and the composite.
    const struct {
        const char* key;
        uint8_t opacity;
        CPixel expected;
    } cases[] = {{"norm", 255, 0xFF28A00Au}, {"norm", 128, 0xFF9DB5A6u}, {"mul ", 255, 0xFF237D09u},
                 {"mul ", 128, 0xFF9CA5A6u}};
    for (const auto& c : cases) {
        BigEndian info;
        info.U16(2).Append(DividedRecord(h, w, full, "bottom", "norm", 0, 0, ""));
        BigEndian top = DividedRecord(h, w, full, "top", c.key, 0, 0, "");
        // The opacity byte follows the rectangle, the channel list, the signature and the key.
        top.bytes[16 + 2 + 4 * 6 + 8] = c.opacity;
        info.Append(top);
        for (uint8_t v : {255, 230, 200, 250}) info.Append(RawChannel(std::vector<uint8_t>(n, v)));
        for (uint8_t v : {255, 40, 160, 10}) info.Append(RawChannel(std::vector<uint8_t>(n, v)));
        Installed t;
        const std::vector<uint8_t> file =
            PsdFileOf(PsdHead(w, h), BigEndian(), LayerSection(info), RawMerged(w, h, 3, PsdPattern));
        ASSERT_EQ(ReadPsdBytes(t, file), kSuccess) << c.key << int(c.opacity);
        EXPECT_EQ(t.Canvas().layerManager.GetLayer(1)->GetOpacity(), c.opacity / 255.0f) << c.key << int(c.opacity);
        EXPECT_EQ(UnlitPixel(t, 30, 25), c.expected) << c.key << int(c.opacity);
    }
}

// Section dividers may nest groups kMaxGroupDepth deep; one deeper, or start dividers
// never closed, and the file is refused before a layer entry is made.
TEST(LayeredPsd, GroupsNestedBeyondTheDepthLimitAreRefused) {
    constexpr int32_t w = 60, h = 50;
    const struct {
        const char* name;
        int32_t ends;
        int32_t starts;
        zResult expected;
    } rows[] = {
        {"nested to the limit", kMaxGroupDepth, kMaxGroupDepth, kSuccess},
        {"nested one deeper", kMaxGroupDepth + 1, kMaxGroupDepth + 1, kInvalidFile},
        {"start dividers never closed", 0, kMaxGroupDepth + 1, kInvalidFile},
    };
    for (const auto& row : rows) {
        BigEndian info;
        info.U16(uint32_t(row.ends + 1 + row.starts));
        for (int32_t i = 0; i < row.ends; ++i) info.Append(DividedRecord(0, 0, {}, "</Layer group>", "norm", 3, 12, "pass"));
        info.Append(PsdRecord(0, 0, 0, 0, {}, "paint"));
        for (int32_t i = 0; i < row.starts; ++i) info.Append(DividedRecord(0, 0, {}, "group", "norm", 1, 12, "pass"));
        Installed t;
        const std::vector<uint8_t> file =
            PsdFileOf(PsdHead(w, h), BigEndian(), LayerSection(info), RawMerged(w, h, 3, PsdPattern));
        EXPECT_EQ(ReadPsdBytes(t, file), row.expected) << row.name;
        CLayerManager& layers = t.Canvas().layerManager;
        if (row.expected != kSuccess) {
            EXPECT_EQ(layers.CountAll(), 1) << row.name;
            continue;
        }
        ASSERT_EQ(layers.CountAll(), row.ends + 1 + row.starts) << row.name;
        CLayerGroupState state;
        layers.GetLayer(row.ends)->GetGroupState(state);
        EXPECT_EQ(state.depth, kMaxGroupDepth) << row.name;
    }
}

}  // namespace paintingfiletest
