#include "framework/host/alsa/AlsaAudio.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <mutex>
#include <new>

#include "framework/host/posix/QueuedAudioChannel.h"

namespace host {

namespace {

// A missing card is an expected state here, not a message for the terminal.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaErrors() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsaErrors); });
}

// Open without blocking, so that a busy device is refused at once instead of waited for.
snd_pcm_t* OpenPlayback(const std::string& device) {
    SilenceAlsaErrors();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
    return pcm;
}

// About a tenth of a second queued in the device: short enough that a stopped sound
// goes quiet at once, long enough not to starve between refills.
constexpr unsigned kLatencyMicros = 100000;
// How long a write waits for room before looking at the closing flag again.
constexpr int kWaitMillis = 20;

class AlsaChannel final : public QueuedAudioChannel {
public:
    AlsaChannel(const AudioFormat& format, AudioClient* client, snd_pcm_t* pcm)
        : QueuedAudioChannel(format, client), pcm_(pcm) {}
    ~AlsaChannel() override {
        StopThread();
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }

    using QueuedAudioChannel::StartThread;

protected:
    int32_t PlayBuffer(const uint8_t* samples, int32_t bytes) override {
        const int32_t frameBytes = BytesPerFrame(format_);
        snd_pcm_uframes_t left = static_cast<snd_pcm_uframes_t>(bytes / frameBytes);
        while (left > 0) {
            if (IsClosing()) return 0;
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, samples, left);
            if (n == -EAGAIN) {
                snd_pcm_wait(pcm_, kWaitMillis);
                continue;
            }
            if (n < 0) {
                if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return 1;
                continue;
            }
            samples += n * frameBytes;
            left -= static_cast<snd_pcm_uframes_t>(n);
        }
        // The device starts by itself only once its buffer is full: a sound shorter
        // than that would wait in it unheard.
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
        return 0;
    }

private:
    snd_pcm_t* const pcm_;
};

}  // namespace

bool AlsaAudio::DeviceOpens(const std::string& device) {
    snd_pcm_t* pcm = OpenPlayback(device);
    if (!pcm) return false;
    snd_pcm_close(pcm);
    return true;
}

std::unique_ptr<AudioChannel> AlsaAudio::OpenChannel(const AudioFormat& format, AudioClient* client) {
    if (!IsPlayableFormat(format) || !client) return nullptr;
    snd_pcm_t* pcm = OpenPlayback(device_);
    if (!pcm) return nullptr;
    const snd_pcm_format_t sampleFormat = format.bitsPerSample == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
    if (snd_pcm_set_params(pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(format.channels),
                           static_cast<unsigned>(format.rate), 1, kLatencyMicros) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    std::unique_ptr<AlsaChannel> channel(new (std::nothrow) AlsaChannel(format, client, pcm));
    if (!channel) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    if (!channel->StartThread()) return nullptr;
    return channel;
}

}  // namespace host
