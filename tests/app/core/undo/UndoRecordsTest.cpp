// The step files: record framing, the cell blocks and their buffer, the pending
// properties record, the second step file, and damaged files.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <functional>

#include "framework/FileIO/zCFPath.h"
#include "framework/host/fake/FakeAlert.h"
#include "tests/app/core/undo/UndoFixture.h"
#include "tests/support/DiskFull.h"

namespace {

using undotest::UndoFixture;
using undotest::Words;

// A block is 16 x 16 cells. In a record it takes 2568 bytes: 8 for its two block coordinates and
// 256 cells of 10 bytes. The further 24 bytes in each limit are the 12-byte header and 12-byte
// trailer. For 33 x 17 cells the maps round up to 3 x 2 blocks, so the limit is 6 * 2568 + 24 =
// 15432.
TEST(UndoBlockMaps, SizeTheBlockMapAndTheBufferLimit) {
    struct Case {
        const char* name;
        int32_t width, height;
        int32_t blocksX, blocksY;
        int64_t limit;
    };
    const Case cases[] = {
        {"exact blocks", 32, 16, 2, 1, 2 * 2568 + 24},
        {"partial blocks round up", 33, 17, 3, 2, 6 * 2568 + 24},
        {"one cell", 1, 1, 1, 1, 2568 + 24},
        {"no width gives empty maps", 0, 40, 0, 0, 24},
        {"negative height gives empty maps", 40, -3, 0, 0, 24},
    };
    for (const Case& c : cases) {
        CPGXUndoManager undo;
        EXPECT_EQ(undo.ResizeBlockMaps(c.width, c.height), kSuccess) << c.name;
        EXPECT_EQ(undo.blocksX, c.blocksX) << c.name;
        EXPECT_EQ(undo.blocksY, c.blocksY) << c.name;
        EXPECT_EQ(undo.bufferLimit, c.limit) << c.name;
        // A zero or negative side must leave both block counts at zero, not just one: at 0 x 40
        // the map is 0 x 0 rather than 0 x 3, and the call still succeeds.
        EXPECT_EQ(static_cast<int64_t>(undo.blockMap.count), int64_t{c.blocksX} * c.blocksY) << c.name;
    }
}

// 32000 x 32000 cells are 2000 x 2000 blocks, about 10 GB of records if each block were buffered.
// The limit is therefore capped at kMaxBufferBytes, and sizing the maps may reserve no more than
// the 24 bytes of framing.
TEST(UndoBlockMaps, AHugeCanvasAllocatesNoRecordBufferUpFront) {
    CPGXUndoManager undo;
    EXPECT_EQ(undo.ResizeBlockMaps(32000, 32000), kSuccess);
    EXPECT_EQ(undo.bufferLimit, CPGXUndoManager::kMaxBufferBytes);
    EXPECT_LE(undo.recordBuffer.count, 24u);
}

TEST(UndoRecords, AFramedRecordIsHeaderPayloadAndTrailer) {
    UndoFixture f;
    ASSERT_EQ(f.initResult, kSuccess);
    EXPECT_EQ(f.undo.RecordLayerMoved(CLayerIndexPair{2, 0}, nullptr), kSuccess);
    EXPECT_EQ(f.undo.RecordLayerAdded(1, kLayerKindPaint), kSuccess);
    // StepFile reads through a stream of its own while the undo manager still holds the file open,
    // so both records must have reached the file by the time the Record calls returned.
    const std::vector<uint8_t> bytes = f.StepFile(0);
    ASSERT_EQ(bytes.size(), 32u + 24u);
    // Three header words come first, the third being the payload length in bytes: 8 for the two
    // layer indices 2 and 0. The trailer repeats the header word for word, which lets a reader
    // standing at the end of a record find its start.
    EXPECT_EQ(Words(bytes, 0, 8), (std::vector<int32_t>{4, 2, 8, 2, 0, 4, 2, 8}));
    // With no payload the length is 0 and the trailer follows the header directly, so the record
    // is 24 bytes and the file ends at 32 + 24 = 56.
    EXPECT_EQ(Words(bytes, 32, 6), (std::vector<int32_t>{1, 1, 0, 1, 1, 0}));
    EXPECT_EQ(f.undo.position, 56);
    EXPECT_EQ(f.undo.endOffsets.data[0], 56);
    EXPECT_EQ(f.undo.fileNames.data[0].ToUTF8().substr(0, 3), "KVU");
    EXPECT_EQ(f.undo.fileNames.data[0].ToUTF8().size(), 13u);
}

TEST(UndoRecords, StepFilesAreMadePrivateAndGoAtReset) {
    UndoFixture f;
    EXPECT_EQ(kSuccess, f.undo.RecordLayerAdded(0, kLayerKindPaint));
    struct stat folderInfo {}, fileInfo {};
    // The paths are copied out before Reset, since the folder is looked up again after Reset has
    // removed it.
    const std::string folder = f.undo.folder.Path();
    const std::string path = folder + "/" + f.undo.fileNames.data[0].ToUTF8();
    ASSERT_EQ(::stat(folder.c_str(), &folderInfo), 0);
    ASSERT_EQ(::stat(path.c_str(), &fileInfo), 0);
    // The mask keeps the permission bits alone: the folder is open to its owner only, and the file
    // can be read and written by its owner only.
    EXPECT_EQ(folderInfo.st_mode & 0777, 0700u);
    EXPECT_EQ(fileInfo.st_mode & 0777, 0600u);
    f.undo.Reset();
    EXPECT_NE(::access(folder.c_str(), F_OK), 0) << "the folder goes with its files";
    EXPECT_EQ(f.undo.CanUndo(), 0);
}

TEST(UndoRecords, ABlockTouchedTwiceInAStrokeIsSavedOnce) {
    UndoFixture f;
    auto made = f.Target(0);
    // The block map remembers what the open record already holds. The two regions touch six blocks
    // between them, but (0,0) and (1,0) are repeats, so four are saved. Saving a repeat would
    // store cells the stroke had already changed.
    f.undo.BeginCellRecord(0, 0);
    f.undo.RecordRegion(zCRect(0, 0, 20, 10), &made->target);   // blocks (0,0) and (1,0)
    f.undo.RecordRegion(zCRect(10, 5, 18, 20), &made->target);  // (0,0), (1,0) again, (0,1), (1,1)
    // In a cell record the third header word counts blocks, not bytes, and it is already up to
    // date in the buffer before the record is ended.
    EXPECT_EQ(Words(std::vector<uint8_t>(f.undo.recordBuffer.data, f.undo.recordBuffer.data + 12), 0, 3),
              (std::vector<int32_t>{0, 0, 4}));
    EXPECT_EQ(f.undo.EndCellRecord(), kSuccess);
    const std::vector<uint8_t> bytes = f.StepFile(0);
    ASSERT_EQ(bytes.size(), 24u + 4u * 2568u);
    EXPECT_EQ(Words(bytes, bytes.size() - 12, 3), (std::vector<int32_t>{0, 0, 4}));
    // The first block's first cell is the layer's cell (0, 0), as saved.
    const CPaintCell expected = undotest::PaintAt(0, 0, 0);
    // Offset 20 skips the 12-byte record header and the block's own two coordinates. Only the 10
    // stored bytes of a cell are compared.
    EXPECT_EQ(std::memcmp(bytes.data() + 12 + 8, &expected, 10), 0);
    // The second block starts right after the first and opens with its coordinates (1, 0), so
    // blocks lie in the order they were first touched.
    EXPECT_EQ(Words(bytes, 12 + 2568, 2), (std::vector<int32_t>{1, 0}));
}

TEST(UndoRecords, ABlockOverTheCanvasEdgeKeepsOnlyItsCellsInside) {
    UndoFixture f(20, 20, 1);
    auto made = f.Target(0);
    f.undo.BeginCellRecord(0, 0);
    // On a 20 x 20 canvas block (1,1) would span cells 16..31 each way, of which only 4 x 4 are
    // inside.
    f.undo.SaveBlock(1, 1, &made->target);  // cells 16..19 of rows 16..19
    const CPaintCell* saved = reinterpret_cast<const CPaintCell*>(f.undo.recordBuffer.data + 12 + 8);
    const CPaintCell corner = undotest::PaintAt(0, 16, 16);
    const CPaintCell nextRow = undotest::PaintAt(0, 16, 17);
    EXPECT_EQ(std::memcmp(&saved[0], &corner, 10), 0);
    // Cell (16, 17) is at index 4, directly after the four cells of row 16, and not at index 16 as
    // in a whole block. Code that restores a block must clip it the same way to find its rows.
    EXPECT_EQ(std::memcmp(&saved[4], &nextRow, 10), 0) << "clipped rows are packed";
    // A clipped block still takes the full 2568 bytes, so a block's place in a record follows from
    // its number alone.
    EXPECT_EQ(f.undo.fill, 12 + 2568);
}

// The cells of a block past the painting's edge are written as zeros, whatever the
// record buffer held from the block saved before them.
TEST(UndoRecords, TheCellsOfABlockPastTheEdgeAreWrittenAsZeros) {
    const struct {
        const char* name;
        int32_t blockX, blockY;
        size_t cellsInside;
    } rows[] = {
        {"clipped to 4 x 4 cells", 1, 1, 16},
        {"clipped to 16 x 4 cells", 0, 1, 64},
        {"wholly outside", 3, 3, 0},
    };
    for (const auto& row : rows) {
        UndoFixture f(20, 20, 1);
        auto made = f.Target(0);
        f.undo.BeginCellRecord(kUndoCells, 0);
        // This fills the record buffer with real paint. If SaveBlock left the unused tail alone,
        // those bytes would turn up in the second record.
        f.undo.SaveBlock(0, 0, &made->target);  // a whole block of paint first
        ASSERT_EQ(f.undo.EndCellRecord(), kSuccess) << row.name;
        f.undo.BeginCellRecord(kUndoCells, 0);
        f.undo.SaveBlock(row.blockX, row.blockY, &made->target);
        ASSERT_EQ(f.undo.EndCellRecord(), kSuccess) << row.name;
        const std::vector<uint8_t> bytes = f.StepFile(0);
        ASSERT_EQ(bytes.size(), 2u * (24 + 2568)) << row.name;
        // Start of the second record's cells: past the whole first record, then a 12-byte header
        // and 8 bytes of block coordinates, which gives 2612.
        const size_t cells = 24 + 2568 + 12 + 8;
        const size_t outside = cells + row.cellsInside * 10;
        // Everything from the last inside cell to the end of the block, trailer excluded. With 16
        // cells inside that is 5172 - 2772 = 2400 bytes, and for the block wholly outside it is
        // all 2560.
        const std::vector<uint8_t> zeros(24 + 2568 + 12 + 2568 - outside, 0);
        EXPECT_TRUE(std::equal(zeros.begin(), zeros.end(), bytes.begin() + static_cast<std::ptrdiff_t>(outside)))
            << row.name;
        if (row.cellsInside > 0) {
            const CPaintCell corner = undotest::PaintAt(0, row.blockX * 16, row.blockY * 16);
            EXPECT_EQ(std::memcmp(bytes.data() + cells, &corner, 10), 0) << row.name << ": the cells inside stay";
        }
    }
}

TEST(UndoRecords, AnEmptyCellRecordWritesNothing) {
    UndoFixture f;
    // Messages sent while the fixture was set up are dropped, so the final check sees only what
    // the empty record causes.
    f.h.root.messages.clear();
    f.undo.BeginCellRecord(0, 1);
    EXPECT_EQ(f.undo.EndCellRecord(), kSuccess);
    EXPECT_EQ(f.undo.CanUndo(), 0);
    EXPECT_TRUE(f.h.root.messages.empty());
}

TEST(UndoRecords, PendingPropertiesTwiceForOneIndexLeaveNoRecord) {
    UndoFixture f;
    EXPECT_EQ(kSuccess, f.undo.RecordLayerPropertiesPending(1, f.Layers().layers));
    EXPECT_EQ(f.undo.CanUndo(), 1);
    // A second pending record for the same layer index cancels the first instead of adding a step.
    // CanUndo falls back to 0 and the flush then finds nothing to write, so position stays 0.
    EXPECT_EQ(kSuccess, f.undo.RecordLayerPropertiesPending(1, f.Layers().layers));
    EXPECT_EQ(f.undo.CanUndo(), 0);
    EXPECT_EQ(f.undo.FlushPending(), kSuccess);
    EXPECT_EQ(f.undo.position, 0);

    EXPECT_EQ(kSuccess, f.undo.RecordLayerPropertiesPending(1, f.Layers().layers));
    EXPECT_EQ(kSuccess, f.undo.RecordLayerPropertiesPending(2, f.Layers().layers));  // commits the first
    // The second pending step is held in memory until it is flushed. The checks below look only at
    // the first record, the one for index 1.
    EXPECT_EQ(kSuccess, f.undo.FlushPending());
    const std::vector<uint8_t> bytes = f.StepFile(0);
    ASSERT_GE(bytes.size(), 20u);
    EXPECT_EQ(Words(bytes, 0, 1)[0], kUndoLayerProperties);
    EXPECT_EQ(Words(bytes, 12, 2), (std::vector<int32_t>{3, 1}));
}

// A pending step that cannot be written when the next step begins is lost alone: the
// next step goes on, and the loss is told once; the answer says it was told.
TEST(UndoRecords, APendingStepThatCannotBeWrittenIsReportedByTheNextStep) {
    // Both rows make the undo manager write out the pending step for index 1 first. The paint step
    // has no blocks of its own, so its answer can only come from that earlier step's loss.
    const struct {
        const char* name;
        std::function<zResult(UndoFixture&)> next;
    } rows[] = {
        {"another layer's pending step",
         [](UndoFixture& f) { return f.undo.RecordLayerPropertiesPending(2, f.Layers().layers); }},
        {"a paint step that saved nothing",
         [](UndoFixture& f) {
             f.undo.BeginCellRecord(kUndoCells, 0);
             return f.undo.EndCellRecord();
         }},
    };
    for (const auto& row : rows) {
        UndoFixture f;
        host::FakeAlert alerts;
        ASSERT_EQ(kSuccess, f.undo.RecordLayerMoved(CLayerIndexPair{0, 2}, nullptr));
        // The index differs from the 2 used by the first row. The same index would cancel the
        // pending step rather than commit it, and no write would be tried.
        ASSERT_EQ(kSuccess, f.undo.RecordLayerPropertiesPending(1, f.Layers().layers));
        // The step file is there but takes no more writes.
        const std::string path = f.undo.folder.Path() + "/" + f.undo.fileNames.data[0].ToUTF8();
        ASSERT_EQ(f.undo.file.Close(), kSuccess);
        // Reopened read-only, the file is still open and can be sought, so the failure comes from
        // the write itself and not from a missing file. The seek puts the offset back where the
        // next record would begin.
        ASSERT_EQ(f.undo.file.Open(zCFPath(zCString(path.c_str())), zCFile::kReadOnly), kSuccess);
        ASSERT_EQ(f.undo.file.Seek(f.undo.position), kSuccess);
        EXPECT_EQ(row.next(f), kHandledResult) << row.name;
        EXPECT_EQ(alerts.shown.size(), 1u) << row.name;
    }
}

// A pending layer-settings step that undo cannot write is the undo's answer and stays:
// once the disk takes writes again, undo takes the change back.
TEST(UndoRecords, APendingStepUndoCannotWriteStaysToBeUndone) {
    const struct {
        const char* name;
        // A room of 20 takes the 12-byte header and 8 bytes of payload, so that write fails part
        // way through the record. The later retry must then succeed despite the partial bytes.
        rlim_t room;  // bytes the step file may grow to
        std::function<void(CLayerBase*)> change;
        std::function<std::string(CLayerBase*)> state;
    } rows[] = {
        {"opacity, no room at all", 0, [](CLayerBase* l) { l->SetOpacity(0.25f); },
         [](CLayerBase* l) { return std::to_string(l->GetOpacity()); }},
        {"visibility, room for the header only", 20, [](CLayerBase* l) { l->SetVisible(0); },
         [](CLayerBase* l) { return std::to_string(l->GetVisible()); }},
        {"name, no room at all", 0, [](CLayerBase* l) { l->SetName(zCString(u"renamed")); },
         [](CLayerBase* l) { return l->GetName().ToUTF8(); }},
    };
    for (const auto& row : rows) {
        UndoFixture f;
        CLayerBase* layer = f.Layers().GetLayer(1);
        const std::string before = row.state(layer);
        // The properties are recorded before the change, because the pending step has to hold the
        // old state.
        ASSERT_EQ(kSuccess, f.undo.RecordLayerPropertiesPending(1, f.Layers().layers)) << row.name;
        row.change(layer);
        const std::string changed = row.state(layer);
        ASSERT_NE(changed, before) << row.name;
        {
            // The limit lasts only for this block. ApplyStep(1) undoes, but it has to write the
            // pending step first, so the failed write must stop it before the layer is touched.
            DiskFull full(row.room);
            EXPECT_NE(f.undo.ApplyStep(1), kSuccess) << row.name;
        }
        EXPECT_EQ(row.state(layer), changed) << row.name << ": nothing undone";
        EXPECT_EQ(f.undo.CanUndo(), 1) << row.name;
        EXPECT_EQ(f.undo.pendingIndex, 1) << row.name << ": the step is still pending";
        EXPECT_EQ(f.undo.ApplyStep(1), kSuccess) << row.name;
        EXPECT_EQ(row.state(layer), before) << row.name << ": undone once the disk takes it";
        EXPECT_EQ(f.undo.CanUndo(), 0) << row.name;
        // ApplyStep(0) redoes. It can only bring back the changed state if undo kept that state
        // when it put the old one back.
        EXPECT_EQ(f.undo.ApplyStep(0), kSuccess) << row.name;
        EXPECT_EQ(row.state(layer), changed) << row.name << ": and redone";
    }
}

TEST(UndoRecords, WithoutAFileTheWritersAnswerFailure) {
    CPGXUndoManager undo;
    // Init was not called and no record was begun, so there is no step file to write to. The call
    // must answer with a failure rather than crash.
    EXPECT_NE(undo.EndRecord(), kSuccess);
}

TEST(UndoRecords, PastTheFileLimitASecondFileOpensAndUndoCrossesBack) {
    UndoFixture f(256, 256, 1);
    // Paint that does not run-length code, so each chunk is large.
    f.h.Fill(0, zCRect(0, 0, 256, 256), [](int32_t x, int32_t y) {
        CPaintCell c{};
        // The product is taken first, then shifted right by 8, so its upper 24 bits fill the
        // colour below the fixed 0xFF top byte.
        c.colour = 0xFF000000u | static_cast<uint32_t>(x * 7919 + y * 104729) * 2654435761u >> 8;
        c.amount = static_cast<uint16_t>(x * 31 + y * 17);
        c.wetness = static_cast<uint16_t>(x ^ y);
        c.gloss = static_cast<uint8_t>(x * y);
        c.sheen = static_cast<uint8_t>(x + y * 3);
        return c;
    });
    int32_t records = 0;
    // The layer is recorded as deleted but stays in place, so the same large chunk can be written
    // again and again. The bound of 200 ends the loop should a second file not open.
    while (f.undo.fileNames.size < 2 && records < 200) {
        ASSERT_EQ(f.undo.RecordLayerDeleted(0, f.Layers().GetLayer(0), nullptr), kSuccess);
        ++records;
    }
    ASSERT_EQ(f.undo.fileNames.size, 2);
    // A record is not split between files: the one that crosses the limit is finished in the first
    // file, and the next record opens the second.
    EXPECT_GT(f.undo.endOffsets.data[0], CPGXUndoManager::kFileLimit);
    EXPECT_NE(f.undo.fileNames.data[0].ToUTF8(), f.undo.fileNames.data[1].ToUTF8());
    int32_t read = 0;
    uint8_t* header = nullptr;
    zCStream* stream = nullptr;
    // Direction 1 steps backward from the newest record until none is left. Reading exactly as
    // many as were written shows that none is skipped or repeated where the files meet.
    while (f.undo.ReadStep(header, stream, 1) == kSuccess) {
        EXPECT_EQ(Words(std::vector<uint8_t>(header, header + 12), 0, 1)[0], kUndoLayerDeleted);
        ++read;
    }
    EXPECT_EQ(read, records);
    EXPECT_EQ(f.undo.fileIndex, 0);
    while (f.undo.ReadStep(header, stream, 0) == kSuccess) --read;
    EXPECT_EQ(read, 0) << "redo walks forward across the files again";
    EXPECT_EQ(f.undo.fileIndex, 1);
}

TEST(UndoRecords, ARecordTooLongForItsLengthFieldIsDropped) {
    UndoFixture f;
    EXPECT_EQ(kSuccess, f.undo.RecordLayerAdded(0, kLayerKindPaint));
    zCStream* stream = f.undo.BeginRecord(kUndoLayerMoved, 0);
    ASSERT_NE(stream, nullptr);
    // Only the offset matters: seek far past what 32 bits can count, write one byte.
    ASSERT_EQ(stream->Seek(f.undo.position + 12 + (int64_t{1} << 32)), kSuccess);
    ASSERT_EQ(stream->WriteU8(1), kSuccess);
    host::FakeAlert alerts;
    EXPECT_EQ(f.undo.EndRecord(), kHandledResult) << "the step lost is told";
    EXPECT_EQ(alerts.shown.size(), 1u);
    // The position goes back to the end of the first 24-byte record, so the next record overwrites
    // the dropped one and the earlier history stays usable.
    EXPECT_EQ(f.undo.position, 24);
    EXPECT_EQ(f.undo.endOffsets.data[0], 24);
}

TEST(UndoRecords, ADamagedFileAnswersTwoAndDropsItsHistory) {
    struct Case {
        const char* name;
        int64_t offsetFromEnd;  // of the byte changed
    };
    const Case cases[] = {
        {"trailer length", 4},
        {"trailer type", 12},
        {"header of the last record", 8},
    };
    for (const Case& c : cases) {
        UndoFixture f;
        // The moves are only recorded, not carried out on the layers. Each makes a 32-byte record,
        // so the file is 64 bytes long.
        EXPECT_EQ(kSuccess, f.undo.RecordLayerMoved(CLayerIndexPair{0, 2}, nullptr));
        EXPECT_EQ(kSuccess, f.undo.RecordLayerMoved(CLayerIndexPair{2, 0}, nullptr));
        const std::string path = f.undo.folder.Path() + "/" + f.undo.fileNames.data[0].ToUTF8();
        // The value 8 marks the header case and is not used as a distance: it selects byte 40, the
        // length word in the header of the second record. The others count back from the end, 60
        // for the trailer's length word and 52 for its type word.
        const int64_t at = c.offsetFromEnd == 8 ? 32 + 8 : 64 - c.offsetFromEnd;
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const uint8_t junk[4] = {0xEF, 0xBE, 0xAD, 0x7E};
        ASSERT_EQ(::pwrite(fd, junk, 4, at), 4);
        ::close(fd);
        const std::string before = f.Snapshot();
        // kHandledResult means the failure has been dealt with. Both undo and redo history are
        // dropped, and the layers must be exactly as before, with no half-applied step.
        EXPECT_EQ(f.undo.ApplyStep(1), kHandledResult) << c.name;
        EXPECT_EQ(f.undo.CanUndo(), 0) << c.name;
        EXPECT_EQ(f.undo.CanRedo(), 0) << c.name;
        EXPECT_EQ(f.Snapshot(), before) << c.name;
    }
}

}  // namespace

namespace {

TEST(UndoLayerChunks, AChunkIsReadOnlyWithinItsRecordedLength) {
    struct Case {
        const char* name;
        int32_t tag;
        int64_t lengthChange;  // added to the recorded length
        zResult expected;
    };
    const Case cases[] = {
        {"as written", 19, 0, kSuccess},
        {"length cut short: the layer finds its chunks cut", 19, -6, kInvalidFile},
        {"length past the stream", 19, 100, kStreamError},
        {"not a layer chunk", 18, 0, kStreamError},
    };
    for (const Case& c : cases) {
        UndoFixture f;
        zCMemFile written;
        ASSERT_EQ(f.undo.WriteLayerChunk(f.Layers().GetLayer(1), &written, nullptr), kSuccess) << c.name;
        EXPECT_EQ(kSuccess, written.Seek(0));
        EXPECT_EQ(kSuccess, written.WriteI32(c.tag));
        // A chunk starts with a 4-byte tag and an 8-byte length, and the length leaves out those
        // 12 bytes.
        const int64_t length = written.GetSize() - 12;
        EXPECT_EQ(kSuccess, written.WriteU64(static_cast<uint64_t>(length + c.lengthChange)));
        EXPECT_EQ(kSuccess, written.Seek(0));
        CLayer layer;
        ASSERT_EQ(layer.SetSize(UndoFixture::kWidth, UndoFixture::kHeight), kSuccess);
        EXPECT_EQ(f.undo.ReadLayerChunk(&layer, &written, nullptr), c.expected) << c.name;
        if (c.expected == kSuccess) {
            EXPECT_EQ(written.Tell(), written.GetSize()) << c.name;
            // Inserting at 0 pushes the layer that was written from index 1 to index 2, which is
            // why the hashes of 0 and 2 are compared.
            ASSERT_EQ(f.Layers().InsertLayer(0, kLayerKindPaint), kSuccess);
            // The copy's cells are the layer's.
            ASSERT_EQ(f.h.Layer(0)->cells.CopyFrom(layer.cells), kSuccess);
            EXPECT_EQ(f.h.MapHash(0), f.h.MapHash(2)) << c.name;
        }
        // Whatever the recorded length claims, reading must not carry the position past the end of
        // the stream.
        EXPECT_LE(written.Tell(), written.GetSize()) << c.name;
    }
}

TEST(UndoRecords, UnderTheStencilMaskABlockIsSavedMovedTowardTheScratchCells) {
    UndoFixture f(32, 32, 1);
    CLayer scratch;
    ASSERT_EQ(scratch.SetSize(32, 32), kSuccess);
    CPaintCell full{};
    full.colour = 0xFF00FF00;
    full.amount = 1000;
    {
        CPaintCellNav nav(&scratch.cells);
        // Only the first 16 x 16 cells of the scratch layer are painted, which is exactly the
        // block saved below.
        for (int32_t y = 0; y < 16; ++y) {
            nav.MoveTo(0, y);
            for (int32_t x = 0; x < 16; ++x) nav.WriteCell(&full);
        }
    }
    CImage8 mask(32, 32);
    CImNav8 maskNav(&mask, nullptr);
    // The mask is zero apart from two cells, so the saved block shows all three cases side by
    // side: the layer's own cell, the scratch cell and a blend.
    maskNav.Fill(0);
    maskNav.At(1, 0) = 255;
    maskNav.At(2, 0) = 128;
    auto made = f.Target(0);
    CPaintCellNav scratchNav(&scratch.cells);
    // The target holds plain pointers to these two navigators, so both must stay alive until
    // SaveBlock has run.
    made->target.scratchCells = &scratchNav;
    made->target.stencilMask = &maskNav;
    f.undo.BeginCellRecord(0, 0);
    f.undo.SaveBlock(0, 0, &made->target);
    const CPaintCell* saved = reinterpret_cast<const CPaintCell*>(f.undo.recordBuffer.data + 12 + 8);
    const CPaintCell layerCell = undotest::PaintAt(0, 0, 0);
    EXPECT_EQ(std::memcmp(&saved[0], &layerCell, 10), 0) << "no mask: the layer's cell";
    EXPECT_EQ(std::memcmp(&saved[1], &full, 10), 0) << "255: the scratch cell";
    // The expected blend starts from the layer's cell (2, 0) and moves toward the scratch cell by
    // the mask value 128. Starting from the scratch cell would test the opposite direction.
    CPaintCell half = undotest::PaintAt(0, 2, 0);
    half.LerpTo(full, 128);
    EXPECT_EQ(std::memcmp(&saved[2], &half, 10), 0) << "128: between";
}

}  // namespace
