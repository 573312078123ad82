/*
 * Turns WAV data into a sound, either copied to memory or left in the stream to be played from
 * there, and writes a sound in memory back as WAV. The WAV readers share one header parser working
 * on a stream paired with an end position, so the same checks serve a whole file and a record
 * inside a larger one. The parser must run first: it sets the sound's format, which the frame
 * count depends on, and leaves the stream where the samples begin. Headerless samples bypass it
 * and take their format from the caller.
 */
#include "framework/platform/sound/WavFile.h"

#include <cstring>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/zCOSMemBlock.h"
#include "framework/core/stream/zCMemFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/platform/sound/CSound.h"

namespace {

constexpr int64_t kMinWavBytes = 20;
constexpr int32_t kFmtBytesRead = 16;

// The stream's bytes from its position up to `end`.
struct WavSource {
    zCStream* stream;
    // An absolute stream position, not a length.
    int64_t end;

    int64_t Remaining() const {
        const int64_t at = stream->Tell();
        // A failed Tell or a position past the end counts as nothing left, so a request for one
        // byte or more fails.
        return at < 0 || at > end ? 0 : end - at;
    }
    // 17 unless `count` bytes remain.
    zResult Need(int64_t count) const { return Remaining() >= count ? kSuccess : kInvalidFile; }
};

bool IsTag(const char tag[4], const char* expected) { return std::memcmp(tag, expected, 4) == 0; }

// Reads fields in order, each only when its bytes remain; after the first failure
// nothing more is read and `result` keeps that failure.
class FieldReader {
public:
    explicit FieldReader(const WavSource& source) : source_(source) {}

    void Tag(char tag[4]) {
        // Cleared first, so a tag that could not be read still holds defined bytes.
        std::memset(tag, 0, 4);
        if (Fits(4)) result = source_.stream->ReadBytes(tag, 4);
    }
    uint32_t U32() {
        uint32_t value = 0;
        if (Fits(4)) result = source_.stream->ReadU32(&value);
        return value;
    }
    uint16_t U16() {
        uint16_t value = 0;
        if (Fits(2)) result = source_.stream->ReadU16(&value);
        return value;
    }
    void Skip(uint32_t count) {
        if (Fits(count)) result = source_.stream->Seek(source_.stream->Tell() + count);
    }

    zResult result = kSuccess;

private:
    bool Fits(int64_t count) {
        if (result == kSuccess && source_.Need(count) != kSuccess) result = kInvalidFile;
        return result == kSuccess;
    }

    // Held by reference: the source must outlive the reader.
    const WavSource& source_;
};

zResult ParseHeader(const WavSource& source, CSound* sound, int32_t* dataSize) {
    if (!source.stream || !sound || !dataSize) return kBadParameter;
    if (source.Remaining() <= 19) return kInvalidFile;
    FieldReader in(source);
    char riff[4], wave[4], fmt[4];
    in.Tag(riff);
    // Taken before the size field is read, so it includes that field's four bytes: 40 in a 44-byte
    // file.
    const int64_t afterTag = source.Remaining();
    const uint32_t riffSize = in.U32();
    in.Tag(wave);
    in.Tag(fmt);
    const uint32_t fmtSize = in.U32();
    if (in.result != kSuccess) return in.result;
    // A fmt size below 16 must stop here, or the unsigned subtraction in the later Skip would wrap
    // to a huge count.
    if (!IsTag(riff, "RIFF") || riffSize > afterTag || !IsTag(wave, "WAVE") || !IsTag(fmt, "fmt ") ||
        fmtSize < kFmtBytesRead || source.Need(fmtSize) != kSuccess)
        return kInvalidFile;
    in.U16();  // the format: PCM or not, the layout is read the same way
    const uint16_t channels = in.U16();
    const uint32_t rate = in.U32();
    in.U32();  // the byte rate follows from the rest
    const uint16_t blockAlign = in.U16();
    uint16_t bits = in.U16();
    if (in.result != kSuccess) return in.result;
    if (bits == 0 && blockAlign == 1) bits = 8;
    // Stereo at 16 bits needs 2 * 16 / 8 = 4. The division rounds down, so one channel of 12 bits
    // with align 1 passes here and is refused by the next check.
    if (blockAlign == 0 || blockAlign != uint32_t(channels) * bits / 8) return kInvalidFile;
    // A sound holds only these; the frame sizes of any other layout would not fit it.
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return kInvalidFile;
    in.Skip(fmtSize - kFmtBytesRead);
    char tag[4];
    in.Tag(tag);
    if (in.result == kSuccess && IsTag(tag, "fact")) {
        // If the size cannot be read, U32 gives 0 and Skip does nothing, because the reader
        // already holds the failure.
        in.Skip(in.U32());
        in.Tag(tag);
    }
    if (in.result != kSuccess) return in.result;
    if (!IsTag(tag, "data")) return kInvalidFile;
    const uint32_t size = in.U32();
    if (in.result != kSuccess) return in.result;
    if (size > INT32_MAX || source.Need(size) != kSuccess) return kInvalidFile;
    // The sound is first touched here, after every header check, so a malformed file leaves its
    // format as it was.
    const zResult result = sound->SetFormat(bits, channels == 2, static_cast<int32_t>(rate), 0);
    if (result != kSuccess) return result;
    *dataSize = static_cast<int32_t>(size);
    return kSuccess;
}

zResult ReadFrames(const WavSource& source, CSound* sound) {
    int32_t dataSize = 0;
    zResult result = ParseHeader(source, sound, &dataSize);
    // The division drops a partial last frame: 10 bytes of 4-byte frames give 2 frames. The read
    // below therefore uses the sound's own data size, not the header's.
    if (result == kSuccess) result = sound->SetFrameCount(dataSize / sound->bytesPerFrame);
    if (result != kSuccess) return result;
    if (!sound->sampleBlock.data) return kOutOfMemory;
    return source.stream->ReadBytes(sound->sampleBlock.data, sound->dataSize);
}

zResult LoadFrom(const WavSource& source, CSound* sound) {
    if (!source.stream || !sound) return kBadParameter;
    if (source.Remaining() < kMinWavBytes) return kInvalidFile;
    const int64_t start = source.stream->Tell();
    char tag[4];
    zResult result = source.stream->ReadBytes(tag, 4);
    // The tag is only peeked at: the stream goes back before the comparison, because ReadFrames
    // parses from the tag again.
    if (result == kSuccess) result = source.stream->Seek(start);
    if (result != kSuccess) return result;
    if (!IsTag(tag, "RIFF")) return kNotImplemented;
    return ReadFrames(source, sound);
}

// A null stream gets end 0 and is turned down by the null checks in LoadFrom or ParseHeader.
WavSource WholeStream(zCStream* stream) { return WavSource{stream, stream ? stream->GetLength64() : 0}; }

// The samples leave memory: the sound reads them from the stream's position on.
void TakeSamplesFrom(CSound* sound, zCStream* stream) {
    sound->sampleBlock.Resize(0, 0);
    sound->streamSource = stream;
    // The current position becomes the sample offset, so a header must already be parsed and
    // nothing read after it. A failed Tell gives offset 0.
    const int64_t at = stream->Tell();
    sound->streamDataOffset = at < 0 ? 0 : static_cast<uint64_t>(at);
}

void PutU16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Low byte first on any machine: 0x12345678 is stored as 78 56 34 12.
void PutU32(uint8_t* at, uint32_t value) {
    PutU16(at, value & 0xFFFF);
    PutU16(at + 2, value >> 16);
}

}  // namespace

zResult ParseWavHeader(zCStream* source, CSound* sound, int32_t* dataSize) {
    return ParseHeader(WholeStream(source), sound, dataSize);
}

zResult LoadWav(zCStream* stream, CSound* sound) { return LoadFrom(WholeStream(stream), sound); }

zResult LoadWavWithin(zCStream* stream, int64_t end, CSound* sound) {
    if (stream) {
        const int64_t length = stream->GetLength64();
        // An end beyond the stream would let sizes pass that the stream cannot supply.
        if (end > length) end = length;
    }
    return LoadFrom(WavSource{stream, end}, sound);
}

zResult ReadWav(zCStream* stream, CSound* sound) { return ReadFrames(WholeStream(stream), sound); }

zResult OpenWavStream(zCStream* stream, CSound* sound) {
    int32_t dataSize = 0;
    const zResult result = ParseWavHeader(stream, sound, &dataSize);
    if (result != kSuccess) return result;
    TakeSamplesFrom(sound, stream);
    sound->dataSize = dataSize;
    return kSuccess;
}

zResult LoadWavFromBlock(const CMemBlock& block, CSound* sound) {
    // Read in place: the view never writes to or resizes the caller's bytes.
    zCOSMemBlock view(block.data, block.count);
    // View and file live only for this call, which is enough because ReadWav copies the samples
    // into the sound.
    zCMemFile file(&view);
    return ReadWav(&file, sound);
}

zResult LoadRawPcm(const CMemBlock& block, CSound* sound, int32_t bits, int32_t stereo, int32_t rate) {
    if (!sound || (bits != 8 && bits != 16)) return kBadParameter;
    const uint32_t frameBytes = (stereo ? 2u : 1u) * static_cast<uint32_t>(bits) / 8u;
    zResult result = sound->SetFormat(bits, stereo, rate, 0);
    // Whole frames only: 10 bytes of 16-bit stereo make 2 frames, and the last 2 bytes are left
    // out.
    if (result == kSuccess) result = sound->SetFrameCount(static_cast<int32_t>(block.count / frameBytes));
    if (result != kSuccess) return result;
    if (sound->dataSize > 0) std::memcpy(sound->sampleBlock.data, block.data, static_cast<size_t>(sound->dataSize));
    return kSuccess;
}

zResult SetStreamSource(zCStream* stream, CSound* sound, int32_t is16Bit, int32_t stereo, int32_t rate) {
    if (!stream || !sound) return kBadParameter;
    const zResult result = sound->SetFormat(is16Bit ? 16 : 8, stereo, rate, 0);
    if (result != kSuccess) return result;
    TakeSamplesFrom(sound, stream);
    return kSuccess;
}

zResult SaveWav(zCStream* stream, CSound* sound) {
    if (!stream || !sound) return kBadParameter;
    // The lock stays in scope until the samples are written at the end.
    CSoundLock lock = sound->LockData();
    if (!lock.samples) return kOutOfMemory;
    const uint32_t frameBytes = static_cast<uint32_t>(sound->bytesPerFrame);
    // Rounded down to whole frames, so both sizes in the header match what is written.
    const uint32_t bytes = static_cast<uint32_t>(sound->MemoryBytes()) / frameBytes * frameBytes;
    const uint32_t rate = static_cast<uint32_t>(sound->rate);
    uint8_t header[44];
    std::memcpy(header, "RIFF", 4);
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8, plus the
    // samples.
    PutU32(header + 4, 36u + bytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutU32(header + 16, 16);
    PutU16(header + 20, 1);
    PutU16(header + 22, sound->stereo ? 2 : 1);
    PutU32(header + 24, rate);
    PutU32(header + 28, rate * frameBytes);
    PutU16(header + 32, frameBytes);
    PutU16(header + 34, sound->is16Bit ? 16 : 8);
    std::memcpy(header + 36, "data", 4);
    PutU32(header + 40, bytes);
    const zResult result = stream->WriteBytes(header, sizeof header);
    // Without samples the header alone is the complete file.
    if (result != kSuccess || bytes == 0) return result;
    return stream->WriteBytes(lock.samples, static_cast<int32_t>(bytes));
}
