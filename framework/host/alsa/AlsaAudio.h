#pragma once
// Sound output through an ALSA playback device, one device handle per channel.

#include <memory>
#include <string>

#include "framework/host/audio.h"

namespace host {

class AlsaAudio final : public Audio {
public:
    static constexpr const char* kDefaultDevice = "default";

    explicit AlsaAudio(std::string device = kDefaultDevice) : device_(std::move(device)) {}

    // True when the device can be opened for playback now.
    static bool DeviceOpens(const std::string& device);

    // Null when the device cannot be opened or will not take the format.
    std::unique_ptr<AudioChannel> OpenChannel(const AudioFormat& format, AudioClient* client) override;

private:
    const std::string device_;
};

}  // namespace host
