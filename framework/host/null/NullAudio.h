#pragma once
// Sound output without a device: each queued buffer is consumed after the time it
// would take to play, and the client hears of it as from a real device.

#include <cstdint>
#include <memory>

#include "framework/host/audio.h"

namespace host {

class NullAudio final : public Audio {
public:
    // `speed` times faster than real time; 0 consumes every buffer at once. The tap sees
    // every buffer as it is consumed.
    explicit NullAudio(double speed = 1.0, AudioTap tap = AudioTap()) : speed_(speed), tap_(std::move(tap)) {}

    std::unique_ptr<AudioChannel> OpenChannel(const AudioFormat& format, AudioClient* client) override;

private:
    const double speed_;
    const AudioTap tap_;
};

}  // namespace host
