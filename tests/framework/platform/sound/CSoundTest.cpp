/*
 * Checks the in-memory sound object: its starting state, the setters that change format, length or
 * duration, clearing, and the semitone to ratio conversion. The setter, duration and clearing
 * tests first build a sound filled with a nonzero byte, so that both kept and zeroed samples show
 * up. Sizes are linked throughout: bytes per frame follow from bits and channels, the data size is
 * frames times that, and the duration follows from data size and rate.
 */
#include "framework/platform/sound/CSound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// A sound of the format with every sample byte set to 0x5A.
void Make(CSound& sound, int32_t bits, int32_t stereo, int32_t rate, int32_t frames) {
    // The format goes first because the frame count is turned into bytes with it. A failed ASSERT
    // here leaves only this helper, so the calling test still runs on.
    ASSERT_EQ(sound.SetFormat(bits, stereo, rate, 0), kSuccess);
    ASSERT_EQ(sound.SetFrameCount(frames), kSuccess);
    CSoundLock lock = sound.LockData();
    if (lock.samples) std::memset(lock.samples, 0x5A, static_cast<size_t>(sound.dataSize));
}

bool AllZero(CSound& sound) {
    CSoundLock lock = sound.LockData();
    for (int32_t i = 0; i < sound.MemoryBytes(); ++i) {
        if (lock.samples[i]) return false;
    }
    return true;
}

TEST(CSound, StartsEmptyAsAn8BitMonoSoundAt22000) {
    CSound first;
    CSound second;
    EXPECT_EQ(first.typeTag, 0x61756469u);
    EXPECT_EQ(first.rate, 22000);
    EXPECT_EQ(first.is16Bit, 0);
    EXPECT_EQ(first.stereo, 0);
    EXPECT_EQ(first.bytesPerFrame, 1);
    EXPECT_EQ(first.dataSize, 0);
    EXPECT_EQ(first.LockData().samples, nullptr);
    // Serials are handed out in order of construction, so no other sound may be built between
    // these two.
    EXPECT_EQ(second.serial, first.serial + 1);
}

TEST(CSound, SizeSettersReallocateAndZero) {
    struct Row {
        const char* name;
        int32_t bits, stereo, rate, frames;
        std::function<zResult(CSound&)> set;
        int32_t dataSize;
        int32_t bytesPerFrame;
    };
    // SetBits keeps the frames: 100 frames of 16-bit stereo go from 400 to 200 bytes. SetStereo
    // keeps the bytes instead, so 100 mono frames become 50 stereo ones. In the last row 48000 *
    // 50000 is 2,400,000,000, above the int32_t maximum, before the division by 1000.
    const Row rows[] = {
        {"SetBits 16 keeps 100 frames", 8, 0, 22000, 100, [](CSound& s) { return s.SetBits(16); }, 200, 2},
        {"SetBits 8 from 16-bit stereo", 16, 1, 22000, 100, [](CSound& s) { return s.SetBits(8); }, 200, 2},
        {"SetStereo keeps the bytes", 8, 0, 22000, 100, [](CSound& s) { return s.SetStereo(1); }, 100, 2},
        {"SetStereo off", 16, 1, 22000, 10, [](CSound& s) { return s.SetStereo(0); }, 40, 2},
        {"SetFrameCount", 16, 1, 22000, 3, [](CSound& s) { return s.SetFrameCount(50); }, 200, 4},
        {"SetDurationMs", 8, 0, 22000, 1, [](CSound& s) { return s.SetDurationMs(500); }, 11000, 1},
        {"SetDurationMs rounds down", 16, 1, 44100, 1, [](CSound& s) { return s.SetDurationMs(10); }, 1764, 4},
        {"SetDurationMs past 32-bit products", 8, 0, 48000, 1, [](CSound& s) { return s.SetDurationMs(50000); },
         2400000, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CSound sound;
        Make(sound, row.bits, row.stereo, row.rate, row.frames);
        ASSERT_EQ(row.set(sound), kSuccess);
        EXPECT_EQ(sound.dataSize, row.dataSize);
        EXPECT_EQ(sound.bytesPerFrame, row.bytesPerFrame);
        EXPECT_EQ(sound.sampleBlock.count, uint32_t(row.dataSize));
        EXPECT_TRUE(AllZero(sound));
    }
}

TEST(CSound, SizesBeyondTheDataSizeAreRefused) {
    CSound sound;
    Make(sound, 16, 1, 22000, 10);
    EXPECT_EQ(sound.SetFrameCount(-1), kBadParameter);
    // At 4 bytes a frame this is 0x80000000 bytes, one more than int32_t holds.
    EXPECT_EQ(sound.SetFrameCount(0x20000000), kBadParameter);
    EXPECT_EQ(sound.SetDurationMs(-5), kBadParameter);
    EXPECT_EQ(sound.SetFormat(16, 1, 22000, 0x7FFFFFFF), kBadParameter);
    EXPECT_EQ(sound.dataSize, 40);
}

TEST(CSound, SetFormatChangesNoSamples) {
    CSound sound;
    Make(sound, 8, 0, 22000, 100);
    ASSERT_EQ(sound.SetFormat(16, 1, 44100, 10), kSuccess);
    EXPECT_EQ(sound.bytesPerFrame, 4);
    EXPECT_EQ(sound.dataSize, 40);
    EXPECT_EQ(sound.rate, 44100);
    // The format now describes 40 bytes while the block still holds the old 100, so after
    // SetFormat alone dataSize is not the size of the memory.
    EXPECT_EQ(sound.sampleBlock.count, 100u);
    EXPECT_EQ(sound.sampleBlock.data[0], 0x5A);
    // Bits other than 16 are 8.
    ASSERT_EQ(sound.SetFormat(12, 0, 8000, 3), kSuccess);
    EXPECT_EQ(sound.is16Bit, 0);
    EXPECT_EQ(sound.bytesPerFrame, 1);
}

TEST(CSound, DurationFollowsTheDataSizeAndRate) {
    struct Row {
        const char* name;
        int32_t bits, stereo, rate, frames;
        int32_t ms;
    };
    // 21999 frames at 22000 last 999.95 ms, which gives 999. Rate 0 must give 0 and not divide.
    const Row rows[] = {
        {"22000 bytes of 8-bit mono at 22000", 8, 0, 22000, 22000, 1000},
        {"16-bit stereo at 44100", 16, 1, 44100, 22050, 500},
        {"rounded down", 8, 0, 22000, 21999, 999},
        {"rate 0", 8, 0, 0, 100, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CSound sound;
        Make(sound, row.bits, row.stereo, row.rate, row.frames);
        EXPECT_EQ(sound.GetDurationMs(), row.ms);
    }
}

TEST(CSound, ClearZeroesTheSamples) {
    CSound sound;
    Make(sound, 16, 0, 22000, 20);
    sound.Clear();
    EXPECT_EQ(sound.dataSize, 40);
    EXPECT_TRUE(AllZero(sound));
}

TEST(SemitonesToRatio, DoublesEveryOctave) {
    struct Row {
        float semitones;
        float ratio;
    };
    const Row rows[] = {{12, 2.0f}, {-12, 0.5f}, {0, 1.0f}, {24, 4.0f}, {7, 1.4983071f}, {-1, 0.94387431f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.semitones);
        EXPECT_FLOAT_EQ(SemitonesToRatio(row.semitones), row.ratio);
    }
    // EXPECT_FLOAT_EQ allows a few units of rounding; no shift and a full octave must be exact.
    EXPECT_EQ(SemitonesToRatio(0), 1.0f);
    EXPECT_EQ(SemitonesToRatio(12), 2.0f);
}

}  // namespace
