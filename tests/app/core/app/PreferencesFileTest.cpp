// The preferences file: what the backdrop writes comes back when read, and damaged or
// odd files keep what they can without reaching past their chunks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <vector>

#include "app/core/CoreMessages.h"
#include "app/core/backdrop/PreferenceRow.h"
#include "app/tools/ToolMessages.h"
#include "app/tools/base/CToolBase.h"
#include "framework/FileIO/zCFPath.h"
#include "framework/core/stream/zCFile.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zChunk.h"
#include "framework/platform/CPenInputState.h"
#include "tests/support/StartupFixture.h"
#include "tests/support/ChunkBytes.h"

namespace preferencesfile {

using startuptest::RecordingPane;

// Copies the paths out as UTF-8, so a list taken now can still be compared after the backbone's
// own list has been cleared and filled again.
std::vector<std::string> RecentFiles(CPGXBackbone& backbone) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < backbone.GetRecentFiles().size; ++i) out.push_back(backbone.GetRecentFiles().data[i].ToUTF8());
    return out;
}

// The payloads of a chunk stream, by tag, in their order.
std::map<uint32_t, std::vector<std::vector<uint8_t>>> PayloadsByTag(zCMemFile& stream) {
    const std::vector<uint8_t> bytes = StreamContent(stream);
    std::map<uint32_t, std::vector<std::vector<uint8_t>>> payloads;
    // A header is 12 bytes, a 4-byte tag and an 8-byte size, with no padding after it. A chunk
    // with a 4-byte payload therefore takes 16 bytes, and the next header starts at 16.
    for (size_t at = 0; at + 12 <= bytes.size();) {
        uint32_t tag = 0;
        int64_t size = 0;
        // Copied with memcpy because a header can start at an offset that does not suit the
        // alignment of its numbers.
        std::memcpy(&tag, &bytes[at], 4);
        std::memcpy(&size, &bytes[at + 4], 8);
        at += 12;
        // The loop condition has already ensured that at is within the bytes, so the subtraction
        // cannot wrap. A size that does not fit ends the walk and keeps the payloads found so far.
        if (size < 0 || static_cast<uint64_t>(size) > bytes.size() - at) break;
        payloads[tag].emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += static_cast<size_t>(size);
    }
    return payloads;
}

// A value away from the built-in one for each preference: a word, a number, or texts.
struct Sample {
    // The row's payload kind decides which of the other fields is used. Each entry of texts
    // becomes a chunk of its own under the same tag.
    uint32_t tag;
    uint32_t word = 0;
    float value = 0.0f;
    std::vector<std::u16string> texts = {};
};

// Every preference row except the tool settings needs an entry here, or
// EveryRowWritesBackWhatItRead fails with "a row without a sample". A zero word is a real sample
// where the built-in value is 1, as for the sounds in 0xFF003013.
const Sample kSamples[] = {
    {0xFF003013, 0},
    {0xFF003094, 0},
    {0xFF003004, kToolPaletteKnife},
    {0xFF00301B, 0xFF123456},
    {0xFF00308E, 0, 0.25f},
    {0xFF003022, 1},
    {0xFF003021, 1},
    {0xFF00301F, 0, 0.3f},
    {0xFF0030A0, 0},
    {0xFF003020, 3},
    {0xFF003095, 1},
    {0xFF003202, 1},
    {0xFF003096, 1},
    {0xFF003097, 1},
    {0xFF003099, 1},
    {0xFF00309A, 1},
    // 192 of the backdrop's 768.
    {0xFF00309E, 0, 0.25f},
    {0xFF003305, 1},
    {0xFF003306, 600},
    {0xFF003A00, 1},
    {0xFF003900, 7},
    {0xFF003901, 0, 0.0f, {u"/a/one.kvp", u"/a/two.kvp"}},
    {0xFF0030A1, 0xFF112233},
    {0xFF003403, 2},
    {0xFF003203, 0},
    {0xFF003204, 1700000000},
    {0xFF003205, 0, 0.0f, {u"updates.example:8080|/v2/"}},
    {0xFF003206, 0, 0.0f, {u"k-123"}},
    {0xFF003700, 0, 0.0f, {u"/s/one.png", u"/s/two.png"}},
};

class PreferencesTest : public startuptest::StartupTest {
protected:
    // A fatal failure here keeps the test body from running, so the tests use both pointers
    // without checking them.
    void SetUp() override {
        ASSERT_EQ(Start(), kSuccess);
        backdrop = Backdrop();
        backbone = app.GetBackbone();
    }
    // The cast is unchecked: it holds as long as the fixture's factory makes each pane a
    // RecordingPane.
    RecordingPane* PaneOf(CPaneKind kind) { return static_cast<RecordingPane*>(backdrop->Pane(kind)); }
    // Damaged input is expected to give kSuccess too. A failed assertion leaves only this helper,
    // so the calling test goes on to its own checks.
    void Read(const ChunkBytes& bytes) {
        zCMemFile stream;
        bytes.LoadInto(stream);
        ASSERT_EQ(backdrop->ReadPreferencesFrom(&stream), kSuccess);
    }
    uint32_t Colour() {
        uint32_t colour = 0;
        Query(MsgTo::kBackbone, kMsgColourQuery, nullptr, &colour);
        return colour;
    }
    // Starts at -1 so that a query nobody answered cannot pass for a maximum of 0, which
    // ValuesAreMendedOnTheWayIn expects.
    int32_t RecentMaximum() {
        int32_t maximum = -1;
        Query(MsgTo::kBackbone, kMsgRecentFilesMaximum, nullptr, &maximum);
        return maximum;
    }

    CPGXBackdrop* backdrop = nullptr;
    CPGXBackbone* backbone = nullptr;
};

}  // namespace preferencesfile

using preferencesfile::PreferencesTest;

// Works in three steps: set and write, put the built-in values back, then read. Without the middle
// step the values still in memory would satisfy the checks even if nothing had been read.
TEST_F(PreferencesTest, WhatIsWrittenComesBack) {
    // Every value away from its built-in one.
    backdrop->soundsEnabled = 0;
    backdrop->paneAnimationEnabled = 0;
    // The tool is changed before the size is sent, because the size is later looked for on tool
    // 4905.
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, 4905), kSuccess);
    float toolSize = 3.5f;
    Send(MsgTo::kBackbone, kMsgToolSize, nullptr, &toolSize);
    // The alpha 0x80 does not survive: the colour is expected back as 0xFF123456, fully opaque.
    Send(MsgTo::kBackbone, kMsgCurrentColour, nullptr, 0x80123456u);
    float sheen = 0.25f;
    Send(MsgTo::kBackbone, kMsgSheen, nullptr, &sheen);
    float bias = 0.3f;
    Send(MsgTo::kBackbone, kMsgPressureCurveBias, nullptr, &bias);
    int32_t menuSwitch = 0;
    Send(MsgTo::kBackbone, kMsgMenuBarSwitch, nullptr, &menuSwitch);
    PaneOf(CPaneKind::kColourPicker)->pickerMode = 3;
    backdrop->cursorManager.SetOutlineHidden(1);
    backdrop->cursorManager.SetAltCursor(1);
    for (CPaneKind kind : {CPaneKind::kColourPicker, CPaneKind::kToolPicker, CPaneKind::kMenuBar,
                           CPaneKind::kToolControls, CPaneKind::kLayerStack, CPaneKind::kToolbox})
        PaneOf(kind)->placement = 1;
    // The rectangle's order is left, top, right, bottom. For this pane the bottom edge, 600, is
    // what comes back, in the pane's top field.
    PaneOf(CPaneKind::kLayerStack)->root.bounds = zCRect(0, 500, 200, 600);
    // The position is kept as a share of the backdrop's height: 192 of 768 is 0.25, which a float
    // holds exactly, so 192 returns without rounding.
    PaneOf(CPaneKind::kToolControls)->root.bounds = zCRect(0, 192, 100, 292);
    int32_t maximum = 7;
    Send(MsgTo::kBackbone, kMsgRecentFilesMaximum, nullptr, &maximum);
    for (const char16_t* path : {u"/a/one.kvp", u"/a/two.kvp", u"/a/three.kvp"}) {
        zCString text(path);
        Send(MsgTo::kBackbone, kMsgAddRecentFile, nullptr, &text);
    }
    // Taken from the backbone after the adds, so the check covers the order the list really has
    // and not one assumed here.
    const std::vector<std::string> recent = preferencesfile::RecentFiles(*backbone);
    backdrop->backgroundColour = 0xFF112233u;
    backdrop->sizeUnit = 2;
    int32_t check = 0;
    Send(MsgTo::kBackbone, kMsgAutoUpdateCheck, nullptr, &check);
    backdrop->lastUpdateCheck = 1700000000;
    EXPECT_EQ(kSuccess, backdrop->stencilPaths.Add(zCString(u"/s/one.png")));
    EXPECT_EQ(kSuccess, backdrop->stencilPaths.Add(zCString(u"/s/two.png")));

    ASSERT_EQ(backdrop->WritePreferences(), kSuccess);
    ASSERT_TRUE(std::filesystem::exists(PreferencesFile()));

    // Back to the built-in values, then read.
    backdrop->soundsEnabled = 1;
    backdrop->paneAnimationEnabled = 1;
    backdrop->currentToolId = 4900;
    ASSERT_EQ(Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, 4900), kSuccess);
    toolSize = 0.5f;
    // Set on tool 4905 directly, since 4900 is the current tool by now. Left alone, 4905 would
    // still have its 3.5 and the later check would prove nothing.
    backbone->FindTool(4905)->SetSize(0.5f);
    Send(MsgTo::kBackbone, kMsgCurrentColour, nullptr, 0xFF000000u);
    sheen = 0.0f;
    Send(MsgTo::kBackbone, kMsgSheen, nullptr, &sheen);
    bias = 0.5f;
    Send(MsgTo::kBackbone, kMsgPressureCurveBias, nullptr, &bias);
    menuSwitch = 1;
    Send(MsgTo::kBackbone, kMsgMenuBarSwitch, nullptr, &menuSwitch);
    PaneOf(CPaneKind::kColourPicker)->pickerMode = 0;
    backdrop->cursorManager.SetOutlineHidden(0);
    backdrop->cursorManager.SetAltCursor(0);
    // Covers every pane the factory made, not just the six whose placement was set above.
    for (startuptest::RecordingPane* pane : factory.panes) pane->placement = 0;
    PaneOf(CPaneKind::kToolControls)->root.bounds = zCRect(0, 0, 100, 100);
    Send(MsgTo::kBackbone, kMsgClearRecentFiles, nullptr);
    maximum = 5;
    Send(MsgTo::kBackbone, kMsgRecentFilesMaximum, nullptr, &maximum);
    backdrop->backgroundColour = 0;
    backdrop->sizeUnit = 0;
    check = 1;
    Send(MsgTo::kBackbone, kMsgAutoUpdateCheck, nullptr, &check);
    backdrop->lastUpdateCheck = 0;
    backdrop->stencilPaths.RemoveAll();

    ASSERT_EQ(backdrop->ReadPreferences(), kSuccess);
    EXPECT_EQ(backdrop->soundsEnabled, 0);
    EXPECT_EQ(backdrop->paneAnimationEnabled, 0);
    EXPECT_EQ(backdrop->currentToolId, 4905);
    EXPECT_FLOAT_EQ(backbone->FindTool(4905)->size, 3.5f);
    EXPECT_EQ(Colour(), 0xFF123456u);
    Query(MsgTo::kBackbone, kMsgSheen, nullptr, &sheen);
    EXPECT_FLOAT_EQ(sheen, 0.25f);
    EXPECT_FLOAT_EQ(gPressureCurveBias, 0.3f);
    EXPECT_EQ(backbone->GetMenuSwitch(), 0);
    EXPECT_EQ(PaneOf(CPaneKind::kColourPicker)->pickerMode, 3u);
    EXPECT_EQ(backdrop->cursorManager.outlineHidden, 1);
    EXPECT_EQ(backdrop->cursorManager.altCursor, 1);
    for (CPaneKind kind : {CPaneKind::kColourPicker, CPaneKind::kToolPicker, CPaneKind::kMenuBar,
                           CPaneKind::kToolControls, CPaneKind::kLayerStack, CPaneKind::kToolbox})
        EXPECT_EQ(PaneOf(kind)->placement, 1) << static_cast<int32_t>(kind);
    EXPECT_EQ(PaneOf(CPaneKind::kLayerStack)->top, 600);
    EXPECT_EQ(PaneOf(CPaneKind::kToolControls)->root.bounds.top, 192);
    EXPECT_EQ(RecentMaximum(), 7);
    EXPECT_EQ(preferencesfile::RecentFiles(*backbone), recent);
    EXPECT_EQ(backdrop->backgroundColour, 0xFF112233u);
    EXPECT_EQ(backdrop->sizeUnit, 2);
    EXPECT_EQ(backbone->GetAutoUpdateCheck(), 0);
    EXPECT_EQ(backdrop->lastUpdateCheck, 1700000000);
    ASSERT_EQ(backdrop->stencilPaths.size, 2);
    EXPECT_EQ(backdrop->stencilPaths.data[0].ToUTF8(), "/s/one.png");
    EXPECT_EQ(backdrop->stencilPaths.data[1].ToUTF8(), "/s/two.png");
}

// Builds a file with a chunk for every row of the table, reads it, writes the preferences again
// and compares payload bytes tag by tag. A row whose reading and writing disagree shows up under
// its tag in the trace.
TEST_F(PreferencesTest, EveryRowWritesBackWhatItRead) {
    // A settings block of the palette knife with its own size; the knife is then put
    // back to its size.
    CToolBase* knife = backbone->FindTool(kToolPaletteKnife);
    ASSERT_NE(knife, nullptr);
    knife->SetSize(3.5f);
    zCMemFile knifeBlock;
    ASSERT_EQ(knife->WriteSettings(&knifeBlock), kSuccess);
    const std::vector<uint8_t> knifeSettings = StreamContent(knifeBlock);
    // With the size back at 0.5, a block equal to the one saved at 3.5 can turn up in the output
    // only if the read applied it.
    knife->SetSize(0.5f);

    zCMemFile file;
    for (const PreferenceRow& row : CPGXBackdrop::PreferenceRows()) {
        SCOPED_TRACE(testing::Message() << std::hex << row.tag);
        if (row.payload == PreferencePayload::kToolSettings) {
            ASSERT_EQ(WriteDataChunk(&file, row.tag, knifeSettings.data(), static_cast<int32_t>(knifeSettings.size())),
                      kSuccess);
            continue;
        }
        // Stays null when no sample has the row's tag, which the assertion below turns into a
        // failure for a newly added row.
        const preferencesfile::Sample* sample = nullptr;
        for (const preferencesfile::Sample& candidate : preferencesfile::kSamples)
            if (candidate.tag == row.tag) sample = &candidate;
        ASSERT_NE(sample, nullptr) << "a row without a sample";
        if (row.payload == PreferencePayload::kWord) {
            ASSERT_EQ(WriteU32Chunk(&file, row.tag, sample->word), kSuccess);
        }
        if (row.payload == PreferencePayload::kFloat) {
            ASSERT_EQ(WriteFloatChunk(&file, row.tag, sample->value), kSuccess);
        }
        // Rows of other kinds have no texts, so this loop writes nothing for them. Two texts give
        // two chunks with one tag, whose order the comparison also checks.
        for (const std::u16string& text : sample->texts)
            ASSERT_EQ(WriteStringChunk(&file, row.tag, zCString(text.c_str())), kSuccess);
    }
    ASSERT_EQ(backdrop->ReadPreferencesFrom(&file), kSuccess);
    // As the start-up does once it has read the file.
    Send(MsgTo::kBackbone, kMsgToolChanged, nullptr, backdrop->currentToolId);

    zCMemFile written;
    ASSERT_EQ(backdrop->WritePreferencesTo(&written), kSuccess);
    auto read = preferencesfile::PayloadsByTag(file);
    auto wrote = preferencesfile::PayloadsByTag(written);
    for (const PreferenceRow& row : CPGXBackdrop::PreferenceRows()) {
        SCOPED_TRACE(testing::Message() << std::hex << row.tag);
        if (row.payload != PreferencePayload::kToolSettings) {
            // Indexing the map with a tag that was not written gives an empty list, which differs
            // from the file's payloads and so fails.
            EXPECT_EQ(wrote[row.tag], read[row.tag]);
            continue;
        }
        bool found = false;
        // The output may hold several blocks under this tag, so it is enough that one of them
        // equals the knife's.
        for (const std::vector<uint8_t>& block : wrote[row.tag]) found = found || block == knifeSettings;
        EXPECT_TRUE(found) << "the knife's settings";
    }
}

TEST_F(PreferencesTest, WithoutTheFileEveryRowWritesItsDefault) {
    zCMemFile written;
    ASSERT_EQ(backdrop->WritePreferencesTo(&written), kSuccess);
    auto wrote = preferencesfile::PayloadsByTag(written);
    for (const PreferenceRow& row : CPGXBackdrop::PreferenceRows()) {
        // Rows without a fallback have no fixed default to compare with and are passed over.
        if (!row.fallback) continue;
        SCOPED_TRACE(testing::Message() << std::hex << row.tag);
        ASSERT_EQ(wrote[row.tag].size(), 1u);
        uint32_t word = 0;
        ASSERT_EQ(wrote[row.tag][0].size(), 4u);
        std::memcpy(&word, wrote[row.tag][0].data(), 4);
        // Compares the four bytes as a raw word, so a number would have to match bit for bit.
        EXPECT_EQ(word, *row.fallback);
    }
}

TEST_F(PreferencesTest, TheUpdateSettingsAreKeptOnlyWhenTheirOwn) {
    // Built-in: neither chunk is written.
    ASSERT_EQ(backdrop->WritePreferences(), kSuccess);
    // Walks the file on disk by its chunk headers, without using the preference reader, so the
    // answer does not depend on the code under test.
    const auto holds = [&](uint32_t tag) {
        zCFile file;
        if (file.Open(zCFPath(zCString(PreferencesFile().c_str())), zCFile::kReadOnly) != kSuccess) return false;
        while (!file.IsAtEnd()) {
            uint32_t read = 0;
            int64_t size = 0;
            if (file.ReadU32(&read) != kSuccess || file.ReadI64(&size) != kSuccess) return false;
            if (read == tag) return true;
            // Tell already stands behind the 12-byte header, so adding the size lands on the next
            // tag.
            if (file.Seek(file.Tell() + size) != kSuccess) return false;
        }
        return false;
    };
    EXPECT_FALSE(holds(0xFF003205));
    EXPECT_FALSE(holds(0xFF003206));

    backbone->SetUpdateServer(zCString(u"updates.example:8080|/v2/"));
    backbone->SetUpdateKey(zCString(u"k-123"));
    ASSERT_EQ(backdrop->WritePreferences(), kSuccess);
    EXPECT_TRUE(holds(0xFF003205));
    EXPECT_TRUE(holds(0xFF003206));
    // Both values are emptied in memory so that the read has to bring them back from the file.
    backbone->SetUpdateServer(zCString(u""));
    backbone->SetUpdateKey(zCString(u""));
    ASSERT_EQ(backdrop->ReadPreferences(), kSuccess);
    EXPECT_EQ(backbone->GetUpdateServer().ToUTF8(), "updates.example:8080|/v2/");
    EXPECT_EQ(backbone->GetUpdateKey().ToUTF8(), "k-123");
}

// A missing file is told apart from a successful read by its result, so a caller can recognise a
// first start.
TEST_F(PreferencesTest, AMissingFileGivesTwo) {
    std::filesystem::remove(PreferencesFile());
    EXPECT_EQ(backdrop->ReadPreferences(), kHandledResult);
}

TEST_F(PreferencesTest, TheWindowLayoutChunkPlacesTheWindow) {
    Read(ChunkBytes().Chunk(0xFF003021, ChunkBytes().U32(1)));
    // Only the pair counts: the check fails when width and height are 1024 and 768 together, so
    // one of them may match. The chunk with 0 then has to bring exactly that size.
    EXPECT_NE(backdrop->GetWidth() == 1024 && backdrop->GetHeight() == 768, true);
    Read(ChunkBytes().Chunk(0xFF003021, ChunkBytes().U32(0)));
    EXPECT_EQ(backdrop->GetWidth(), 1024);
    EXPECT_EQ(backdrop->GetHeight(), 768);
}

TEST_F(PreferencesTest, ValuesAreMendedOnTheWayIn) {
    // The maximum is held to 0 through 100, so 250 becomes 100. The colour's missing alpha is
    // filled in, making 0x00405060 into 0xFF405060.
    Read(ChunkBytes().Chunk(0xFF003900, ChunkBytes().U32(250)).Chunk(0xFF00301B, ChunkBytes().U32(0x00405060)));
    EXPECT_EQ(RecentMaximum(), 100);
    EXPECT_EQ(Colour(), 0xFF405060u);
    // Read as a signed number this is the lowest 32-bit value, so it ends at the lower bound 0 and
    // not at 100.
    Read(ChunkBytes().Chunk(0xFF003900, ChunkBytes().U32(0x80000000u)));
    EXPECT_EQ(RecentMaximum(), 0);
    // A flag counts only as 1.
    Read(ChunkBytes().Chunk(0xFF003013, ChunkBytes().U32(2)));
    EXPECT_EQ(backdrop->soundsEnabled, 0);
}

TEST_F(PreferencesTest, ANumberThatIsNotFiniteIsNotApplied) {
    // 0.4 is not the built-in 0.5, so the check can tell a value left alone from one that was
    // reset.
    float bias = 0.4f;
    Send(MsgTo::kBackbone, kMsgPressureCurveBias, nullptr, &bias);
    Read(ChunkBytes()
             .Chunk(0xFF00301F, ChunkBytes().F32(std::numeric_limits<float>::quiet_NaN()))
             .Chunk(0xFF00309E, ChunkBytes().F32(std::numeric_limits<float>::infinity()))
             .Chunk(0xFF003403, ChunkBytes().U32(3)));
    EXPECT_FLOAT_EQ(gPressureCurveBias, 0.4f);
    // The unit chunk comes last, so its 3 shows that reading went on past both refused numbers.
    EXPECT_EQ(backdrop->sizeUnit, 3);
}

TEST_F(PreferencesTest, TheToolControlsStayInsideTheBackdrop) {
    // The backdrop is 768 high; 0.5 puts the top at 384 unless the pane would leave it.
    struct Row {
        int32_t height;
        int32_t y;
    } rows[] = {{100, 384}, {500, 268}, {900, 0}};
    // The top is 384 or the highest value that keeps the bottom within 768, and never below 0. A
    // height of 100 ends at 484 and stays; 500 would end at 884, so the top moves to 768 - 500 =
    // 268; 900 would need -132 and gets 0.
    startuptest::RecordingPane* controls = PaneOf(CPaneKind::kToolControls);
    for (const Row& row : rows) {
        // The height is set before the read because the limit is worked out from the pane's bounds
        // at that moment.
        controls->root.bounds = zCRect(0, 0, 50, row.height);
        Read(ChunkBytes().Chunk(0xFF00309E, ChunkBytes().F32(0.5f)));
        EXPECT_EQ(controls->root.bounds.top, row.y) << row.height;
    }
}

TEST_F(PreferencesTest, AToolBlockOfNoToolIsSkipped) {
    Read(ChunkBytes()
             .Chunk(0xFF003082, ChunkBytes().I32(1234).I32(8).I32(0).I32(0))
             .Chunk(0xFF003403, ChunkBytes().U32(1)));
    // Tool 1234 does not exist, yet the read succeeds and the chunk after its block is still
    // applied.
    EXPECT_EQ(backdrop->sizeUnit, 1);
}

TEST_F(PreferencesTest, AToolBlockCannotReachTheNextChunk) {
    // The block claims more than its chunk holds: the tool stops at the chunk's end and
    // the chunk after it is read whole.
    Read(ChunkBytes()
             .Chunk(0xFF003082, ChunkBytes().I32(4902).I32(64).I32(7))
             .Chunk(0xFF003403, ChunkBytes().U32(2)));
    // After the claim of 64 only one 4-byte number follows. A tool reading on would swallow the
    // next chunk's header, and the unit would not become 2.
    EXPECT_EQ(backdrop->sizeUnit, 2);
}

// The payload has no length or terminator of its own: the chunk's size gives the length, so "one"
// is three 16-bit units in 6 bytes. White space and line ends around the text are dropped, and
// each chunk with the tag adds one path.
TEST_F(PreferencesTest, AStringIsThePayloadsUnits) {
    Read(ChunkBytes()
             .Chunk(0xFF003700, ChunkBytes().Units(u"one"))
             .Chunk(0xFF003700, ChunkBytes().Units(u" two\n\r"))
             .Chunk(0xFF003403, ChunkBytes().U32(3)));
    ASSERT_EQ(backdrop->stencilPaths.size, 2);
    EXPECT_EQ(backdrop->stencilPaths.data[0].ToUTF8(), "one");
    EXPECT_EQ(backdrop->stencilPaths.data[1].ToUTF8(), "two");
    EXPECT_EQ(backdrop->sizeUnit, 3);
}

// Each row puts a whole chunk in front of the damage. The first must be applied and the unit must
// stay 0, even in the negative size row, where a well-formed unit chunk follows: reading stops at
// the damage and does not look for a later header.
TEST_F(PreferencesTest, ADamagedFileKeepsTheChunksBeforeTheDamage) {
    struct Row {
        const char* name;
        ChunkBytes damage;
    } rows[] = {
        {"size beyond the end", ChunkBytes().ChunkWithSize(0xFF003403, 0x7FFFFFFF, ChunkBytes().U32(3))},
        {"negative size", ChunkBytes().ChunkWithSize(0xFF003403, -8).Chunk(0xFF003403, ChunkBytes().U32(3))},
        {"cut in the header", ChunkBytes().U32(0xFF003403).U32(4)},
    };
    for (const Row& row : rows) {
        // The backdrop keeps its state from row to row, so both values are reset or an earlier row
        // could decide a later one.
        backdrop->soundsEnabled = 1;
        backdrop->sizeUnit = 0;
        Read(ChunkBytes().Chunk(0xFF003013, ChunkBytes().U32(0)).Append(row.damage));
        EXPECT_EQ(backdrop->soundsEnabled, 0) << row.name;
        EXPECT_EQ(backdrop->sizeUnit, 0) << row.name;
    }
}

// Two bytes cannot fill the 4-byte word, so the unit keeps its 1. Unlike a damaged header, a short
// payload does not end the read: the next chunk still turns the animation off.
TEST_F(PreferencesTest, AShortPayloadIsNotApplied) {
    backdrop->sizeUnit = 1;
    Read(ChunkBytes().Chunk(0xFF003403, ChunkBytes().Fill(2, 2)).Chunk(0xFF003094, ChunkBytes().U32(0)));
    EXPECT_EQ(backdrop->sizeUnit, 1);
    EXPECT_EQ(backdrop->paneAnimationEnabled, 0);
}
