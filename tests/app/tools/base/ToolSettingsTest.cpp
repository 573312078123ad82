/*
 * Checks how a tool stores its settings as a byte record and how it answers messages. The record
 * tests work in both directions: Written turns a tool into bytes, while Record and Base build
 * bytes by hand and ReadInto feeds them to a tool. A record holds an id, a base block and a tool
 * block, each block preceded by its length, so a reader can step over data it does not know. The
 * message tests pass addresses as integers through P and then look at what was written there.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "app/tools/base/ToolPropertyRows.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "tests/app/tools/ToolFixtures.h"
#include "tests/support/FailingAlloc.h"
#include "tests/support/FakeToolHost.h"
#include "tests/support/RecordBytes.h"

namespace {

using tooltest::TestTool;
using Bytes = std::vector<uint8_t>;

// Gives the bit pattern of the float, so an expected record is compared byte for byte and not
// within a tolerance.
uint32_t F(float v) { return std::bit_cast<uint32_t>(v); }

// Uses EXPECT_EQ because a fatal assertion works only in a function returning void. The bytes are
// copied out before the local stream is destroyed.
Bytes Written(CToolBase& tool) {
    zCMemFile stream;
    EXPECT_EQ(tool.WriteSettings(&stream), kSuccess);
    const auto* data = stream.GetBlock()->data;
    return Bytes(data, data + stream.GetSize());
}

// A tool with a block of its own: three bytes.
class BlockTool : public TestTool {
public:
    // Writes only the bytes of the block; the length 3 that precedes them in the record comes from
    // WriteSettings.
    zResult WriteToolSettings(zCStream* stream) override {
        const uint8_t block[3] = {0xA1, 0xB2, 0xC3};
        return stream->WriteBytes(block, 3);
    }
};

TEST(ToolSettings, RecordHasTheExactLayout) {
    BlockTool tool;
    tool.strokeCount = 3;
    tool.size = 2.5f;
    tool.flip = 1;
    tool.texturePhase = 77;
    tool.pressureSetting = 0.25f;
    tool.optionFlag = 0;
    // The 24 counts six 4-byte fields: stroke count, size, flip, texture phase, pressure and
    // option. Their values all differ here, so two fields written in the wrong order would show.
    const Bytes expected = RecordBytes()
                               .I32(4901)
                               .I32(24)
                               .I32(3)
                               .U32(F(2.5f))
                               .I32(1)
                               .I32(77)
                               .U32(F(0.25f))
                               .I32(0)
                               .I32(3)
                               .Bytes({0xA1, 0xB2, 0xC3})
                               .bytes();
    EXPECT_EQ(Written(tool), expected);

    TestTool plain;
    const Bytes bare = Written(plain);
    // Id 4, base length 4, base block 24 and tool length 4 add up to 36 bytes.
    ASSERT_EQ(bare.size(), 36u);
    EXPECT_EQ(Bytes(bare.end() - 4, bare.end()), Bytes(4, 0)) << "no tool block: length 0";
}

TEST(ToolSettings, RoundTripRestoresEveryStoredField) {
    TestTool source;
    // Size, pressure and option are set away from their defaults of 0.5, 0.5 and 1, so a field
    // that is not read back is noticed.
    source.strokeCount = 9;
    source.size = 7.25f;
    source.flip = 1;
    source.texturePhase = -40;
    source.pressureSetting = 0.75f;
    source.optionFlag = 0;
    zCMemFile stream;
    ASSERT_EQ(source.WriteSettings(&stream), kSuccess);
    EXPECT_EQ(kSuccess, stream.WriteI32(0x5EED));  // whatever follows the record stays unread
    EXPECT_EQ(kSuccess, stream.Rewind());
    TestTool copy;
    ASSERT_EQ(copy.ReadSettings(&stream), kSuccess);
    EXPECT_EQ(copy.strokeCount, 9);
    EXPECT_EQ(copy.size, 7.25f);
    EXPECT_EQ(copy.flip, 1);
    EXPECT_EQ(copy.texturePhase, -40);
    EXPECT_EQ(copy.pressureSetting, 0.75f);
    EXPECT_EQ(copy.optionFlag, 0);
    // The position stops right before the extra integer, so a caller can go on reading whatever it
    // stored after the record.
    EXPECT_EQ(stream.Tell(), 36);
    EXPECT_TRUE(copy.toolBlockLengths.empty()) << "tool length 0 reads no tool block";
}

// A record of tool 4901 with the given base block and tool block.
Bytes Record(const RecordBytes& base, const Bytes& toolBlock, int32_t id = 4901) {
    // Both lengths are computed from the blocks passed in, so they agree with the content. Records
    // with wrong lengths have to be put together by hand.
    return RecordBytes()
        .I32(id)
        .I32(base.size())
        .Append(base)
        .I32(static_cast<int32_t>(toolBlock.size()))
        .Bytes(toolBlock)
        .bytes();
}

// Stroke count is fixed at 1, flip and texture phase at 0. The six values fill the whole 24-byte
// base block, and further fields can be chained on to lengthen it.
RecordBytes Base(float size, float pressure, int32_t option) {
    return RecordBytes().I32(1).U32(F(size)).I32(0).I32(0).U32(F(pressure)).I32(option);
}

// Rewinds between writing and reading, since writing leaves the position at the end. The final
// position goes to end even when the read fails. Empty input skips the write, because data() of an
// empty vector may be null.
zResult ReadInto(TestTool& tool, const Bytes& bytes, int64_t* end = nullptr) {
    zCMemFile stream;
    if (!bytes.empty()) { EXPECT_EQ(kSuccess, stream.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()))); }
    EXPECT_EQ(kSuccess, stream.Rewind());
    const zResult r = tool.ReadSettings(&stream);
    if (end) *end = stream.Tell();
    return r;
}

TEST(ToolSettings, ReadingClampsSizePressureAndOption) {
    // Size is held to 0 to 10 and pressure to 0 to 1, and any nonzero option becomes 1, so 7 and
    // -1 give the same result. NaN has its own row because comparisons with it are false, so
    // simple range checks can let it through; it has to come out as 0.
    struct Row {
        const char* name;
        float size, pressure;
        int32_t option;
        float wantSize, wantPressure;
        int32_t wantOption;
    } rows[] = {
        {"in range", 3.5f, 0.4f, 1, 3.5f, 0.4f, 1},
        {"negative", -1.0f, -0.5f, 0, 0.0f, 0.0f, 0},
        {"too large", 12.0f, 1.5f, 7, 10.0f, 1.0f, 1},
        {"at the limits", 10.0f, 1.0f, -1, 10.0f, 1.0f, 1},
        {"not a number", NAN, NAN, 0, 0.0f, 0.0f, 0},
    };
    for (const Row& r : rows) {
        TestTool tool;
        ASSERT_EQ(ReadInto(tool, Record(Base(r.size, r.pressure, r.option), {})), kSuccess) << r.name;
        EXPECT_EQ(tool.size, r.wantSize) << r.name;
        EXPECT_EQ(tool.pressureSetting, r.wantPressure) << r.name;
        EXPECT_EQ(tool.optionFlag, r.wantOption) << r.name;
    }
    // SetSize keeps its own range.
    TestTool tool;
    // Reading lets a size of 0 stand, but SetSize raises it to 0.01. The upper limit of 10 is the
    // same for both.
    tool.SetSize(0);
    EXPECT_FLOAT_EQ(tool.GetSize(), 0.01f);
    tool.SetSize(25);
    EXPECT_EQ(tool.GetSize(), 10.0f);
}

TEST(ToolSettings, ShortBaseBlockKeepsTheMissingFieldsAndStillReadsTheToolBlock) {
    TestTool tool;
    tool.size = 4;
    tool.flip = 1;
    tool.texturePhase = 5;
    tool.pressureSetting = 0.3f;
    tool.optionFlag = 0;
    int64_t end = 0;
    // The base block has 4 bytes, enough for the stroke count alone. The other fields keep what
    // the tool held before, not the defaults, and the tool block is found right after the shorter
    // base block.
    ASSERT_EQ(ReadInto(tool, Record(RecordBytes().I32(6), {1, 2, 3, 4, 5}), &end), kSuccess);
    EXPECT_EQ(tool.strokeCount, 6);
    EXPECT_EQ(tool.size, 4.0f);
    EXPECT_EQ(tool.flip, 1);
    EXPECT_EQ(tool.texturePhase, 5);
    EXPECT_EQ(tool.pressureSetting, 0.3f);
    EXPECT_EQ(tool.optionFlag, 0);
    EXPECT_EQ(tool.toolBlockLengths, std::vector<int32_t>{5});
    EXPECT_EQ(end, 4 + 4 + 4 + 4 + 5) << "ends after the tool block";
}

TEST(ToolSettings, LongerBaseBlockIsSkippedToItsEnd) {
    TestTool tool;
    // The two extra integers make a base block of 32 bytes. The reader has to advance by the
    // stored length and not by the 24 bytes it knows, or it would take 123 for the length of the
    // tool block.
    const RecordBytes base = Base(2, 0.5f, 1).I32(123).I32(456);  // fields of a later layout
    int64_t end = 0;
    ASSERT_EQ(ReadInto(tool, Record(base, {9, 9}), &end), kSuccess);
    EXPECT_EQ(tool.size, 2.0f);
    EXPECT_EQ(tool.toolBlockLengths, std::vector<int32_t>{2});
    EXPECT_EQ(end, 8 + 32 + 4 + 2);
}

TEST(ToolSettings, ForeignOrDamagedRecordsAreRefused) {
    // An id that is foreign or cut short gives kStreamError; a length that is negative or larger
    // than the rest of the stream gives kInvalidFile. The lengths 400 and 1000 each have just 4
    // bytes behind them. The bytes 0x25, 0x13 are the low half of 4901 (0x1325).
    struct Row {
        const char* name;
        Bytes bytes;
        zResult expected;
    } rows[] = {
        {"another tool's record", Record(Base(2, 0.5f, 1), {}, 4900), kStreamError},
        {"base length past the end", RecordBytes().I32(4901).I32(400).I32(1).bytes(), kInvalidFile},
        {"negative base length", RecordBytes().I32(4901).I32(-8).I32(1).I32(0).bytes(), kInvalidFile},
        {"tool length past the end", RecordBytes().I32(4901).I32(4).I32(1).I32(1000).I32(0).bytes(), kInvalidFile},
        {"negative tool length", RecordBytes().I32(4901).I32(4).I32(1).I32(-4).I32(0).bytes(), kInvalidFile},
        {"cut inside the id", Bytes{0x25, 0x13}, kStreamError},
    };
    for (const Row& r : rows) {
        TestTool tool;
        tool.size = 3;
        tool.strokeCount = 2;
        EXPECT_EQ(ReadInto(tool, r.bytes), r.expected) << r.name;
        EXPECT_EQ(tool.size, 3.0f) << r.name;
        EXPECT_TRUE(tool.toolBlockLengths.empty()) << r.name;
    }
    // The foreign record carries a stroke count of 1, so the 2 that remains shows that the id is
    // checked before the base block is applied.
    TestTool tool;
    tool.strokeCount = 2;
    EXPECT_EQ(ReadInto(tool, Record(Base(2, 0.5f, 1), {}, 4900)), kStreamError);
    EXPECT_EQ(tool.strokeCount, 2) << "a foreign record changes nothing";
}

// --- Messages ---

// A tool answering a value and a button.
class PropertyTool : public TestTool {
public:
    CToolPropertyTable GetPropertyTable() override {
        // The rows are static, so they outlive the call whether or not the returned table copies
        // them. The value row ties its id to stored; the button row has no field behind it.
        static constexpr CToolPropertyRow kRows[] = {toolprop::Value(3000000100u, &PropertyTool::stored),
                                                     toolprop::Button(3000000101u)};
        return kRows;
    }
    float stored = 0.25f;
};

// Turns an address into the 64-bit integer that a message carries as its parameter.
int64_t P(void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

TEST(ToolMessages, SizeAndLimitsAnswerWhetherSetOrQueried) {
    PropertyTool tool;
    tool.SetSize(2);
    float v = 0;
    // The last argument selects the direction: 0 writes the tool's size to the address, 1 takes
    // the new size from it. The 30 set below ends up as 10, the upper limit of SetSize.
    EXPECT_EQ(tool.HandleMessage(kMsgToolSize, nullptr, P(&v), 0), 0);
    EXPECT_EQ(v, 2.0f);
    v = 30;
    EXPECT_EQ(tool.HandleMessage(kMsgToolSize, nullptr, P(&v), 1), 0);
    EXPECT_EQ(tool.GetSize(), 10.0f);
    // The limits cannot be set, so a message with 1 is answered like a query. Both variables start
    // at 0 to show that they were filled in.
    for (int32_t set : {0, 1}) {
        float lo = 0, hi = 0;
        tool.HandleMessage(kMsgToolMinSize, nullptr, P(&lo), set);
        tool.HandleMessage(kMsgToolMaxSize, nullptr, P(&hi), set);
        EXPECT_EQ(lo, 1.0f) << set;
        EXPECT_EQ(hi, 21.0f) << set;
    }
}

TEST(ToolMessages, PropertiesAreListedReadAndWritten) {
    PropertyTool tool;
    zCArray<CToolProperty> list;
    EXPECT_EQ(tool.HandleMessage(kMsgToolPropertyList, nullptr, P(&list), 0), 0);
    ASSERT_EQ(list.size, 2);
    EXPECT_EQ(list.data[0].stringId, 3000000100u);
    EXPECT_EQ(list.data[0].kind, ToolPropertyKind::kValue);
    EXPECT_EQ(list.data[1].kind, ToolPropertyKind::kButton);
    // The OR of the three words is 0 only if each of them is 0.
    EXPECT_EQ(list.data[1].words[0] | list.data[1].words[1] | list.data[1].words[2], 0u);

    CToolPropertyValue value{3000000100u, 0.8f};
    EXPECT_EQ(tool.HandleMessage(kMsgToolProperty, nullptr, P(&value), 1), 0);
    EXPECT_EQ(tool.stored, 0.8f);
    // The -1 makes sure that the 0.8 read back comes from the tool and is not left over from the
    // write.
    value.value = -1;
    tool.HandleMessage(kMsgToolProperty, nullptr, P(&value), 0);
    EXPECT_EQ(value.value, 0.8f);
    CToolPropertyValue unknown{3000000999u, 5.0f};
    tool.HandleMessage(kMsgToolProperty, nullptr, P(&unknown), 0);
    EXPECT_EQ(unknown.value, 0.0f) << "an unknown id reads as 0";
}

TEST(ToolMessages, FailedAllocationDropsAPropertySilently) {
    PropertyTool tool;
    zCArray<CToolProperty> list;
    {
        // Allocation fails only inside this scope. The call still reports success, so a caller can
        // notice the missing properties only by the list being shorter, here 0 entries where the
        // tool has 2.
        FailingAlloc failing(0);
        EXPECT_EQ(tool.GetPropertyList(&list), kSuccess);
    }
    EXPECT_EQ(list.size, 0);
}

TEST(ToolMessages, ResetColourAndUnknownMessages) {
    PropertyTool tool;
    tool.pressureSetting = 0.9f;
    // The count is taken first and compared as a difference, so derivations made before the reset
    // do not matter.
    const int32_t derives = tool.derives;
    EXPECT_EQ(tool.HandleMessage(kMsgToolReset, nullptr, 0, 1), 0);
    EXPECT_EQ(tool.pressureSetting, 0.5f);
    EXPECT_EQ(tool.derives, derives + 1);

    tool.settingsChanged = 0;
    // The colour message never reads its parameter: an address that is not one is safe.
    EXPECT_EQ(tool.HandleMessage(kMsgCurrentColour, nullptr, 0x10, 1), 0);
    EXPECT_EQ(tool.settingsChanged, 1);

    tool.settingsChanged = 0;
    float v = 4;
    // An unknown id returns the same 0 as a handled one; only the untouched value and the zero
    // counter show that nothing happened.
    EXPECT_EQ(tool.HandleMessage(0xFF000099, nullptr, P(&v), 1), 0);
    EXPECT_EQ(v, 4.0f);
    EXPECT_EQ(tool.settingsChanged, 0);
}

TEST(ToolBase, SettersAndDefaults) {
    // Declared before the tool so that it outlives it; OnStrokeBegin below takes its colour from
    // this host.
    FakeToolHost host;
    host.colour = 0xFF336699;
    TestTool tool;
    EXPECT_EQ(tool.GetSize(), 0.5f);
    EXPECT_EQ(tool.GetPressure(), 0.5f);
    EXPECT_EQ(tool.GetOptionFlag(), 1);
    EXPECT_EQ(tool.previousTrack.grainMin, -1);
    EXPECT_EQ(tool.previousTrack.grainMax, -1);
    // The 0.2 passed in has no effect on the result, which is 1 + 20 x 0.5 = 11.
    EXPECT_EQ(tool.GetBrushSize(0.2f), 1.0f + 20.0f * 0.5f);

    tool.Activate();
    EXPECT_EQ(tool.settingsChanged, 1);
    tool.settingsChanged = 0;
    // Switching the option off does not count as a settings change; switching it on does.
    tool.SetOptionFlag(0);
    EXPECT_EQ(tool.settingsChanged, 0);
    tool.SetOptionFlag(1);
    EXPECT_EQ(tool.settingsChanged, 1);
    EXPECT_EQ(tool.SetTexturePhase(12), &tool);
    EXPECT_EQ(tool.GetTexturePhase(), 12);
    tool.strokeCount = 4;
    EXPECT_EQ(tool.ClearStrokeCount(), &tool);
    EXPECT_EQ(tool.GetStrokeCount(), 0);

    // Starting a stroke loads the track's cells with the host's colour, an amount of 5 and neither
    // gloss nor sheen. ASSERT_EQ stops at the first wrong cell instead of reporting them one by
    // one.
    tool.OnStrokeBegin();
    for (const CWidePaintCell& c : tool.currentTrack.load) {
        ASSERT_EQ(c.colour, 0xFF336699u);
        ASSERT_EQ(c.amount, 5u);
        ASSERT_EQ(c.gloss | c.sheen, 0u);
    }
}

}  // namespace
