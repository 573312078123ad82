#pragma once
// Sound output without a device: each queued buffer is consumed after the time it
// would take to play, and the client hears of it as from a real device.

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/host/audio.h"

namespace host {

class NullAudio final : public Audio {
public:
    // Sees every buffer as it is consumed, on the channel's thread.
    using Tap = std::function<void(const AudioFormat& format, const uint8_t* samples, int32_t bytes)>;

    // `speed` times faster than real time; 0 consumes every buffer at once.
    explicit NullAudio(double speed = 1.0, Tap tap = Tap()) : speed_(speed), tap_(std::move(tap)) {}

    std::unique_ptr<AudioChannel> OpenChannel(const AudioFormat& format, AudioClient* client) override;

private:
    const double speed_;
    const Tap tap_;
};

}  // namespace host
