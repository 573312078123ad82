#pragma once
// Sound output: channels that play queued buffers of PCM samples and say when each
// buffer has been played, so that the caller can refill it and queue it again. With no
// sound device the output is the null backend, which consumes buffers in real time
// without a sound; opening a channel is never refused for want of a device.

#include <cstdint>
#include <functional>
#include <memory>

namespace host {

// Samples as they lie in a buffer: 8-bit unsigned or 16-bit signed little-endian,
// channels interleaved.
struct AudioFormat {
    int32_t channels = 1;       // 1 or 2
    int32_t bitsPerSample = 8;  // 8 or 16
    int32_t rate = 22000;       // frames per second, above 0
};

// Bytes of one frame of the format.
inline int32_t BytesPerFrame(const AudioFormat& format) { return format.channels * format.bitsPerSample / 8; }
// True for the formats every backend plays.
bool IsPlayableFormat(const AudioFormat& format);

// Hears of the buffers a channel has played.
class AudioClient {
public:
    virtual ~AudioClient() = default;
    // The buffer queued with `tag` has been played; it may be refilled and queued again,
    // from inside this call too. Runs on the channel's own thread, one call at a time,
    // never after the channel has been destroyed.
    virtual void BufferPlayed(int32_t tag) = 0;
};

class AudioChannel {
public:
    // Silences the channel at once, drops what is queued and returns once no
    // BufferPlayed call is running or will run. Never destroy a channel from inside its
    // own BufferPlayed.
    virtual ~AudioChannel() = default;
    // Queues `bytes` of samples to play after those already queued (whole frames; 0
    // bytes is played at once). The bytes must stay valid and unchanged until
    // BufferPlayed(tag). 0, or non-zero when the channel has failed or holds too many
    // buffers already (at least 8 fit).
    virtual int32_t Queue(const uint8_t* samples, int32_t bytes, int32_t tag) = 0;
};

class Audio {
public:
    virtual ~Audio() = default;
    // A channel for the format that reports to `client`; null when the format is not
    // playable or the output refuses it. The client must outlive the channel.
    virtual std::unique_ptr<AudioChannel> OpenChannel(const AudioFormat& format, AudioClient* client) = 0;
};

// The backend in use: the one last installed, else the system's output, chosen at
// first use: the default sound device when it opens, else the null backend. Never fails.
Audio& GetAudio();
// Installs a backend (a test's) and returns the one it replaces, null for the default;
// null restores the default.
Audio* SetAudio(Audio* audio);

// Sees each buffer the null backend consumes, on the channel's thread.
using AudioTap = std::function<void(const AudioFormat& format, const uint8_t* samples, int32_t bytes)>;
// A null backend of its own: it consumes each buffer after the time the buffer takes to
// play, `speed` times faster (0: at once), and shows it to `tap` when one is given.
std::unique_ptr<Audio> MakeNullAudio(double speed = 1.0, AudioTap tap = AudioTap());

}  // namespace host
