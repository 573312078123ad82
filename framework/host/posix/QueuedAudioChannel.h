#pragma once
// The part every threaded audio backend shares: a small ring of queued buffers played
// one after the other on the channel's own thread, which tells the client of each. A
// backend supplies PlayBuffer; it starts the thread once its device is ready and stops
// it first thing in its destructor, before anything PlayBuffer uses goes away.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "framework/host/audio.h"

namespace host {

class QueuedAudioChannel : public AudioChannel {
public:
    QueuedAudioChannel(const AudioFormat& format, AudioClient* client) : format_(format), client_(client) {}
    ~QueuedAudioChannel() override { StopThread(); }
    QueuedAudioChannel(const QueuedAudioChannel&) = delete;
    QueuedAudioChannel& operator=(const QueuedAudioChannel&) = delete;

    int32_t Queue(const uint8_t* samples, int32_t bytes, int32_t tag) override;

protected:
    // Plays whole frames; runs on the channel's thread. Returns early, with 0, once the
    // channel is closing; non-zero when the device has failed for good.
    virtual int32_t PlayBuffer(const uint8_t* samples, int32_t bytes) = 0;

    // False when no thread could be made.
    bool StartThread();
    // Makes PlayBuffer return, drops the queue and waits for the thread; no client call
    // runs afterwards. Does nothing the second time.
    void StopThread();
    bool IsClosing() const { return closing_.load(); }
    // Waits until the deadline; false when the channel began closing first.
    bool WaitUnlessClosing(std::chrono::steady_clock::time_point deadline);

    const AudioFormat format_;

private:
    struct Entry {
        const uint8_t* samples = nullptr;
        int32_t bytes = 0;
        int32_t tag = 0;
    };
    static constexpr int32_t kRing = 8;

    void Run();

    AudioClient* const client_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> closing_{false};
    bool failed_ = false;
    Entry ring_[kRing];
    int32_t head_ = 0;
    int32_t count_ = 0;
    std::thread thread_;
};

}  // namespace host
