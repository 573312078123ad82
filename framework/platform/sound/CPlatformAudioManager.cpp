/*
 * Feeds sounds to the host's audio output in blocks of frames. Starting a playback fills and
 * queues up to two buffers; from then on the channel's BufferPlayed calls drive it, refilling the
 * buffer that was just played until FillBuffer yields no frames. FillBuffer keeps its place
 * between calls in the position and loop count, so it runs under the playback's fill lock. A
 * refill never deletes its playback but only sets flags; a listed playback stays in the manager's
 * list until DisposeWhere removes and deletes it.
 */
#include "framework/platform/sound/CPlatformAudioManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/stream/zCStream.h"
#include "framework/platform/sound/CSound.h"

namespace {

std::atomic<int32_t> gPlaybackSerial{0};

// The index counts samples, not bytes. The copy through memcpy keeps the read valid when the
// address is not aligned for a 16-bit sample.
template <class Sample>
Sample LoadSample(const uint8_t* from, int64_t index) {
    Sample value;
    std::memcpy(&value, from + index * int64_t(sizeof(Sample)), sizeof(Sample));
    return value;
}

// Output frame i takes the sound at (i x ratio + start), between two neighbouring
// frames weighted in 256ths; `lastIndex` keeps the right-hand neighbour inside the
// sound.
template <class Sample>
void Interpolate(const uint8_t* source, uint8_t* out, int32_t frames, int32_t channels, float ratio, double start,
                 int64_t lastIndex) {
    for (int32_t i = 0; i < frames; ++i) {
        // With ratio 1.5, start 10 and i = 3 the place is 14.5, so p = 3712, idx = 14 and w = 129;
        // neighbours of 100 and 200 then give 100 + (12900 >> 8) = 150. The weight runs from 1 to
        // 256, so the last step reaches the right-hand frame exactly.
        const int64_t p = std::llround((static_cast<float>(i) * ratio + start) * 256.0);
        const int64_t idx = std::min(p >> 8, lastIndex);
        const int32_t w = static_cast<int32_t>(p & 255) + 1;
        for (int32_t c = 0; c < channels; ++c) {
            const int32_t s0 = LoadSample<Sample>(source, idx * channels + c);
            const int32_t s1 = LoadSample<Sample>(source, (idx + 1) * channels + c);
            const Sample value = static_cast<Sample>(s0 + (((s1 - s0) * w) >> 8));
            std::memcpy(out + (int64_t(i) * channels + c) * int64_t(sizeof(Sample)), &value, sizeof(Sample));
        }
    }
}

}  // namespace

CPlatformAudioManager::CPlaybackInstance::CPlaybackInstance(CSound* sound, int32_t loops, float semitones)
    : pitchRatio(SemitonesToRatio(semitones)), loops(loops < 0 ? -1 : loops), sound(sound) {
    // Counting up before use makes the first serial 1, so a started playback is not confused with
    // the -1 of a failed one.
    serial = ++gPlaybackSerial;
    std::memset(bufferA, 0, sizeof bufferA);
    std::memset(bufferB, 0, sizeof bufferB);
    if (!sound) {
        Fail();
        return;
    }
    host::AudioFormat format;
    format.channels = sound->stereo ? 2 : 1;
    format.bitsPerSample = sound->is16Bit ? 16 : 8;
    format.rate = sound->rate;
    // The channel may call back as soon as buffer A is queued; the lock holds that
    // refill back until both buffers have taken their frames.
    std::lock_guard<std::mutex> lock(fillLock_);
    channel_ = host::GetAudio().OpenChannel(format, this);
    // Buffer B is left out when A already took the last play to its end, which leaves the position
    // at 1.0. A sound that still has loops to run was set back to 0 and fills B too.
    if (!channel_ || FillAndQueue(0) != 0 || (position < 1.0 && FillAndQueue(1) != 0)) Fail();
}

CPlatformAudioManager::CPlaybackInstance::~CPlaybackInstance() {
    {
        // The lock must be released before the channel is closed: closing waits for a running
        // refill, and that refill may itself be waiting for this lock.
        std::lock_guard<std::mutex> lock(fillLock_);
        stopped = 1;
    }
    // Waits for a refill that had begun; every later one sees the stopped flag.
    channel_.reset();
}

// The serial of -1 is what PlayLooped then hands to its caller, and done lets DisposeFinished
// collect the playback.
void CPlatformAudioManager::CPlaybackInstance::Fail() {
    done = 1;
    serial = -1;
}

// Takes no lock itself; the constructor calls it with the fill lock already held, and the mutex is
// not recursive.
int32_t CPlatformAudioManager::CPlaybackInstance::FillAndQueue(int32_t tag) {
    uint8_t* buffer = tag == 0 ? bufferA : bufferB;
    const int32_t frameBytes = sound->bytesPerFrame;
    return channel_->Queue(buffer, FillBuffer(buffer) / frameBytes * frameBytes, tag);
}

void CPlatformAudioManager::CPlaybackInstance::BufferPlayed(int32_t tag) {
    std::lock_guard<std::mutex> lock(fillLock_);
    if (stopped || !channel_) return;
    uint8_t* buffer = tag == 0 ? bufferA : bufferB;
    const int32_t frames = FillBuffer(buffer) / sound->bytesPerFrame;
    // Nothing is queued for an empty refill, so this buffer causes no further callbacks.
    if (frames == 0) {
        done = 1;
        return;
    }
    if (channel_->Queue(buffer, frames * sound->bytesPerFrame, tag) != 0) Fail();
}

// Each pass of the loop writes one run of frames, up to the end of the buffer or of the sound, and
// a short sound is repeated within one buffer. Returning 0 is how every failure and the normal end
// are reported to the callers.
int32_t CPlatformAudioManager::CPlaybackInstance::FillBuffer(uint8_t* buffer) {
    if (!sound || position >= 1.0) return 0;
    const float ratio = pitchRatio;
    // The ratio is a divisor below, so zero, negative and non-finite values have to stop here.
    if (!std::isfinite(ratio) || ratio <= 0.0f) return 0;
    const int32_t frameBytes = sound->bytesPerFrame;
    const int32_t channels = sound->stereo ? 2 : 1;
    zCStream* const stream = sound->streamSource;
    std::unique_lock<std::mutex> streamGuard;
    // Held for the whole fill, because another playback of the same sound moving the stream
    // between the seek and the read would give this one the wrong frames.
    if (stream) streamGuard = std::unique_lock<std::mutex>(sound->streamLock);
    const uint8_t* const samples = stream ? nullptr : sound->sampleBlock.data;
    const int64_t total = (stream ? sound->dataSize : sound->MemoryBytes()) / frameBytes;
    // Positions are scaled to total - 2, so the right-hand neighbour in Interpolate is at most
    // frame total - 1, the last one.
    const int64_t span = total - 2;
    const int32_t capacity = kBufferBytes / frameBytes;
    int32_t written = 0;  // frames
    while (capacity - written >= kMinFillFrames && loops != 0) {
        const int32_t freeFrames = capacity - written;
        uint8_t* const out = buffer + written * frameBytes;
        double start = 0.0;
        int32_t frames = 0;
        if (total >= 3) {
            // With a span of 10000, position 0.25, 4096 free frames and ratio 2, start is 2500 and
            // end is cut from 10692 to 10000; that makes 3750 output frames and moves the position
            // to 1.0.
            start = static_cast<double>(span) * position;
            const double end = std::min(start + static_cast<float>(freeFrames) * ratio, static_cast<double>(span));
            frames = static_cast<int32_t>(std::lround((end - start) / ratio));
            position = std::min(end / static_cast<double>(span), 1.0);
            // No frame and no end reached: the pitch is too low to move the position
            // any more, or the whole sound is less than one frame at this pitch.
            // Either way nothing more will come of it, however often it loops.
            if (frames == 0 && (position < 1.0 || start == 0.0)) break;
        } else if (!stream) {
            break;
        } else {
            frames = freeFrames;  // an open-ended stream: as much as there is
        }
        // The exact comparison works because an end cut to the span divides to exactly 1.0. With
        // loops at 3 the sound rewinds twice; the third end brings loops to 0 and leaves the
        // position at 1.0, which ends this loop and makes later calls return 0.
        if (position == 1.0) {
            if (loops == -1) {
                position = 0.0;
            } else if (loops > 0 && --loops > 0) {
                position = 0.0;
            }
        }
        if (ratio != 1.0f) {
            // Interpolation needs the samples in memory, so a stream yields frames only at its own
            // pitch.
            if (stream) return 0;
            if (sound->is16Bit)
                Interpolate<int16_t>(samples, out, frames, channels, ratio, start, span);
            else
                Interpolate<uint8_t>(samples, out, frames, channels, ratio, start, span);
        } else if (total >= 3) {
            // Rounding the start up could push the run past the end of the sound; the limit keeps
            // first + frames within total.
            const int64_t first = std::min<int64_t>(std::llround(start), total - frames);
            if (!stream) {
                std::memcpy(out, samples + first * frameBytes, static_cast<size_t>(frames) * frameBytes);
            } else if (stream->Seek(static_cast<int64_t>(sound->streamDataOffset) + first * frameBytes) != kSuccess ||
                       stream->ReadBytes(out, frames * frameBytes) != kSuccess) {
                return 0;
            }
        } else {
            // Read on to the end of the stream, whole frames only.
            const int64_t left = std::max<int64_t>(stream->GetLength64() - stream->Tell(), 0);
            frames = static_cast<int32_t>(std::min<int64_t>(frames, left / frameBytes));
            if (frames > 0 && stream->ReadBytes(out, frames * frameBytes) != kSuccess) return 0;
            if (stream->IsAtEnd() || frames == 0) done = 1;
        }
        written += frames;
        // An open-ended stream is read once per call and without a seek, so the next refill
        // carries on where this read stopped.
        if (total <= 2) break;
    }
    return written * frameBytes;
}

CPlatformAudioManager::CPlatformAudioManager() = default;

CPlatformAudioManager::~CPlatformAudioManager() { StopAll(); }

int32_t CPlatformAudioManager::Play(CSound* sound, float semitones) { return PlayLooped(sound, 1, semitones); }

int32_t CPlatformAudioManager::PlayLooped(CSound* sound, int32_t loops, float semitones) {
    CPlaybackInstance* instance = new CPlaybackInstance(sound, loops, semitones);
    if (!instance) return -1;
    // A playback that failed to start is listed as well, with done set and serial -1; only one
    // that the list cannot take is deleted here.
    if (instances.Add(instance) != kSuccess) {
        delete instance;
        return -1;
    }
    return instance->serial;
}

template <class Test>
void CPlatformAudioManager::DisposeWhere(Test test) {
    // Walking backwards keeps the indexes still to be visited valid after a removal.
    for (int32_t i = instances.size - 1; i >= 0; --i) {
        CPlaybackInstance* instance = instances.data[i];
        if (!test(instance)) continue;
        instances.RemoveAt(i, 1);
        delete instance;
    }
}

void CPlatformAudioManager::StopPlayback(int32_t serial) {
    DisposeWhere([serial](CPlaybackInstance* instance) { return instance->serial == serial; });
}

void CPlatformAudioManager::StopSound(CSound* sound) {
    DisposeWhere([sound](CPlaybackInstance* instance) { return instance->sound == sound; });
}

int32_t CPlatformAudioManager::IsPlaying(CSound* sound) {
    for (int32_t i = 0; i < instances.size; ++i) {
        if (instances.data[i]->sound == sound && !instances.data[i]->done) return 1;
    }
    return 0;
}

void CPlatformAudioManager::DisposeFinished() {
    DisposeWhere([](CPlaybackInstance* instance) { return instance->done != 0; });
}

void CPlatformAudioManager::StopAll() {
    DisposeWhere([](CPlaybackInstance*) { return true; });
}
