/*
 * Stands in for a device by waiting out each buffer's playing time, then passing its samples to
 * the tap.
 */
#include "framework/host/null/NullAudio.h"

#include <chrono>
#include <new>

#include "framework/host/posix/QueuedAudioChannel.h"

namespace host {

namespace {

class NullChannel final : public QueuedAudioChannel {
public:
    NullChannel(const AudioFormat& format, AudioClient* client, double speed, const AudioTap& tap)
        : QueuedAudioChannel(format, client), speed_(speed), tap_(tap) {}
    // Stops the thread while this object is still whole: PlayBuffer reads speed_ and tap_, which
    // are gone once the base destructor runs.
    ~NullChannel() override { StopThread(); }

    using QueuedAudioChannel::StartThread;

protected:
    int32_t PlayBuffer(const uint8_t* samples, int32_t bytes) override {
        if (speed_ > 0) {
            // 4410 frames at rate 44100 and speed 2 give 0.05 seconds.
            const double seconds = double(bytes / BytesPerFrame(format_)) / format_.rate / speed_;
            const auto deadline = std::chrono::steady_clock::now() +
                                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(seconds));
            // When the wait answers false, the buffer never reaches the tap, yet the result is
            // still 0.
            if (!WaitUnlessClosing(deadline)) return 0;
        }
        if (tap_) tap_(format_, samples, bytes);
        return 0;
    }

private:
    const double speed_;
    const AudioTap tap_;
};

}  // namespace

std::unique_ptr<AudioChannel> NullAudio::OpenChannel(const AudioFormat& format, AudioClient* client) {
    if (!IsPlayableFormat(format) || !client) return nullptr;
    std::unique_ptr<NullChannel> channel(new (std::nothrow) NullChannel(format, client, speed_, tap_));
    if (!channel || !channel->StartThread()) return nullptr;
    return channel;
}

}  // namespace host
