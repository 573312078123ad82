// WAV files exchanged with the programs people make and play them with: sox and
// Python's wave module write files we load with the same samples, and read the files
// we write with the same samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/core/stream/zCFile.h"
#include "framework/platform/sound/CSound.h"
#include "framework/platform/sound/WavFile.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/TempFolder.h"

namespace {

// One row of the format table. The same fields build the other program's arguments and the values
// expected back, so a new row in kFormats runs through all four tests without other changes.
struct Format {
    const char* name;
    int32_t bits;
    int32_t channels;
    int32_t rate;
};

const Format kFormats[] = {
    {"8-bit mono", 8, 1, 22050},
    {"8-bit stereo", 8, 2, 11025},
    {"16-bit mono", 16, 1, 8000},
    {"16-bit stereo", 16, 2, 44100},
};

// Whole frames of samples with every byte value, in an odd number of frames.
ByteVector TestSamples(const Format& format) {
    // Bits are turned into bytes here: 16-bit stereo gives 2 * 16 / 8 = 4 bytes a frame, 8-bit
    // mono gives 1.
    const int32_t frameBytes = format.channels * format.bits / 8;
    // With 301 frames the 8-bit mono data is 301 bytes long, an odd size, and RIFF chunks of odd
    // size are followed by a pad byte that must not be taken for a sample.
    ByteVector bytes(static_cast<size_t>(301 * frameBytes));
    // Because 37 is odd, any 256 bytes in a row hold each value once, and the smallest buffer has
    // 301. The sequence starts 11, 48, 85, so swapped bytes or channels change the data.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    return bytes;
}

// The command goes through the shell, so its arguments need Quote. The redirect is added at the
// very end and therefore applies to the last command of a chain joined with &&.
bool RunCommand(const std::string& command) { return std::system((command + " 2>&1").c_str()) == 0; }

// Raw data has no header, so sox must be told everything. The text starts with a space and has to
// stand right before the file it describes. WAV keeps 8-bit samples unsigned and 16-bit ones
// signed and little-endian, which is what the two endings name.
std::string SoxRawFormat(const Format& format) {
    return " -t raw -r " + std::to_string(format.rate) + " -c " + std::to_string(format.channels) +
           (format.bits == 8 ? " -e unsigned -b 8" : " -e signed -b 16 -L");
}

// Arguments are the WAV to write, the raw samples, channels, bytes per sample and rate. The wave
// module needs the three parameters set before the first frames are written.
const char* const kPythonWrite =
    "import sys, wave\n"
    "w = wave.open(sys.argv[1], 'wb')\n"
    "w.setnchannels(int(sys.argv[3])); w.setsampwidth(int(sys.argv[4])); w.setframerate(int(sys.argv[5]))\n"
    "w.writeframes(open(sys.argv[2], 'rb').read()); w.close()\n";

// Arguments are the WAV to read, the file for its samples and the file for its parameters. The
// parameters are written without a newline, and the test compares them that way.
const char* const kPythonRead =
    "import sys, wave\n"
    "w = wave.open(sys.argv[1], 'rb')\n"
    "open(sys.argv[2], 'wb').write(w.readframes(w.getnframes()))\n"
    "open(sys.argv[3], 'w').write('%d %d %d' % (w.getnchannels(), w.getsampwidth(), w.getframerate()))\n";

// Single quotes keep spaces and shell characters in a path literal; the text itself must not
// contain a single quote.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

class WavPeers : public testing::Test {
protected:
    // Loads a WAV file from disk and checks its format and samples.
    void ExpectLoads(const std::string& path, const Format& format, const ByteVector& samples) {
        zCFile file;
        ASSERT_EQ(file.Open(TextPath(path), zCFile::kReadOnly), kSuccess);
        CSound sound;
        ASSERT_EQ(LoadWav(&file, &sound), kSuccess);
        EXPECT_EQ(sound.is16Bit, format.bits == 16);
        EXPECT_EQ(sound.stereo, format.channels == 2);
        EXPECT_EQ(sound.rate, format.rate);
        CSoundLock lock = sound.LockData();
        ASSERT_NE(lock.samples, nullptr);
        // Comparing the full dataSize range catches surplus bytes, such as a pad byte counted as
        // data, as well as wrong ones.
        EXPECT_EQ(ByteVector(lock.samples, lock.samples + sound.dataSize), samples);
    }

    // Saves a sound of the format with the samples to a WAV file.
    void Save(const std::string& path, const Format& format, const ByteVector& samples) {
        CSound sound;
        ASSERT_EQ(sound.SetFormat(format.bits, format.channels == 2, format.rate, 0), kSuccess);
        // The frame size is read from the sound once its format is set: 1204 bytes of 16-bit
        // stereo at 4 bytes a frame make 301 frames.
        ASSERT_EQ(sound.SetFrameCount(static_cast<int32_t>(samples.size()) / sound.bytesPerFrame), kSuccess);
        {
            // The inner scope ends the lock before SaveWav is given the sound.
            CSoundLock lock = sound.LockData();
            std::copy(samples.begin(), samples.end(), lock.samples);
        }
        zCFile file;
        ASSERT_EQ(file.Open(TextPath(path), zCFile::kWriteTruncate), kSuccess);
        ASSERT_EQ(SaveWav(&file, &sound), kSuccess);
        // Closed here with its result checked, since another program opens the path next.
        EXPECT_EQ(kSuccess, file.Close());
    }

    TempFolder folder;
};

TEST_F(WavPeers, SoxFilesLoadWithTheirSamples) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const ByteVector samples = TestSamples(format);
        WriteWholeFile(folder.File("in.raw"), samples);
        // The output has no options of its own: sox takes the type from the .wav ending and the
        // rest from the input.
        ASSERT_TRUE(RunCommand("sox" + SoxRawFormat(format) + " " + Quote(folder.File("in.raw")) + " " +
                        Quote(folder.File("sox.wav"))));
        ExpectLoads(folder.File("sox.wav"), format, samples);
    }
}

TEST_F(WavPeers, PythonFilesLoadWithTheirSamples) {
    WriteWholeFile(folder.File("write.py"), ByteVector(kPythonWrite, kPythonWrite + std::strlen(kPythonWrite)));
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const ByteVector samples = TestSamples(format);
        WriteWholeFile(folder.File("in.raw"), samples);
        // The wave module wants the sample width in bytes, so 16 bits are passed as 2.
        ASSERT_TRUE(RunCommand("python3 " + Quote(folder.File("write.py")) + " " + Quote(folder.File("py.wav")) + " " +
                        Quote(folder.File("in.raw")) + " " + std::to_string(format.channels) + " " +
                        std::to_string(format.bits / 8) + " " + std::to_string(format.rate)));
        ExpectLoads(folder.File("py.wav"), format, samples);
    }
}

TEST_F(WavPeers, SoxReadsOurFilesWithTheSameSamples) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const ByteVector samples = TestSamples(format);
        Save(folder.File("ours.wav"), format, samples);
        // sox converts to the format we name only when the file differs from it, so
        // naming ours keeps the samples as they are and tells a wrong header apart.
        ASSERT_TRUE(RunCommand("sox " + Quote(folder.File("ours.wav")) + SoxRawFormat(format) + " " +
                        Quote(folder.File("out.raw")) + " && sox --i -r " + Quote(folder.File("ours.wav")) +
                        " > " + Quote(folder.File("rate.txt"))));
        EXPECT_EQ(ReadWholeFile(folder.File("out.raw")), samples);
        const ByteVector rate = ReadWholeFile(folder.File("rate.txt"));
        // sox prints the rate on a line of its own, hence the newline after 44100.
        EXPECT_EQ(std::string(rate.begin(), rate.end()), std::to_string(format.rate) + "\n");
    }
}

TEST_F(WavPeers, PythonReadsOurFilesWithTheSameSamples) {
    WriteWholeFile(folder.File("read.py"), ByteVector(kPythonRead, kPythonRead + std::strlen(kPythonRead)));
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const ByteVector samples = TestSamples(format);
        Save(folder.File("ours.wav"), format, samples);
        ASSERT_TRUE(RunCommand("python3 " + Quote(folder.File("read.py")) + " " + Quote(folder.File("ours.wav")) + " " +
                        Quote(folder.File("out.raw")) + " " + Quote(folder.File("params.txt"))));
        EXPECT_EQ(ReadWholeFile(folder.File("out.raw")), samples);
        const ByteVector params = ReadWholeFile(folder.File("params.txt"));
        // For 16-bit stereo the expected text is "2 2 44100": channels, bytes per sample, rate.
        EXPECT_EQ(std::string(params.begin(), params.end()),
                  std::to_string(format.channels) + " " + std::to_string(format.bits / 8) + " " +
                      std::to_string(format.rate));
    }
}

}  // namespace
