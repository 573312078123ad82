/*
 * Checks reading and writing of WAV data between streams, memory blocks, resource records and
 * sounds. Most inputs are built in memory from a small valid file with one field changed, so a
 * result can be tied to that field. A sound either holds its samples in memory or points at a
 * stream and an offset, and several tests pin down how the two differ. The writing tests compare
 * bytes with an independently built file and then read the output back. The record tests need a
 * live application object, and the last test shows what happens without one.
 */
#include "framework/platform/sound/WavFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/host/fake/FakeAlert.h"
#include "framework/platform/CAppBase.h"
#include "framework/platform/sound/CSound.h"
#include "tests/support/RecordBytes.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/StringUnits.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WavBytes.h"

namespace {

// Copies the samples while the lock is held, so the result stays valid after it is released. A
// sound with no samples in memory gives an empty vector.
std::vector<uint8_t> SamplesOf(CSound& sound) {
    CSoundLock lock = sound.LockData();
    if (!lock.samples) return {};
    return std::vector<uint8_t>(lock.samples, lock.samples + sound.MemoryBytes());
}

// Sets only the samples; channels, bits and rate stay at the WavBytes defaults, which the tests
// below expect to be mono, 8 bits and 22050.
WavBytes Mono8(std::vector<uint8_t> samples = {0x80, 0x90, 0xA0, 0xB0}) {
    WavBytes wav;
    wav.samples = std::move(samples);
    return wav;
}

// The default four values make two frames of 4 bytes, 8 bytes in all.
WavBytes Stereo16(std::vector<int16_t> samples = {-1, 1, 300, -300}) {
    WavBytes wav;
    wav.channels = 2;
    wav.bits = 16;
    wav.rate = 44100;
    wav.samples = Samples16(samples);
    return wav;
}

// The base file with one change made.
std::vector<uint8_t> Changed(WavBytes base, const std::function<void(WavBytes&)>& change) {
    // The base is a copy, so a table row keeps its unchanged samples for later comparison.
    change(base);
    return base.Build();
}

struct Format {
    int32_t is16Bit;
    int32_t stereo;
    int32_t rate;
    // Counts whole frames only, so it can be less than the size in the data chunk.
    int32_t dataSize;
};

TEST(WavRead, LoadsTheLayoutsItAccepts) {
    struct Row {
        const char* name;
        std::function<void(WavBytes&)> change;
        WavBytes base;
        Format expected;
    };
    // Bits of 0 are accepted when the block align is 1, and the sound is then 8-bit. The format
    // tag and byte rate do not affect the result. A ninth byte after two 4-byte frames is dropped,
    // leaving 8. A RIFF size may be too small for the file, but the next test shows that it may
    // not be too large.
    const Row rows[] = {
        {"8-bit mono", [](WavBytes&) {}, Mono8(), {0, 0, 22050, 4}},
        {"16-bit stereo", [](WavBytes&) {}, Stereo16(), {1, 1, 44100, 8}},
        {"fmt chunk of 18 bytes", [](WavBytes& w) { w.fmtExtra = {0, 0}; }, Stereo16(), {1, 1, 44100, 8}},
        {"fact chunk before data", [](WavBytes& w) { w.chunks = {{"fact", {4, 0, 0, 0}}}; }, Mono8(), {0, 0, 22050, 4}},
        {"bits 0 with block align 1", [](WavBytes& w) { w.bits = 0; w.blockAlign = 1; }, Mono8(), {0, 0, 22050, 4}},
        {"format and byte rate not PCM", [](WavBytes& w) { w.format = 0xFFFE; w.byteRate = 7; }, Stereo16(),
         {1, 1, 44100, 8}},
        {"trailing half frame left out", [](WavBytes& w) { w.samples.push_back(0x55); }, Stereo16(),
         {1, 1, 44100, 8}},
        {"RIFF size below the file", [](WavBytes& w) { w.riffSize = 4; }, Mono8(), {0, 0, 22050, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zCMemFile stream;
        LoadMemoryStream(stream, Changed(row.base, row.change));
        CSound sound;
        ASSERT_EQ(LoadWav(&stream, &sound), kSuccess);
        EXPECT_EQ(sound.is16Bit, row.expected.is16Bit);
        EXPECT_EQ(sound.stereo, row.expected.stereo);
        EXPECT_EQ(sound.rate, row.expected.rate);
        EXPECT_EQ(sound.dataSize, row.expected.dataSize);
        // Taken from the unchanged base, cut to the expected size, so an extra byte added by the
        // row must not turn up in the sound.
        std::vector<uint8_t> whole(row.base.samples.begin(), row.base.samples.begin() + row.expected.dataSize);
        EXPECT_EQ(SamplesOf(sound), whole);
    }
}

TEST(WavRead, RefusesMalformedAndUnsupportedLayouts) {
    struct Row {
        const char* name;
        std::function<void(WavBytes&)> change;
        WavBytes base;
    };
    // Each row breaks one rule, and some need a second field to reach it. The last two set the
    // RIFF size to 0, which is not too large for the file, so the data size is what gets refused:
    // 5 bytes claimed where 4 exist, and 0xFFFFFFF0, which would be -16 as an int32_t. One 16-bit
    // channel needs a block align of 2, so 4 is refused.
    const Row rows[] = {
        {"WAVE tag", [](WavBytes& w) { w.waveTag = "AVI "; }, Mono8()},
        {"first chunk not fmt", [](WavBytes& w) { w.fmtTag = "LIST"; }, Mono8()},
        {"RIFF size beyond the file", [](WavBytes& w) { w.riffSize = 1000; }, Mono8()},
        {"fmt size below 16", [](WavBytes& w) { w.fmtSize = 14; }, Mono8()},
        {"fmt size beyond the file", [](WavBytes& w) { w.fmtSize = 5000; }, Mono8()},
        {"two fact chunks", [](WavBytes& w) { w.chunks = {{"fact", {1, 0, 0, 0}}, {"fact", {1, 0, 0, 0}}}; }, Mono8()},
        {"other chunk before data", [](WavBytes& w) { w.chunks = {{"LIST", {0, 0}}}; }, Mono8()},
        {"fact size beyond the file", [](WavBytes& w) { w.chunks = {{"fact", {}, 1000}}; }, Mono8()},
        {"block align 0", [](WavBytes& w) { w.blockAlign = 0; }, Mono8()},
        {"block align 4 for one 16-bit channel", [](WavBytes& w) { w.channels = 1; w.blockAlign = 4; }, Stereo16()},
        {"bits 0 with block align 2", [](WavBytes& w) { w.bits = 0; w.blockAlign = 2; }, Mono8()},
        {"three channels", [](WavBytes& w) { w.channels = 3; }, Mono8()},
        {"no channels", [](WavBytes& w) { w.channels = 0; w.blockAlign = 1; }, Mono8()},
        {"24 bits", [](WavBytes& w) { w.bits = 24; }, Mono8()},
        {"32 bits", [](WavBytes& w) { w.bits = 32; }, Stereo16()},
        {"4 bits in stereo", [](WavBytes& w) { w.bits = 4; w.channels = 2; }, Mono8()},
        {"data longer than the file", [](WavBytes& w) { w.dataSize = 5; w.riffSize = 0; }, Mono8()},
        {"data size beyond 2 GB", [](WavBytes& w) { w.dataSize = 0xFFFFFFF0; w.riffSize = 0; }, Mono8()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zCMemFile stream;
        LoadMemoryStream(stream, Changed(row.base, row.change));
        CSound sound;
        EXPECT_EQ(LoadWav(&stream, &sound), kInvalidFile);
        // A failed load may leave the stream anywhere, and opening starts from the current
        // position.
        EXPECT_EQ(kSuccess, stream.Rewind());
        EXPECT_EQ(OpenWavStream(&stream, &sound), kInvalidFile);
    }
}

TEST(WavRead, EveryTruncationIsRefused) {
    WavBytes wav = Stereo16();
    // The extra chunk makes the cuts fall inside an optional chunk too, besides the header, the
    // format and the samples.
    wav.chunks = {{"fact", {4, 0, 0, 0}}};
    const std::vector<uint8_t> whole = wav.Build();
    // Stops one short of the full length, so even a file missing only its last sample byte is
    // refused. Lengths 0 to 3 cut the RIFF tag itself and still give kInvalidFile, not the
    // kNotImplemented of a different tag.
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        zCMemFile stream;
        LoadMemoryStream(stream, std::vector<uint8_t>(whole.begin(), whole.begin() + length));
        CSound sound;
        EXPECT_EQ(LoadWav(&stream, &sound), kInvalidFile);
        CMemBlock block(static_cast<uint32_t>(length));
        // An empty block may have no data pointer, and memcpy needs valid pointers even for zero
        // bytes.
        if (length) std::memcpy(block.data, whole.data(), length);
        EXPECT_EQ(LoadWavFromBlock(block, &sound), kInvalidFile);
    }
}

// A wrong first tag is told apart from a damaged WAV file: the loader returns kNotImplemented and
// restores the position, so a caller can try another format on the same stream.
TEST(WavRead, AFileThatIsNotRiffIsPutBack) {
    WavBytes wav = Mono8();
    wav.riffTag = "RIFX";
    std::vector<uint8_t> bytes = {1, 2, 3};  // the file starts further on
    const std::vector<uint8_t> built = wav.Build();
    bytes.insert(bytes.end(), built.begin(), built.end());
    zCMemFile stream;
    LoadMemoryStream(stream, bytes);
    ASSERT_EQ(stream.Seek(3), kSuccess);
    CSound sound;
    EXPECT_EQ(LoadWav(&stream, &sound), kNotImplemented);
    EXPECT_EQ(stream.Tell(), 3);
    int32_t dataSize = 0;
    // Parsing the header directly reports the same tag as kInvalidFile. It reads the tag again
    // because the stream was put back to 3.
    EXPECT_EQ(ParseWavHeader(&stream, &sound, &dataSize), kInvalidFile);
}

TEST(WavRead, LoadsFromWhereTheStreamStands) {
    std::vector<uint8_t> bytes(7, 0xEE);
    const std::vector<uint8_t> built = Mono8().Build();
    bytes.insert(bytes.end(), built.begin(), built.end());
    zCMemFile stream;
    LoadMemoryStream(stream, bytes);
    // The file begins after 7 unrelated bytes, so the reader must count from the current position
    // and not from the start of the stream.
    ASSERT_EQ(stream.Seek(7), kSuccess);
    CSound sound;
    ASSERT_EQ(sound.LoadWav(&stream), kSuccess);
    EXPECT_EQ(SamplesOf(sound), Mono8().samples);
}

TEST(WavRead, AStreamedSoundKeepsItsSamplesInTheStream) {
    WavBytes wav = Stereo16();
    wav.samples.push_back(0x55);  // the data size counts a trailing byte
    zCMemFile stream;
    LoadMemoryStream(stream, wav.Build());
    CSound sound;
    ASSERT_EQ(sound.OpenWavStream(&stream), kSuccess);
    EXPECT_EQ(sound.streamSource, &stream);
    // 12 bytes of RIFF header, 8 + 16 of fmt chunk and 8 of data chunk header come before the
    // samples.
    EXPECT_EQ(sound.streamDataOffset, 44u);
    // A streamed sound keeps the size from the file, including the odd byte. Loading into memory
    // further down rounds the same data to 8.
    EXPECT_EQ(sound.dataSize, 9);
    EXPECT_EQ(sound.LockData().samples, nullptr);
    EXPECT_EQ(sound.is16Bit, 1);
    EXPECT_EQ(sound.stereo, 1);
    CMemBlock out;
    zCMemFile saved(&out);
    // Saving works from samples in memory, and a streamed sound has none, so the result is the
    // same as for an empty sound.
    EXPECT_EQ(SaveWav(&saved, &sound), kOutOfMemory);
    // Reading into memory afterwards takes the samples out of the stream.
    EXPECT_EQ(kSuccess, stream.Rewind());
    ASSERT_EQ(sound.LoadWav(&stream), kSuccess);
    // The stream pointer must be cleared on a load into memory, or the sound would seem to have
    // two sources.
    EXPECT_EQ(sound.streamSource, nullptr);
    EXPECT_EQ(sound.dataSize, 8);
}

TEST(WavRead, AnEmptyDataChunkLeavesNoSamples) {
    zCMemFile stream;
    LoadMemoryStream(stream, Mono8({}).Build());
    CSound sound;
    // The header is valid, so this is not kInvalidFile; a sound without samples is reported as
    // kOutOfMemory.
    EXPECT_EQ(LoadWav(&stream, &sound), kOutOfMemory);
    EXPECT_EQ(sound.dataSize, 0);
}

TEST(WavRead, BlocksAreReadInPlace) {
    const std::vector<uint8_t> bytes = Stereo16().Build();
    CMemBlock block(static_cast<uint32_t>(bytes.size()));
    std::memcpy(block.data, bytes.data(), bytes.size());
    CSound sound;
    ASSERT_EQ(LoadWavFromBlock(block, &sound), kSuccess);
    EXPECT_EQ(SamplesOf(sound), Stereo16().samples);
    // The block must come out with the same size and bytes, since the caller still owns it.
    EXPECT_EQ(std::vector<uint8_t>(block.data, block.data + block.count), bytes);
}

TEST(RawSamples, TakeTheWholeFramesOfTheBlock) {
    struct Row {
        const char* name;
        int32_t bits;
        int32_t stereo;
        uint32_t blockBytes;
        zResult result;
        int32_t dataSize;
    };
    // The size is rounded down to whole frames: 10 bytes at 4 a frame give 8, and 5 bytes at 2
    // give 4. Bits other than 8 and 16 are refused here, whereas CSound::SetFormat takes 12 as 8.
    const Row rows[] = {
        {"16-bit stereo, two frames and a bit", 16, 1, 10, kSuccess, 8},
        {"8-bit mono", 8, 0, 5, kSuccess, 5},
        {"8-bit stereo, odd byte left", 8, 1, 5, kSuccess, 4},
        {"12 bits", 12, 0, 6, kBadParameter, 0},
        {"0 bits", 0, 1, 6, kBadParameter, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CMemBlock block(row.blockBytes);
        // Counting from 1 makes the bytes distinct and nonzero, so shifted or merely cleared
        // samples would not match.
        for (uint32_t i = 0; i < block.count; ++i) block.data[i] = static_cast<uint8_t>(i + 1);
        CSound sound;
        ASSERT_EQ(LoadRawPcm(block, &sound, row.bits, row.stereo, 11025), row.result);
        EXPECT_EQ(sound.dataSize, row.dataSize);
        if (row.result != kSuccess) continue;
        EXPECT_EQ(sound.rate, 11025);
        EXPECT_EQ(SamplesOf(sound), std::vector<uint8_t>(block.data, block.data + row.dataSize));
    }
}

TEST(RawSamples, AStreamSourceStartsAtTheStreamsPosition) {
    zCMemFile stream;
    LoadMemoryStream(stream, std::vector<uint8_t>(100, 1));
    ASSERT_EQ(stream.Seek(30), kSuccess);
    CSound sound;
    // The third argument is the 16-bit flag and not a number of bits: 1 with mono gives 2 bytes
    // per frame. LoadRawPcm takes 8 or 16 in the same place.
    ASSERT_EQ(SetStreamSource(&stream, &sound, 1, 0, 8000), kSuccess);
    EXPECT_EQ(sound.streamSource, &stream);
    EXPECT_EQ(sound.streamDataOffset, 30u);
    // The data size stays 0 although 70 bytes follow the position; raw data has no header to tell
    // its length.
    EXPECT_EQ(sound.dataSize, 0);
    EXPECT_EQ(sound.bytesPerFrame, 2);
    EXPECT_EQ(sound.rate, 8000);
}

// Reads a little-endian value; the caller ensures that four bytes exist from the position. The top
// byte is widened before the shift because a byte of 0x80 or more would run into the sign bit of
// an int.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

TEST(WavWrite, WritesTheCanonicalLayout) {
    CSound sound;
    ASSERT_EQ(sound.SetFormat(16, 0, 22050, 0), kSuccess);
    ASSERT_EQ(sound.SetFrameCount(1000), kSuccess);
    {
        // The inner block releases the lock before the sound is saved. The multiplier is odd, so
        // the pattern repeats only after 256 bytes and misplaced samples show.
        CSoundLock lock = sound.LockData();
        for (int32_t i = 0; i < sound.dataSize; ++i) lock.samples[i] = static_cast<uint8_t>(i * 7);
    }
    zCMemFile stream;
    ASSERT_EQ(SaveWav(&stream, &sound), kSuccess);
    std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
    EXPECT_EQ(kSuccess, stream.Rewind());
    ASSERT_EQ(stream.ReadBytes(bytes.data(), static_cast<int32_t>(bytes.size())), kSuccess);
    // 1000 frames of 2 bytes plus the 44-byte header.
    ASSERT_EQ(bytes.size(), 2044u);
    // Channels and rate are left at their defaults, which match the mono 22050 sound set up above.
    WavBytes expected;
    expected.bits = 16;
    expected.samples = SamplesOf(sound);
    EXPECT_EQ(bytes, expected.Build());
    // The RIFF size leaves out the tag and the size field itself: 2044 - 8.
    EXPECT_EQ(U32At(bytes, 4), 2036u);
    // The byte rate is bytes per frame times rate.
    EXPECT_EQ(U32At(bytes, 28), 2u * 22050u);
}

TEST(WavWrite, RoundTripsEveryFormat) {
    struct Row {
        const char* name;
        int32_t bits;
        int32_t stereo;
        int32_t rate;
    };
    const Row rows[] = {{"8-bit mono", 8, 0, 8000}, {"8-bit stereo", 8, 1, 11025},
                        {"16-bit mono", 16, 0, 22050}, {"16-bit stereo", 16, 1, 48000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CSound sound;
        ASSERT_EQ(sound.SetFormat(row.bits, row.stereo, row.rate, 0), kSuccess);
        // An odd frame count makes the 8-bit mono row write 37 bytes, an odd data size, which must
        // survive the round trip.
        ASSERT_EQ(sound.SetFrameCount(37), kSuccess);
        {
            CSoundLock lock = sound.LockData();
            for (int32_t i = 0; i < sound.dataSize; ++i) lock.samples[i] = static_cast<uint8_t>(i * 13 + 5);
        }
        zCMemFile stream;
        ASSERT_EQ(SaveWav(&stream, &sound), kSuccess);
        EXPECT_EQ(kSuccess, stream.Rewind());
        CSound back;
        ASSERT_EQ(LoadWav(&stream, &back), kSuccess);
        EXPECT_EQ(back.is16Bit, sound.is16Bit);
        EXPECT_EQ(back.stereo, sound.stereo);
        EXPECT_EQ(back.rate, row.rate);
        EXPECT_EQ(SamplesOf(back), SamplesOf(sound));
    }
}

TEST(WavWrite, ASoundWithoutSamplesIsNotWritten) {
    CSound sound;
    zCMemFile stream;
    EXPECT_EQ(SaveWav(&stream, &sound), kOutOfMemory);
    // The samples are checked before anything is written, so not even a header is left in the
    // stream.
    EXPECT_EQ(stream.GetSize(), 0);
}

// Sound records: "audi", size, id, name, then a size word and the WAV file. Names in a
// memory stream end with a zero unit.
class SoundRecords : public testing::Test {
protected:
    // Builds one record with the name's closing zero and the size word filled in from the WAV
    // bytes.
    RecordBytes Record(uint32_t id, const std::u16string& name, const std::vector<uint8_t>& wav) {
        return RecordBytes().Record("audi", id, name + char16_t(0),
                                    RecordBytes().I32(static_cast<int32_t>(wav.size())).Bytes(wav));
    }
    void Load(const RecordBytes& file) { LoadMemoryStream(stream, file.bytes()); }

    host::FakeAlert alert;
    // Loading from a resource fails without an application object, so each test in this fixture
    // gets one. It is declared after the alert and therefore destroyed before it.
    CAppBase app;
    zCMemFile stream;
};

TEST_F(SoundRecords, LoadByIdOrName) {
    // The first record has the wanted id but another type, so the lookup must match both. The name
    // lookup then asks for a record that lies before the one just read, so it cannot simply search
    // onwards from the stream position.
    Load(RecordBytes()
             .Record("txlt", 90000, std::u16string(u"Other") + char16_t(0), RecordBytes().I32(0).I32(0))
             .Append(Record(90001, u"Click", Mono8().Build()))
             .Append(Record(90000, u"Ding", Stereo16().Build())));
    CSound byId;
    ASSERT_EQ(byId.LoadFromRes(90000, &stream, nullptr), kSuccess);
    EXPECT_EQ(SamplesOf(byId), Stereo16().samples);
    EXPECT_EQ(TextOf(byId.name), u"Ding");
    CSound* byName = CSound::CreateFromResByName(zCString(u"Click"), &stream, nullptr);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(SamplesOf(*byName), Mono8().samples);
    EXPECT_EQ(byName->resourceId, 90001u);
    // A sound made by the Create functions belongs to the caller.
    delete byName;
    // A missing record gives a null pointer, without an alert.
    EXPECT_EQ(CSound::CreateFromRes(90002, &stream, nullptr), nullptr);
    EXPECT_TRUE(alert.shown.empty());
}

TEST_F(SoundRecords, FailuresOfTheRecord) {
    const std::vector<uint8_t> wav = Mono8().Build();
    // Data that claims more than its record holds, though the file goes on.
    WavBytes longData = Mono8();
    // The chunk claims 40 bytes and has 4. The record that follows it in the table supplies enough
    // bytes in the file, so only a limit at the record's end can refuse it.
    longData.dataSize = 40;
    struct Row {
        const char* name;
        RecordBytes file;
        zResult result;
        bool reported;
    };
    // Only the unreadable size word raises an alert: one UTF-16 unit is 2 bytes where 4 are
    // needed. A missing record and WAV errors are passed back through the result alone.
    const Row rows[] = {
        {"no such id", Record(7, u"Ding", wav), kResourceNotFound, false},
        {"no size word", RecordBytes().Record("audi", 90000, std::u16string(u"Ding") + char16_t(0), RecordBytes().Units(u"x")),
         kResourceReadError, true},
        {"not a WAV file", Record(90000, u"Ding", std::vector<uint8_t>(24, 'x')), kNotImplemented, false},
        {"WAV data past the record",
         Record(90000, u"Ding", longData.Build()).Append(Record(5, u"Pad", std::vector<uint8_t>(64, 0))),
         kInvalidFile, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The alert is shared by the rows, so messages of an earlier row would spoil the count.
        alert.shown.clear();
        zCMemFile file;
        LoadMemoryStream(file, row.file.bytes());
        CSound sound;
        EXPECT_EQ(sound.LoadFromRes(90000, &file, nullptr), row.result);
        // Must be an ASSERT, since the text check below reads the first message.
        ASSERT_EQ(alert.shown.size(), row.reported ? 1u : 0u);
        if (row.reported) {
            EXPECT_NE(alert.shown[0].text.find("Sound load size failed."), std::string::npos);
        }
    }
}

TEST_F(SoundRecords, ANullFileIsTheSystemResourceFile) {
    TempFolder folder;
    // In this file names end with a line feed and carriage return and not with a zero unit. The
    // size words are 0 and the sounds still load, so the loader does not depend on them for the
    // length of the WAV data.
    const RecordBytes file = RecordBytes()
                                 .Version(2)
                                 .Record("audi", 90003, u"Pop\n\r", RecordBytes().I32(0).Bytes(Stereo16().Build()))
                                 .Record("audi", 90000, u"Ding\n\r", RecordBytes().I32(0).Bytes(Mono8().Build()));
    WriteWholeFile(folder.File("system.zrf"), file.bytes());
    // The folder must be set before the system resources are loaded, as that is where the file is
    // looked for.
    app.SetResourcesFolder(folder.Path());
    EXPECT_EQ(kSuccess, app.LoadSystemResources());  // no string file here: only the resource file matters
    ASSERT_GT(app.GetSystemResourceDirectory()->entries.size, 0);
    // Goes forth, back and to a repeated id, so a lookup must not depend on where the previous one
    // left the shared stream.
    for (uint32_t id : {90000u, 90003u, 90000u}) {
        SCOPED_TRACE(id);
        CSound* sound = CSound::CreateFromRes(id, nullptr, nullptr);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(SamplesOf(*sound), id == 90000 ? Mono8().samples : Stereo16().samples);
        delete sound;
    }
    CSound sound;
    // The system stream can also be passed explicitly, and the name is matched without its line
    // ending.
    EXPECT_EQ(sound.LoadFromResByName(zCString(u"Pop"), app.GetSystemResourceStream(), nullptr), kSuccess);
    EXPECT_EQ(sound.resourceId, 90003u);
}

TEST(SoundRecordsWithoutApplication, AreNotLoaded) {
    zCMemFile stream;
    LoadMemoryStream(stream, RecordBytes().Record("audi", 1, std::u16string(u"A") + char16_t(0), RecordBytes().I32(0)).bytes());
    CSound sound;
    // The record exists, so the result comes from the absence of an application and not from the
    // lookup. No application object may be alive while this runs.
    EXPECT_EQ(sound.LoadFromRes(1, &stream, nullptr), kGenericFailure);
    EXPECT_EQ(sound.LoadFromResByName(zCString(u"A"), &stream, nullptr), kGenericFailure);
}

}  // namespace
