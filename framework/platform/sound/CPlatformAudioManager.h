#pragma once
// Plays sounds through the host's audio output. Each playback owns a channel fed from
// two buffers in turn: while one plays, the channel's thread refills the other, with
// the pitch shifted by linear interpolation and the sound repeated as often as asked.
//
// Threads: the manager and its list belong to the event-loop thread. A refill runs on
// the channel's thread under the playback's lock and only reads the sound and writes
// the playback's own buffers, position, loop count and flags; a sound read from a
// stream is read under the sound's stream lock as well, taken after the playback's. Disposing of a playback
// sets its stopped flag under that lock and then closes the channel, which waits for
// any refill still running, so nothing refills a playback that is going away.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/core/base/zCBaseObject.h"
#include "framework/core/containers/zCArray.h"
#include "framework/host/audio.h"

class CSound;

class CPlatformAudioManager : public zCBaseObject {
public:
    static constexpr int32_t kBufferBytes = 16384;
    // A refill stops when fewer frames than this are free in its buffer.
    static constexpr int32_t kMinFillFrames = 256;

    class CPlaybackInstance : public zCBaseObject, private host::AudioClient {
    public:
        // Starts playing: opens a channel for the sound's format, fills buffer A and
        // queues it, then buffer B while the sound has more. A failure sets done and a
        // serial of -1. `loops` below 0 plays endlessly.
        CPlaybackInstance(CSound* sound, int32_t loops, float semitones);
        // Disposes of the playback: no refill runs after it returns.
        virtual ~CPlaybackInstance();
        CPlaybackInstance(const CPlaybackInstance&) = delete;
        CPlaybackInstance& operator=(const CPlaybackInstance&) = delete;

        // Writes the next frames of the sound into a buffer of kBufferBytes and answers
        // the bytes written; 0 once the sound has no more.
        virtual int32_t FillBuffer(uint8_t* buffer);

        std::atomic<int32_t> done{0};
        std::atomic<int32_t> stopped{0};
        std::atomic<int32_t> serial{-1};
        float pitchRatio;
        double position = 0.0;  // fraction of the sound already played, 0 to 1
        int32_t loops;          // plays still to run; -1 endless
        CSound* sound;          // not owned
        uint8_t bufferA[kBufferBytes];
        uint8_t bufferB[kBufferBytes];

    private:
        void BufferPlayed(int32_t tag) override;
        // Fills the buffer of that tag and queues its whole frames, even none; 0 or
        // the channel's refusal.
        int32_t FillAndQueue(int32_t tag);
        void Fail();

        std::mutex fillLock_;
        std::unique_ptr<host::AudioChannel> channel_;
    };

    CPlatformAudioManager();
    // Stops every playback.
    ~CPlatformAudioManager();
    CPlatformAudioManager(const CPlatformAudioManager&) = delete;
    CPlatformAudioManager& operator=(const CPlatformAudioManager&) = delete;

    // Starts a playback of the sound, once or `loops` times (-1 endlessly); its serial,
    // or -1 when it cannot be started or kept.
    int32_t Play(CSound* sound, float semitones);
    int32_t PlayLooped(CSound* sound, int32_t loops, float semitones);
    // Disposes of the playbacks with that serial, or of that sound.
    void StopPlayback(int32_t serial);
    void StopSound(CSound* sound);
    // 1 while a playback of the sound is not done.
    int32_t IsPlaying(CSound* sound);
    // Disposes of every playback that is done; the others play on.
    void DisposeFinished();
    void StopAll();

    // Oldest first.
    zCArray<CPlaybackInstance*> instances;

private:
    // Disposes of the entries (newest first) that the test picks out.
    template <class Test>
    void DisposeWhere(Test test);
};
