#pragma once
// One PCM sound: 8 or 16-bit samples, mono or stereo, at a sample rate, held in memory
// or read on demand from a stream. Samples are stored as a WAV file holds them: 8-bit
// unsigned, 16-bit signed little-endian, channels interleaved.
//
// Every operation that changes the format or the samples stops this sound's playbacks
// first, so no refill ever reads samples that are changing or gone.

#include <cstdint>
#include <mutex>

#include "framework/core/base/CMemBlock.h"
#include "framework/core/base/zResult.h"
#include "framework/core/resource/zCResourceObject.h"

class CSound;
class zCResourceDirectory;
struct zResourceRecord;
class zCStream;

constexpr uint32_t kSoundTag = 0x61756469;  // 'audi'

// The pitch ratio of a shift by n semitones: 2^(n/12).
float SemitonesToRatio(float semitones);

// A scoped view of a sound's samples. `samples` is null when they are read from a
// stream or there are none. Change samples through it only while the sound is not
// playing (Stop first).
class CSoundLock {
public:
    explicit CSoundLock(CSound* sound);
    ~CSoundLock();
    CSoundLock(const CSoundLock&) = delete;
    CSoundLock& operator=(const CSoundLock&) = delete;

    uint8_t* samples = nullptr;
    CSound* sound = nullptr;
};

class CSound : public zCResourceObject {
public:
    // Empty: 8-bit mono at 22000 frames per second, no samples.
    CSound();
    // Stops the sound's playbacks first.
    ~CSound() override;
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Loads the WAV file of the "audi" record with that id (or name) from a resource
    // stream; a null stream, or the system resource stream, means the system resource
    // file with its directory. 1 without an application, the lookup's error, 23 when
    // the record has no size word (reported), else LoadWav's result.
    virtual zResult LoadFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    virtual zResult LoadFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory);

    // A new sound loaded as above; null on failure.
    static CSound* CreateFromRes(uint32_t id, zCStream* file, zCResourceDirectory* directory);
    static CSound* CreateFromResByName(const zCString& name, zCStream* file, zCResourceDirectory* directory);

    // Sets the format (16-bit when bits is 16, else 8) and data size = frames x bytes
    // per frame without touching the samples. 6 for a negative or oversized count.
    zResult SetFormat(int32_t bits, int32_t stereo, int32_t rate, int32_t frames);
    // Keeps the frame count; the samples become that many zeroed frames of the new
    // width. 5 when memory runs out (the sound is then empty).
    zResult SetBits(int32_t bits);
    // Keeps the data size in bytes; the samples are zeroed.
    zResult SetStereo(int32_t stereo);
    // The samples become `frames` zeroed frames; 6 for a negative or oversized count.
    zResult SetFrameCount(int32_t frames);
    // The samples become ms x rate / 1000 zeroed frames.
    zResult SetDurationMs(int32_t ms);
    // Data size x 1000 / (bytes per frame x rate); 0 when the rate is 0.
    int32_t GetDurationMs();
    // Zeroes the samples.
    void Clear();

    // Starts playing once (or `loops` times, -1 endlessly), shifted by semitones; the
    // playback's serial, or -1 on failure or without an application.
    int32_t Play(float semitones);
    int32_t PlayLooped(int32_t loops, float semitones);
    // 1 while a playback of this sound has not finished.
    int32_t IsPlaying();
    // Stops every playback of this sound.
    void Stop();
    // Stops the playback with that serial.
    void StopPlayback(int32_t serial);

    CSoundLock LockData() { return CSoundLock(this); }
    void UnlockData(CSoundLock& lock) { lock.samples = nullptr; }

    // The WAV readers on this sound.
    zResult LoadWav(zCStream* stream);
    zResult OpenWavStream(zCStream* stream);

    // The whole samples in memory: min(data size, block size) bytes; 0 for a stream.
    int32_t MemoryBytes() const;

    // Fields, in the order the format describes them. Change them through the
    // operations above, which stop playbacks first.
    CMemBlock sampleBlock;
    int32_t is16Bit = 0;
    int32_t stereo = 0;
    int32_t rate = 22000;
    int32_t bytesPerFrame = 1;
    zCStream* streamSource = nullptr;
    uint64_t streamDataOffset = 0;
    int32_t dataSize = 0;
    uint32_t serial;
    // Held by a playback while it positions and reads the stream source: playbacks of
    // one sound refill on their own channel threads and share the one stream.
    std::mutex streamLock;

private:
    zResult LoadRecord(zResult located, zCStream* stream, const zResourceRecord& record);
    // Reallocates the samples to `bytes` zeroed bytes and sets the data size to it.
    zResult ResizeSamples(int64_t bytes);
};

// Stops every playback of the sound through the application's audio manager (nothing
// without an application).
void StopSoundPlaybacks(CSound* sound);
