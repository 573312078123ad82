/*
 * Picks the audio backend: GetAudio gives the one installed through SetAudio, else a SystemAudio,
 * which is built on first need and forwards OpenChannel to the ALSA or null backend it chose.
 */
#include "framework/host/audio.h"

#include "framework/host/BackendSlot.h"
#include "framework/host/null/NullAudio.h"
#if ZORVIK_HOST_ALSA
#include "framework/host/alsa/AlsaAudio.h"
#endif

namespace host {

namespace {

// The system's output, chosen once when first used.
class SystemAudio final : public Audio {
public:
    SystemAudio() : chosen_(Choose()) {}
    std::unique_ptr<AudioChannel> OpenChannel(const AudioFormat& format, AudioClient* client) override {
        return chosen_->OpenChannel(format, client);
    }

private:
    // The default device is opened once as a probe and closed again. The choice is then kept, so a
    // card that appears later is not picked up, and opening a channel can still give null.
    static std::unique_ptr<Audio> Choose() {
#if ZORVIK_HOST_ALSA
        if (AlsaAudio::DeviceOpens(AlsaAudio::kDefaultDevice)) return std::make_unique<AlsaAudio>();
#endif
        return std::make_unique<NullAudio>();
    }

    const std::unique_ptr<Audio> chosen_;
};

BackendSlot<Audio, SystemAudio> gAudio;

}  // namespace

bool IsPlayableFormat(const AudioFormat& format) {
    return (format.channels == 1 || format.channels == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) && format.rate > 0;
}

Audio& GetAudio() { return gAudio.Get(); }
Audio* SetAudio(Audio* audio) { return gAudio.Set(audio); }

std::unique_ptr<Audio> MakeNullAudio(double speed, AudioTap tap) {
    return std::make_unique<NullAudio>(speed, std::move(tap));
}

}  // namespace host
