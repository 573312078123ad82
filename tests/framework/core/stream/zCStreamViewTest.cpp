// A view of part of a stream: its own positions and end, typed reads and lines that stop
// at its end, and nothing written.

#include <gtest/gtest.h>

#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zCStreamView.h"
#include "framework/core/text/zCString.h"
#include "tests/support/BytesFile.h"
#include "tests/support/ChunkBytes.h"

namespace streamviewtest {

TEST(zCStreamView, ReadsOnlyItsWindowWithItsOwnPositions) {
    // 4 bytes before, the window of 6, 4 bytes after.
    BytesFile bytes(ChunkBytes().U32(0x11111111).U32(0xAABBCCDD).Fill(0x7F, 2).U32(0x22222222).bytes());
    zCStreamView view(&bytes.file, 4, 6);
    EXPECT_EQ(view.GetLength64(), 6);
    EXPECT_EQ(view.Tell(), 0);
    uint32_t value = 0;
    ASSERT_EQ(view.ReadU32(&value), kSuccess);
    EXPECT_EQ(value, 0xAABBCCDDu);
    EXPECT_EQ(view.Tell(), 4);
    // A read cut short by the window's end leaves the caller's other bytes alone.
    value = 0x12345678;
    EXPECT_EQ(view.ReadU32(&value), kSuccess);
    EXPECT_EQ(value, 0x12347F7Fu);
    EXPECT_TRUE(view.IsAtEnd());
    EXPECT_EQ(view.ReadU32(&value), kStreamError);
    EXPECT_EQ(view.Seek(7), kBadParameter);
    ASSERT_EQ(view.Seek(2), kSuccess);
    uint16_t half = 0;
    ASSERT_EQ(view.ReadU16(&half), kSuccess);
    EXPECT_EQ(half, 0xAABBu);
    EXPECT_EQ(view.WriteU32(1), kBadParameter) << "a view writes nothing";
}

TEST(zCStreamView, AWindowPastTheEndIsCutToIt) {
    struct Case {
        const char* name;
        int64_t start, length, expected;
    };
    const Case cases[] = {
        {"inside", 2, 4, 4}, {"past the end", 6, 100, 4}, {"negative length", 2, -1, 0}, {"start past the end", 20, 4, 0},
    };
    for (const Case& c : cases) {
        zCMemFile memory;
        ChunkBytes().Fill(1, 10).LoadInto(memory);
        zCStreamView view(&memory, c.start, c.length);
        EXPECT_EQ(view.GetLength64(), c.expected) << c.name;
    }
}

TEST(zCStreamView, LinesEndAtTheirEndOrTheWindowsEnd) {
    BytesFile bytes(ChunkBytes().Fill('a', 1).Fill('\n', 1).Fill('\r', 1).Fill('b', 3).Fill('c', 5).bytes());
    zCStreamView view(&bytes.file, 0, 6);
    view.SetTextMode8(1);
    zCString line;
    ASSERT_EQ(view.ReadCString(line), kSuccess);
    EXPECT_EQ(line.ToUTF8(), "a\n") << "the end's first byte stays, as a file's line does";
    ASSERT_EQ(view.ReadCString(line), kSuccess);
    EXPECT_EQ(line.ToUTF8(), "bbb") << "the window ends the line";
    EXPECT_EQ(view.ReadCString(line), kStreamError);
}

}  // namespace streamviewtest
