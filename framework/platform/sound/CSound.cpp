/*
 * Holds a sound's format and samples, fills them from resources or WAV streams, and passes playing
 * on to the application's audio manager. Playbacks read the sound through a raw pointer from their
 * channels' threads, so the editing methods call StopSoundPlaybacks before touching a field. Most
 * resizing ends in ResizeSamples, which also turns a streamed sound into one held in memory.
 * Without an application there is no manager: playing then returns -1 and stopping does nothing.
 */
#include "framework/platform/sound/CSound.h"

#include <atomic>
#include <cmath>

#include "framework/core/app/zCAppServices.h"
#include "framework/core/base/zError.h"
#include "framework/core/resource/zResourceFile.h"
#include "framework/core/stream/zCStream.h"
#include "framework/platform/CAppBase.h"
#include "framework/platform/sound/CPlatformAudioManager.h"
#include "framework/platform/sound/WavFile.h"

namespace {

std::atomic<uint32_t> gSoundSerial{0};

// The widest sound a 32-bit data size can describe.
constexpr int64_t kMaxDataBytes = INT32_MAX;

// The application object's manager; none without an application (or with services
// that are not an application object).
CPlatformAudioManager* AudioManager() {
    CAppBase* app = dynamic_cast<CAppBase*>(gApplication.Get());
    return app ? app->GetAudioManager() : nullptr;
}

}  // namespace

// 12 semitones give 2, -12 give 0.5 and 7 about 1.498. A shift of 0 gives exactly 1, which the
// playback's fill compares against to copy frames without interpolating.
float SemitonesToRatio(float semitones) {
    return static_cast<float>(std::pow(10.0, semitones * std::log10(2.0) / 12.0));
}

// Once this returns, no refill reads the sound any more, since disposing of a playback waits for
// its running refill. That makes it the step to take before changing any field a refill uses.
void StopSoundPlaybacks(CSound* sound) {
    if (CPlatformAudioManager* manager = AudioManager()) manager->StopSound(sound);
}

// Taking the view does not stop playbacks, and the pointer is only good until the sample block is
// next resized.
CSoundLock::CSoundLock(CSound* sound) : sound(sound) {
    if (sound && !sound->streamSource) samples = sound->sampleBlock.data;
}

CSoundLock::~CSoundLock() {
    if (sound) sound->UnlockData(*this);
}

CSound::CSound() : zCResourceObject(kSoundTag), serial(++gSoundSerial) {}

// The playbacks must go before the members do, as their refills use the sample block and the
// stream lock.
CSound::~CSound() { StopSoundPlaybacks(this); }

zResult CSound::LoadFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    if (!gApplication) return kGenericFailure;
    zResourceSource source;
    zResourceRecord record;
    // The result is not checked here: LoadRecord returns a failed lookup before it uses the stream
    // or the record.
    const zResult located = LocateResource(this, kSoundTag, id, file, directory, &source, &record);
    return LoadRecord(located, source.stream, record);
}

zResult CSound::LoadFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    if (!gApplication) return kGenericFailure;
    zResourceSource source;
    zResourceRecord record;
    const zResult located = LocateResource(this, kSoundTag, name, file, directory, &source, &record);
    return LoadRecord(located, source.stream, record);
}

// The record's data: a 32-bit size, then a WAV file, read no further than the record.
zResult CSound::LoadRecord(zResult located, zCStream* stream, const zResourceRecord& record) {
    if (located != kSuccess) return located;
    int32_t size = 0;
    // Only the presence of the size word matters. Its value is not used, and the record's end
    // limits the WAV reader instead.
    if (ReadRecordI32(stream, record, &size) != kSuccess) {
        ReportError(kResourceReadError, "Sound load size failed.");
        return kResourceReadError;
    }
    return LoadWavWithin(stream, record.end, this);
}

CSound* CSound::CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CSound>([&](CSound& loaded) { return loaded.LoadFromRes(id, file, directory); });
}

CSound* CSound::CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory) {
    return CreateLoadedWith<CSound>([&](CSound& loaded) { return loaded.LoadFromResByName(name, file, directory); });
}

zResult CSound::SetFormat(int32_t bits, int32_t stereo, int32_t rate, int32_t frames) {
    StopSoundPlaybacks(this);
    const int32_t newBytesPerFrame = (stereo ? 2 : 1) * (bits == 16 ? 2 : 1);
    // The product is formed in 64 bits so that it cannot wrap: 600000000 frames of 4 bytes are
    // 2400000000 bytes, above the limit of 2147483647. A refused call leaves the format as it was,
    // though the playbacks have already been stopped.
    if (frames < 0 || int64_t(frames) * newBytesPerFrame > kMaxDataBytes) return kBadParameter;
    is16Bit = bits == 16;
    this->stereo = stereo ? 1 : 0;
    this->rate = rate;
    bytesPerFrame = newBytesPerFrame;
    dataSize = frames * bytesPerFrame;
    return kSuccess;
}

zResult CSound::ResizeSamples(int64_t bytes) {
    StopSoundPlaybacks(this);
    if (bytes < 0 || bytes > kMaxDataBytes) return kBadParameter;
    // The stream is only let go, not deleted; from here on the sound lives in its sample block.
    streamSource = nullptr;
    streamDataOffset = 0;
    if (!sampleBlock.Resize(static_cast<uint32_t>(bytes), 1)) {
        // A failed resize leaves an empty sound, with block and data size agreeing.
        sampleBlock.Resize(0, 0);
        dataSize = 0;
        return kOutOfMemory;
    }
    dataSize = static_cast<int32_t>(bytes);
    return kSuccess;
}

zResult CSound::SetBits(int32_t bits) {
    StopSoundPlaybacks(this);
    // The frame count has to be taken before the frame width changes. 1000 bytes of 8-bit mono are
    // 1000 frames, which become 2000 bytes at 16 bits.
    const int64_t frames = dataSize / bytesPerFrame;
    is16Bit = bits == 16;
    bytesPerFrame = (stereo ? 2 : 1) * (is16Bit ? 2 : 1);
    return ResizeSamples(frames * bytesPerFrame);
}

zResult CSound::SetStereo(int32_t stereo) {
    StopSoundPlaybacks(this);
    this->stereo = stereo ? 1 : 0;
    bytesPerFrame = (this->stereo ? 2 : 1) * (is16Bit ? 2 : 1);
    // The byte count stays, so the frame count changes: 4000 bytes of 16-bit mono are 2000 frames,
    // but 1000 in stereo.
    return ResizeSamples(dataSize);
}

// Widening before the multiplication lets ResizeSamples see and refuse an oversized count instead
// of a wrapped one.
zResult CSound::SetFrameCount(int32_t frames) { return ResizeSamples(int64_t(frames) * bytesPerFrame); }

zResult CSound::SetDurationMs(int32_t ms) {
    // Fractions of a frame are dropped: 250 ms at 22050 frames per second is 5512 frames, not
    // 5512.5.
    const int64_t frames = int64_t(ms) * rate / 1000;
    return ResizeSamples(frames * bytesPerFrame);
}

int32_t CSound::GetDurationMs() {
    StopSoundPlaybacks(this);
    if (rate == 0) return 0;
    // Multiplying by 1000 first keeps the milliseconds: 88200 bytes at 4 bytes per frame and 44100
    // frames per second give 500.
    return static_cast<int32_t>(int64_t(dataSize) * 1000 / (int64_t(bytesPerFrame) * rate));
}

void CSound::Clear() {
    StopSoundPlaybacks(this);
    sampleBlock.Clear();
}

int32_t CSound::Play(float semitones) {
    CPlatformAudioManager* manager = AudioManager();
    return manager ? manager->Play(this, semitones) : -1;
}

int32_t CSound::PlayLooped(int32_t loops, float semitones) {
    CPlatformAudioManager* manager = AudioManager();
    return manager ? manager->PlayLooped(this, loops, semitones) : -1;
}

int32_t CSound::IsPlaying() {
    CPlatformAudioManager* manager = AudioManager();
    return manager ? manager->IsPlaying(this) : 0;
}

void CSound::Stop() { StopSoundPlaybacks(this); }

// Serials are counted across all sounds, so the manager finds the playback by its number alone.
void CSound::StopPlayback(int32_t serial) {
    if (CPlatformAudioManager* manager = AudioManager()) manager->StopPlayback(serial);
}

// The :: is needed because the member's name hides the free function of the same name.
zResult CSound::LoadWav(zCStream* stream) { return ::LoadWav(stream, this); }

zResult CSound::OpenWavStream(zCStream* stream) { return ::OpenWavStream(stream, this); }

int32_t CSound::MemoryBytes() const {
    if (streamSource || !sampleBlock.data) return 0;
    // SetFormat can set a data size larger than the block, so the smaller of the two counts: 4000
    // described bytes over a block of 1000 give 1000. The playback's fill derives its frame total
    // from this and so stays inside the block.
    return dataSize < int64_t(sampleBlock.count) ? dataSize : static_cast<int32_t>(sampleBlock.count);
}
