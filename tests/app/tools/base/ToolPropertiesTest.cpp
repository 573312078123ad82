/*
 * Checks that tool settings survive being set, written and read back, for the tools listed in two
 * tables. The first test cuts each tool's settings block at every length and expects the whole
 * fields to be read, the others to keep their defaults and the stream to stand at the next record.
 * The second sets each property to ordinary, out-of-range and NaN inputs and compares the value
 * kept, then sends it through a full record into a new tool. Tools are made through factories, so
 * every check starts from default settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "app/tools/airbrush/CAirBrushNew.h"
#include "app/tools/crayon/CCrayonNew.h"
#include "app/tools/eraser/CEraserNew.h"
#include "app/tools/glitter/CGlitterGun.h"
#include "app/tools/oil/COilPaintNew.h"
#include "app/tools/pen/CPenNew.h"
#include "app/tools/pencil/CPencilNew.h"
#include "app/tools/roller/CPaintRoller.h"
#include "app/tools/smudge/CPaletteKnifeNew.h"
#include "app/tools/tube/CTubeNew.h"
#include "app/tools/view/CViewTools.h"
#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/zCValueRestore.h"
#include "framework/core/stream/zCMemFile.h"
#include "tests/support/StreamBytes.h"

namespace {

using MakeTool = std::function<std::unique_ptr<CToolBase>()>;

// Returns a factory rather than a tool, since one case needs several untouched instances of the
// same type.
template <class Tool>
MakeTool Make() {
    return [] { return std::make_unique<Tool>(); };
}

// Writes only the tool's own block, without the record's header, and copies the bytes because the
// memory file ends with this function. Comparing two such blocks compares every stored field at
// once.
ByteVector ToolBlock(CToolBase& tool) {
    zCMemFile out;
    EXPECT_EQ(tool.WriteToolSettings(&out), kSuccess);
    const auto* data = out.GetBlock()->data;
    return ByteVector(data, data + out.GetSize());
}

// --- A block shorter than the tool's fields ----------------------------------------

struct BlockCase {
    const char* name;
    MakeTool make;
    std::function<void(CToolBase&)> change;  // settings unlike the defaults
};

// Lets a case change the fields of the concrete tool while the table holds CToolBase functions.
// The cast is valid because the same Tool type is used for the factory, so a case's change must
// not be run on a tool from another factory.
template <class Tool>
BlockCase Block(const char* name, void (*change)(Tool&)) {
    return {name, Make<Tool>(), [change](CToolBase& t) { change(static_cast<Tool&>(t)); }};
}

// A record whose tool block holds the first `length` bytes of `block`, followed by
// the next record's words.
ByteVector RecordWithBlock(int32_t toolId, const ByteVector& block, int32_t length, float next) {
    // The record is the tool id, the base block with its length, then the tool block with its
    // length. The length written is the shortened one, so the reader can tell how much of the
    // block is there.
    zCMemFile s;
    EXPECT_EQ(kSuccess, s.WriteI32(toolId));
    EXPECT_EQ(kSuccess, s.WriteI32(4));  // the base block holds only the stroke count
    EXPECT_EQ(kSuccess, s.WriteI32(0));
    EXPECT_EQ(kSuccess, s.WriteI32(length));
    EXPECT_EQ(kSuccess, s.WriteBytes(block.data(), length));
    // These words keep a reader that runs past the block from simply hitting the end of the
    // stream: it would pick up a known wrong value instead.
    for (int32_t i = 0; i < 4; ++i) { EXPECT_EQ(kSuccess, s.WriteFloat(next)); }
    const auto* data = s.GetBlock()->data;
    return ByteVector(data, data + s.GetSize());
}

TEST(ToolSettingsBlock, EveryPrefixReadsItsWholeFieldsAndKeepsTheRest) {
    const BlockCase cases[] = {
        Block<COilPaintNew>("oil", [](COilPaintNew& t) { t.thinning = 0.75f; t.loading = 0.875f; }),
        Block<CPaintRoller>("roller", [](CPaintRoller& t) { t.thinning = 0.75f; t.loading = 0.875f; }),
        Block<CPenNew>("pen", [](CPenNew& t) { t.softness = 0.25f; t.flow = 0.75f; t.opaque = 1; }),
        Block<CPencilNew>("pencil", [](CPencilNew& t) { t.slant = 0.25f; t.softness = 0.75f; t.dot = 1; }),
        Block<CCrayonNew>("crayon", [](CCrayonNew& t) { t.softness = 0.25f; }),
        Block<CEraserNew>("eraser", [](CEraserNew& t) { t.softness = 0.25f; }),
        Block<CPaletteKnifeNew>("knife", [](CPaletteKnifeNew& t) { t.knifeMode = 1; }),
        Block<CGlitterGun>("glitter",
                           [](CGlitterGun& t) {
                               t.spareValue = 0.5f;
                               t.flakeSize = 0.75f;
                               t.colourVariation = 0.25f;
                               t.flakeShape = 3;
                           }),
        Block<CAirBrushNew>("airbrush",
                            [](CAirBrushNew& t) { t.forcedTilt = 0.25f; t.taper = 0.75f; t.silentAtRest = 1; }),
        Block<CSampleTool>("sampler", [](CSampleTool& t) { t.currentLayerOnly = 1; t.withLighting = 0; }),
    };
    // The next record's words differ from every default, so a field read past its block shows.
    const float next = 0.125f;
    for (const BlockCase& c : cases) {
        auto source = c.make();
        c.change(*source);
        const ByteVector changed = ToolBlock(*source);
        const ByteVector defaults = ToolBlock(*c.make());
        // Equal sizes let the two blocks be spliced at any offset below.
        ASSERT_EQ(changed.size(), defaults.size()) << c.name;
        // A case whose change leaves the block as it was would pass without testing anything.
        ASSERT_NE(changed, defaults) << c.name;
        // Runs from an empty block to the complete one, byte by byte, so cuts inside a field are
        // covered too.
        for (int32_t length = 0; length <= static_cast<int32_t>(changed.size()); ++length) {
            zCMemFile in;
            LoadMemoryStream(in, RecordWithBlock(source->GetToolId(), changed, length, next));
            auto reader = c.make();
            ASSERT_EQ(reader->ReadSettings(&in), kSuccess) << c.name << " " << length;
            // Fields are four bytes each and a cut one doesn't count: a length of 7 gives 7 / 4 *
            // 4 = 4, so the first field comes from the changed block and everything after it from
            // the defaults.
            const size_t whole = static_cast<size_t>(length / 4 * 4);
            ByteVector expected(changed.begin(), changed.begin() + static_cast<std::ptrdiff_t>(whole));
            expected.insert(expected.end(), defaults.begin() + static_cast<std::ptrdiff_t>(whole), defaults.end());
            EXPECT_EQ(ToolBlock(*reader), expected) << c.name << " " << length;
            float after = 0;
            // With a length of 7 the reader has to step over the three odd bytes as well, or this
            // float would be put together from the wrong bytes.
            ASSERT_EQ(in.ReadFloat(&after), kSuccess) << c.name << " " << length;
            EXPECT_EQ(after, next) << c.name << " " << length << ": the next record starts after the block";
        }
    }
}

// --- Set, get, write and read of every property --------------------------------------

const float kNaN = std::numeric_limits<float>::quiet_NaN();

using Pairs = std::vector<std::pair<float, float>>;  // {input, value kept}

// What each kind of property keeps for its inputs.
const Pairs kUnit = {{0.375f, 0.375f}, {0.0f, 0.0f}, {1.5f, 1.0f}, {-0.5f, 0.0f}, {kNaN, 0.0f}};
// Any value above 0 switches the box on, so 0.25 reads back as 1.
const Pairs kCheck = {{0.25f, 1.0f}, {0.0f, 0.0f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {kNaN, 0.0f}};
// On from 0.5 upward: 0.4 is off, 0.5 is on.
const Pairs kCheckFromHalf = {{0.4f, 0.0f}, {0.5f, 1.0f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {kNaN, 0.0f}};
// On only from 1 upward, so 0.5 is still off.
const Pairs kCheckAtOne = {{0.5f, 0.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {kNaN, 0.0f}};
// Rounded to the nearest choice with halves going up, then held between 0 and 4: 2.5 becomes 3 and
// 9 becomes 4. NaN ends at the lowest choice.
const Pairs kFiveChoices = {{2.5f, 3.0f}, {1.4f, 1.0f}, {9.0f, 4.0f}, {-1.0f, 0.0f}, {kNaN, 0.0f}};
const Pairs kThreeChoices = {{1.5f, 2.0f}, {1.4f, 1.0f}, {9.0f, 2.0f}, {-1.0f, 0.0f}, {kNaN, 0.0f}};
// The lower limit here is -2, and NaN lands there too. -1 is a value of its own and must not be
// pulled up to 0.
const Pairs kLayerIndex = {{2.5f, 3.0f}, {-1.0f, -1.0f}, {-5.0f, -2.0f}, {kNaN, -2.0f}};

struct PropertyCase {
    const char* tool;
    MakeTool make;
    uint32_t id;
    // Points at one of the shared tables above, so tools with the same kind of property are held
    // to the same rule.
    const Pairs* law;
    bool stored;  // the settings record keeps it
};

TEST(ToolProperties, SetKeepsTheValueInRangeAndTheRecordKeepsIt) {
    zCValueRestore<int32_t> keep(&gLayerUnderTransform, -2);
    const PropertyCase cases[] = {
        {"oil", Make<COilPaintNew>(), kOilPressureProperty, &kUnit, true},
        {"oil", Make<COilPaintNew>(), kOilThinningProperty, &kUnit, true},
        {"oil", Make<COilPaintNew>(), kOilLoadingProperty, &kUnit, true},
        {"oil", Make<COilPaintNew>(), kOilDryProperty, &kCheck, false},
        {"oil", Make<COilPaintNew>(), kOilOptionProperty, &kCheck, true},
        {"roller", Make<CPaintRoller>(), kRollerPressureProperty, &kUnit, true},
        {"roller", Make<CPaintRoller>(), kRollerThinningProperty, &kUnit, true},
        {"roller", Make<CPaintRoller>(), kRollerLoadingProperty, &kUnit, true},
        {"roller", Make<CPaintRoller>(), kRollerOptionProperty, &kCheck, true},
        {"pen", Make<CPenNew>(), kPenPressureProperty, &kUnit, true},
        {"pen", Make<CPenNew>(), kPenSoftnessProperty, &kUnit, true},
        {"pen", Make<CPenNew>(), kPenFlowProperty, &kUnit, true},
        {"pen", Make<CPenNew>(), kPenOpaqueProperty, &kCheck, true},
        {"pencil", Make<CPencilNew>(), kPencilPressureProperty, &kUnit, true},
        {"pencil", Make<CPencilNew>(), kPencilSoftnessProperty, &kUnit, true},
        {"pencil", Make<CPencilNew>(), kPencilSlantProperty, &kUnit, true},
        {"pencil", Make<CPencilNew>(), kPencilDotProperty, &kCheckFromHalf, true},
        {"crayon", Make<CCrayonNew>(), kDryPressureProperty, &kUnit, true},
        {"crayon", Make<CCrayonNew>(), kCrayonSoftnessProperty, &kUnit, true},
        {"chalk", Make<CChalkNew>(), kDryPressureProperty, &kUnit, true},
        {"eraser", Make<CEraserNew>(), kEraserPressureProperty, &kUnit, true},
        {"eraser", Make<CEraserNew>(), kEraserSoftnessProperty, &kUnit, true},
        {"knife", Make<CPaletteKnifeNew>(), kKnifePressureProperty, &kUnit, true},
        {"knife", Make<CPaletteKnifeNew>(), kKnifeModeProperty, &kThreeChoices, true},
        {"smudge", Make<CSmudgeNew>(), kSmudgePressureProperty, &kUnit, true},
        {"glitter", Make<CGlitterGun>(), kGlitterPressureProperty, &kUnit, true},
        {"glitter", Make<CGlitterGun>(), kGlitterFlakeSizeProperty, &kUnit, true},
        {"glitter", Make<CGlitterGun>(), kGlitterShapeProperty, &kFiveChoices, true},
        {"glitter", Make<CGlitterGun>(), kGlitterVariationProperty, &kUnit, true},
        {"airbrush", Make<CAirBrushNew>(), kAirPressureProperty, &kUnit, true},
        {"airbrush", Make<CAirBrushNew>(), kAirForcedTiltProperty, &kUnit, true},
        {"airbrush", Make<CAirBrushNew>(), kAirTaperProperty, &kUnit, true},
        {"airbrush", Make<CAirBrushNew>(), kAirSprayAtRestProperty, &kCheckAtOne, true},
        {"tube", Make<CTubeNew>(), kTubePressureProperty, &kUnit, true},
        {"sampler", Make<CSampleTool>(), kSamplerCurrentLayerProperty, &kCheck, true},
        {"sampler", Make<CSampleTool>(), kSamplerLightingProperty, &kCheck, true},
        {"move", Make<CMoveTool>(), kLayerUnderTransformProperty, &kLayerIndex, false},
    };
    for (const PropertyCase& c : cases) {
        for (const auto& [input, kept] : *c.law) {
            // A new tool for every input keeps one value from hiding a set that did nothing on the
            // next.
            auto tool = c.make();
            // Out-of-range and NaN inputs are brought into range, not refused, so the call
            // succeeds for each of them.
            EXPECT_EQ(tool->SetProperty(c.id, input), kSuccess);
            // The comparison can be exact: the kept values are 0.375 and whole numbers, which a
            // float holds without rounding.
            EXPECT_EQ(tool->GetProperty(c.id), kept) << c.tool << " " << c.id << " set " << input;
            // Properties outside the record end here; a new tool would not get their value back.
            if (!c.stored) continue;
            zCMemFile record;
            ASSERT_EQ(tool->WriteSettings(&record), kSuccess);
            // Writing leaves the position at the end of the record, so reading has to start over
            // from the front.
            EXPECT_EQ(kSuccess, record.Rewind());
            auto reader = c.make();
            ASSERT_EQ(reader->ReadSettings(&record), kSuccess);
            EXPECT_EQ(reader->GetProperty(c.id), kept) << c.tool << " " << c.id << " read back " << input;
        }
    }
}

}  // namespace
