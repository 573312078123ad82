#include "framework/host/audio.h"

#include "framework/host/alsa/AlsaAudio.h"
#include "framework/host/null/NullAudio.h"

namespace host {

namespace {

Audio* gInstalled = nullptr;

// Chosen once: the default sound device when it opens now, else silence in real time.
Audio& DefaultAudio() {
    static std::unique_ptr<Audio> chosen = []() -> std::unique_ptr<Audio> {
        if (AlsaAudio::DeviceOpens(AlsaAudio::kDefaultDevice)) return std::make_unique<AlsaAudio>();
        return std::make_unique<NullAudio>();
    }();
    return *chosen;
}

}  // namespace

bool IsPlayableFormat(const AudioFormat& format) {
    return (format.channels == 1 || format.channels == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) && format.rate > 0;
}

Audio& GetAudio() { return gInstalled ? *gInstalled : DefaultAudio(); }

Audio* SetAudio(Audio* audio) {
    Audio* previous = gInstalled;
    gInstalled = audio;
    return previous;
}

}  // namespace host
