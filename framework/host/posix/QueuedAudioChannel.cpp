/*
 * Plays queued buffers in order on one thread, reporting each to the client by its tag. Queue and
 * Run share the ring under mutex_, which is released while a buffer plays and while the client is
 * told. Sample memory is not copied, so it must stay valid until BufferPlayed.
 */
#include "framework/host/posix/QueuedAudioChannel.h"

#include "framework/host/workers.h"

namespace host {

int32_t QueuedAudioChannel::Queue(const uint8_t* samples, int32_t bytes, int32_t tag) {
    if (bytes < 0 || (bytes > 0 && !samples)) return 1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_ || closing_.load() || count_ == kRing) return 1;
        // With head_ 6 and count_ 3 the slot is 9 % 8 = 1; at 4 bytes per frame, 10 bytes are cut
        // to 8.
        ring_[(head_ + count_) % kRing] = Entry{samples, bytes - bytes % BytesPerFrame(format_), tag};
        ++count_;
    }
    wake_.notify_all();
    return 0;
}

bool QueuedAudioChannel::StartThread() { return StartWorker(&thread_, [this] { Run(); }); }

void QueuedAudioChannel::StopThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_.store(true);
        count_ = 0;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool QueuedAudioChannel::WaitUnlessClosing(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !wake_.wait_until(lock, deadline, [this] { return closing_.load(); });
}

void QueuedAudioChannel::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return closing_.load() || count_ > 0; });
        if (closing_.load()) return;
        const Entry entry = ring_[head_];
        lock.unlock();
        const int32_t failed = entry.bytes > 0 ? PlayBuffer(entry.samples, entry.bytes) : 0;
        lock.lock();
        // StopThread has already zeroed count_, so going on would make it -1.
        if (closing_.load()) return;
        head_ = (head_ + 1) % kRing;
        --count_;
        if (failed) failed_ = true;
        // The client may queue again from inside the call, so the lock is not held.
        lock.unlock();
        client_->BufferPlayed(entry.tag);
        lock.lock();
    }
}

}  // namespace host
