/*
 * Plays sounds through the application's audio manager and compares the bytes that reach the
 * output. Play opens a channel and fills up to two buffers; as the output finishes them they are
 * refilled, until a refill finds the sound at its end and the playback is done. A finished
 * playback keeps its entry in instances until a stop or the clean-up removes it. With FakeAudio,
 * buffers are consumed when a test asks, so single steps can be checked; the NullOutput tests run
 * the refills on the backend's own thread, where locking and the order of stopping matter.
 */
#include "framework/platform/sound/CPlatformAudioManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/core/stream/zCMemFile.h"
#include "framework/host/fake/FakeAudio.h"
#include "framework/host/audio.h"
#include "framework/platform/CAppBase.h"
#include "framework/platform/sound/CSound.h"
#include "framework/platform/sound/WavFile.h"
#include "tests/support/StreamBytes.h"
#include "tests/support/WavBytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A sound in memory whose sample value k (one per channel) is value(k).
void Fill(CSound& sound, int32_t bits, int32_t stereo, int32_t frames, const std::function<int32_t(int32_t)>& value) {
    // A failed ASSERT leaves this function but not the calling test, which then goes on with a
    // half-built sound.
    ASSERT_EQ(sound.SetFormat(bits, stereo, 22000, 0), kSuccess);
    ASSERT_EQ(sound.SetFrameCount(frames), kSuccess);
    CSoundLock lock = sound.LockData();
    // In stereo, even k belong to one channel and odd k to the other. Values too large for the
    // sample size wrap, which does no harm where the expected bytes come from the same sound.
    const int32_t count = frames * (stereo ? 2 : 1);
    for (int32_t k = 0; k < count; ++k) {
        if (bits == 16) {
            const int16_t v = static_cast<int16_t>(value(k));
            std::memcpy(lock.samples + 2 * k, &v, 2);
        } else {
            lock.samples[k] = static_cast<uint8_t>(value(k));
        }
    }
}

Bytes SamplesOf(CSound& sound) {
    CSoundLock lock = sound.LockData();
    return Bytes(lock.samples, lock.samples + sound.MemoryBytes());
}

// The sound's first `frames` frames, `times` times over.
Bytes Repeat(CSound& sound, int32_t frames, int32_t times) {
    const Bytes all = SamplesOf(sound);
    Bytes out;
    // The sound must hold at least this many frames; zero times gives an empty result.
    for (int32_t t = 0; t < times; ++t) out.insert(out.end(), all.begin(), all.begin() + frames * sound.bytesPerFrame);
    return out;
}

std::vector<int32_t> Values16(const Bytes& bytes) {
    std::vector<int32_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        int16_t v;
        // Copied because a byte vector promises no alignment for int16_t.
        std::memcpy(&v, bytes.data() + 2 * i, 2);
        out[i] = v;
    }
    return out;
}

class Playback : public testing::Test {
protected:
    CPlatformAudioManager& Manager() { return *app.GetAudioManager(); }
    // Channels keep the order in which they were opened and stay listed after closing, so
    // channels.size() read just before a Play is the index of the channel it opens.
    host::FakeAudio::Channel& Channel(size_t i = 0) { return *audio.channels.at(i); }

    CAppBase app;
    host::FakeAudio audio;
};

// 98 frames of one byte fit into the first buffer of 16,384, so there is nothing left for the
// second.
TEST_F(Playback, ASoundShorterThanABufferQueuesOnlyBufferA) {
    CSound sound;
    Fill(sound, 8, 0, 100, [](int32_t k) { return k; });
    const int32_t serial = sound.Play(0);
    ASSERT_GT(serial, 0);
    ASSERT_EQ(audio.channels.size(), 1u);
    EXPECT_EQ(Channel().format.channels, 1);
    EXPECT_EQ(Channel().format.bitsPerSample, 8);
    EXPECT_EQ(Channel().format.rate, 22000);
    ASSERT_EQ(Channel().queued.size(), 1u);
    EXPECT_EQ(Channel().queued[0].tag, 0);
    EXPECT_EQ(sound.IsPlaying(), 1);
    // The refill finds the sound at its end: nothing more is queued and it is done.
    EXPECT_EQ(audio.PlayAll(0), 1);
    EXPECT_EQ(sound.IsPlaying(), 0);
    // At 0 semitones the samples go out unchanged; the last two frames are the
    // interpolation's right-hand neighbours and are not played on their own.
    EXPECT_EQ(Channel().played, Repeat(sound, 98, 1));
}

// 9,998 frames of 4 bytes make 39,992 bytes, more than two buffers of 16,384 hold, so buffer A has
// to be filled again after it has played.
TEST_F(Playback, LongSoundsAlternateTheTwoBuffers) {
    CSound sound;
    Fill(sound, 16, 1, 10000, [](int32_t k) { return k * 3 - 15000; });
    sound.Play(0);
    ASSERT_EQ(Channel().queued.size(), 2u);
    EXPECT_EQ(Channel().queued[0].tag, 0);
    EXPECT_EQ(Channel().queued[1].tag, 1);
    EXPECT_EQ(Channel().queued[0].bytes, CPlatformAudioManager::kBufferBytes);
    audio.PlayAll(0);
    EXPECT_EQ(Channel().played, Repeat(sound, 9998, 1));
    EXPECT_EQ(Channel().playedBytes[0], 16384);
    EXPECT_EQ(sound.IsPlaying(), 0);
}

TEST_F(Playback, LoopsPlayTheSoundAgain) {
    struct Row {
        const char* name;
        int32_t frames;
        int32_t loops;
        int32_t buffers;  // buffers to play
        int32_t times;    // whole plays expected
        bool playing;     // still playing afterwards
    };
    // Three passes of 6,998 bytes make 20,994, more than one buffer, so that row crosses a
    // boundary in mid-sound. The endless row is limited to 6 buffers because it would not run out
    // by itself.
    const Row rows[] = {
        {"twice", 500, 2, 100, 2, false},
        {"three times across buffers", 7000, 3, 100, 3, false},
        {"zero times", 500, 0, 100, 0, false},
        {"endlessly", 1000, -1, 6, -1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CSound sound;
        Fill(sound, 8, 0, row.frames, [](int32_t k) { return k * 7; });
        const size_t index = audio.channels.size();
        sound.PlayLooped(row.loops, 0);
        audio.PlayAll(index, row.buffers);
        const Bytes& played = Channel(index).played;
        // The two last frames are left out of each pass, not just of the final one.
        const int32_t span = row.frames - 2;
        if (row.times >= 0) {
            EXPECT_EQ(played, Repeat(sound, span, row.times));
        } else {
            // Endless: the sound runs on seamlessly from buffer to buffer, and each fill
            // stops only when fewer than 256 frames of room are left.
            ASSERT_GT(played.size(), size_t(row.buffers) * (CPlatformAudioManager::kBufferBytes - 256));
            const Bytes one = Repeat(sound, span, 1);
            // With one byte per frame, i % span is the frame. The values repeat every 256 frames
            // and the span of 998 is no multiple of that, so a frame skipped or doubled at the
            // seam would show.
            for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], one[i % span]) << i;
        }
        EXPECT_EQ(sound.IsPlaying(), row.playing ? 1 : 0);
        // Stop also closes the channel of a playback that has already finished.
        sound.Stop();
        EXPECT_FALSE(Channel(index).open);
    }
}

// Twelve semitones double or halve the ratio, so the 98 playable frames give 49 or 196, and 392
// samples in stereo. Halfway between 0 and 100 the result is 100 * 129 / 256 = 50.4, floored to
// 50; between 0 and -100 it is -50.4, floored to -51. In stereo a sample's neighbour is the next
// one of the same channel, or the rising and falling ramps would mix.
TEST_F(Playback, PitchInterpolatesBetweenNeighbouringFrames) {
    struct Row {
        const char* name;
        int32_t bits;
        int32_t stereo;
        float semitones;
        std::function<int32_t(int32_t)> sample;  // by sample index
        std::vector<int32_t> expected;           // the first samples played
        size_t playedSamples;
    };
    const Row rows[] = {
        // Ratio 2: every other frame, at weight 1/256 toward the next one.
        {"+12, 8-bit ramp", 8, 0, 12, [](int32_t k) { return k; }, {0, 2, 4, 6, 8}, 49},
        {"+12, 16-bit ramp", 16, 0, 12, [](int32_t k) { return 100 * k; }, {0, 200, 400, 600}, 49},
        // Ratio 0.5: frames in between weigh 129/256 of the difference, the others
        // 1/256; the shift floors, so falling samples come out one lower.
        {"-12, 16-bit rising", 16, 0, -12, [](int32_t k) { return 100 * k; }, {0, 50, 100, 150, 200}, 196},
        {"-12, 16-bit falling", 16, 0, -12, [](int32_t k) { return -100 * k; }, {-1, -51, -101, -151, -201}, 196},
        {"-12, 8-bit rising", 8, 0, -12, [](int32_t k) { return 2 * k; }, {0, 1, 2, 3, 4, 5}, 196},
        {"-12, stereo channels apart", 16, 1, -12,
         [](int32_t k) { return k % 2 ? -100 * (k / 2) : 100 * (k / 2); }, {0, -1, 50, -51, 100, -101, 150, -151},
         392},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CSound sound;
        Fill(sound, row.bits, row.stereo, 100, row.sample);
        const size_t index = audio.channels.size();
        sound.Play(row.semitones);
        audio.PlayAll(index);
        const Bytes& played = Channel(index).played;
        std::vector<int32_t> values = row.bits == 16 ? Values16(played) : std::vector<int32_t>(played.begin(), played.end());
        EXPECT_EQ(values.size(), row.playedSamples);
        // Cuts to the expected count but does not lengthen, as added zeros could pass for samples.
        values.resize(std::min(values.size(), row.expected.size()));
        EXPECT_EQ(values, row.expected);
    }
}

// Holding back two frames leaves nothing of these sounds, and even an endless loop has to end
// instead of starting over for ever.
TEST_F(Playback, SoundsOfFewerThanThreeFramesPlayNothing) {
    for (int32_t frames : {0, 1, 2}) {
        SCOPED_TRACE(frames);
        CSound sound;
        if (frames) Fill(sound, 8, 0, frames, [](int32_t) { return 9; });
        const size_t index = audio.channels.size();
        sound.PlayLooped(-1, 0);
        audio.PlayAll(index);
        EXPECT_TRUE(Channel(index).played.empty());
        EXPECT_EQ(sound.IsPlaying(), 0);
    }
}

// Four octaves make a ratio of 16, while three frames leave a span of one. 5000 semitones are a
// power of two near 416, outside the range of a float in either direction.
TEST_F(Playback, PitchesBeyondTheSoundEndIt) {
    // Three frames at four octaves up hold less than one output frame: an endless
    // loop of it ends instead of spinning.
    for (float semitones : {48.0f, 5000.0f, -5000.0f}) {
        SCOPED_TRACE(semitones);
        CSound sound;
        Fill(sound, 8, 0, 3, [](int32_t k) { return k; });
        const size_t index = audio.channels.size();
        sound.PlayLooped(-1, semitones);
        audio.PlayAll(index, 10);
        EXPECT_EQ(sound.IsPlaying(), 0);
    }
}

TEST_F(Playback, StopsAndCleanUp) {
    CSound a, b;
    Fill(a, 8, 0, 50, [](int32_t k) { return k; });
    Fill(b, 8, 0, 50, [](int32_t k) { return k; });
    const int32_t a1 = a.PlayLooped(-1, 0);
    const int32_t a2 = a.Play(0);
    const int32_t b1 = b.PlayLooped(-1, 0);
    // Serials are unique across sounds, which StopPlayback relies on below.
    EXPECT_TRUE(a1 != a2 && a2 != b1 && a1 != b1);
    ASSERT_EQ(Manager().instances.size, 3);

    // a2 finishes; the clean-up disposes of it alone.
    audio.PlayAll(1);
    // Instances stand in the order they were started, so index 1 is a2. Being done does not yet
    // remove the entry.
    EXPECT_EQ(Manager().instances.data[1]->done, 1);
    Manager().DisposeFinished();
    ASSERT_EQ(Manager().instances.size, 2);
    EXPECT_FALSE(Channel(1).open);
    EXPECT_TRUE(Channel(0).open && Channel(2).open);
    EXPECT_EQ(a.IsPlaying(), 1);

    // The serial decides, not the sound it is called on: here a stops a playback of b.
    a.StopPlayback(b1);
    EXPECT_FALSE(Channel(2).open);
    EXPECT_EQ(b.IsPlaying(), 0);
    EXPECT_EQ(a.IsPlaying(), 1);

    a.Stop();
    EXPECT_EQ(Manager().instances.size, 0);
    EXPECT_FALSE(Channel(0).open);
}

// A playback refills from the sound's samples, so it has to end before they change. GetDurationMs
// is among the rows too: it reads like a query, yet it stops the sound.
TEST_F(Playback, ChangingOrDestroyingASoundStopsItFirst) {
    struct Row {
        const char* name;
        std::function<void(CSound&)> change;
    };
    const Row rows[] = {
        {"SetFormat", [](CSound& s) { EXPECT_EQ(kSuccess, s.SetFormat(16, 1, 8000, 0)); }},
        {"SetBits", [](CSound& s) { EXPECT_EQ(kSuccess, s.SetBits(16)); }},
        {"SetStereo", [](CSound& s) { EXPECT_EQ(kSuccess, s.SetStereo(1)); }},
        {"SetFrameCount", [](CSound& s) { EXPECT_EQ(kSuccess, s.SetFrameCount(5)); }},
        {"SetDurationMs", [](CSound& s) { EXPECT_EQ(kSuccess, s.SetDurationMs(5)); }},
        {"GetDurationMs", [](CSound& s) { s.GetDurationMs(); }},
        {"Clear", [](CSound& s) { s.Clear(); }},
        {"LoadWav", [](CSound& s) {
             zCMemFile stream;
             WavBytes wav;
             wav.samples = Bytes(30, 1);
             LoadMemoryStream(stream, wav.Build());
             EXPECT_EQ(kSuccess, s.LoadWav(&stream));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CSound sound;
        Fill(sound, 8, 0, 50, [](int32_t k) { return k; });
        const size_t index = audio.channels.size();
        // Endless, so that it cannot have ended by itself before the change.
        sound.PlayLooped(-1, 0);
        row.change(sound);
        EXPECT_FALSE(Channel(index).open);
        EXPECT_EQ(Manager().instances.size, 0);
    }
    {
        // The destructor has to end the playback as well, or refills would read freed samples.
        CSound* sound = new CSound;
        Fill(*sound, 8, 0, 50, [](int32_t k) { return k; });
        sound->PlayLooped(-1, 0);
        delete sound;
    }
    EXPECT_FALSE(audio.channels.back()->open);
    EXPECT_EQ(Manager().instances.size, 0);
}

TEST_F(Playback, OutputFailuresEndThePlayback) {
    CSound sound;
    // 49,998 bytes are more than the two buffers queued at the start, so there is still data to
    // queue when refuseQueue is set.
    Fill(sound, 8, 0, 50000, [](int32_t k) { return k; });
    audio.refuseOpen = true;
    EXPECT_EQ(sound.Play(0), -1);
    EXPECT_EQ(sound.IsPlaying(), 0);
    ASSERT_EQ(Manager().instances.size, 1);  // kept until cleaned up
    EXPECT_EQ(Manager().instances.data[0]->serial, -1);
    audio.refuseOpen = false;

    // The failed entry still holds index 0, so this playback is at index 1 in instances, yet it
    // has channel 0 because the refused open made none.
    ASSERT_GT(sound.Play(0), 0);
    audio.refuseQueue = true;
    audio.PlayNext(0);
    EXPECT_EQ(Manager().instances.data[1]->serial, -1);
    EXPECT_EQ(Manager().instances.data[1]->done, 1);
    Manager().DisposeFinished();
    EXPECT_EQ(Manager().instances.size, 0);
}

TEST_F(Playback, StreamedSoundsReadTheirSamplesFromTheStream) {
    WavBytes wav;
    wav.bits = 16;
    for (int32_t k = 0; k < 300; ++k) {
        const Bytes two = Samples16({static_cast<int16_t>(k * 11)});
        wav.samples.insert(wav.samples.end(), two.begin(), two.end());
    }
    // Declared before the sound, which reads from it during playback, so that the stream outlives
    // it.
    zCMemFile stream;
    LoadMemoryStream(stream, wav.Build());
    CSound sound;
    ASSERT_EQ(sound.OpenWavStream(&stream), kSuccess);
    sound.PlayLooped(2, 0);
    audio.PlayAll(0);
    Bytes once(wav.samples.begin(), wav.samples.begin() + 298 * 2);
    Bytes twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(Channel(0).played, twice);

    // Pitch needs the samples in memory.
    sound.Play(3);
    audio.PlayAll(1);
    EXPECT_TRUE(Channel(1).played.empty());
    EXPECT_EQ(sound.IsPlaying(), 0);
}

// A memory stream that notes when two threads are inside it at once; each call lingers
// a moment so that an unguarded second reader would meet the first.
class WatchedStream : public zCMemFile {
public:
    zResult Seek(int64_t position) override {
        // The object lives until the base call has returned, so the whole call counts as a visit.
        Visit visit(this);
        return zCMemFile::Seek(position);
    }
    zResult ReadBytes(void* buffer, int32_t count) override {
        Visit visit(this);
        return zCMemFile::ReadBytes(buffer, count);
    }
    std::atomic<bool> overlapped{false};

private:
    struct Visit {
        explicit Visit(WatchedStream* stream) : stream(stream) {
            // fetch_add gives the count before this visit; anything but 0 means another visit is
            // open. The counter does not know threads, so a call nested inside another would count
            // too.
            if (stream->inside_.fetch_add(1) != 0) stream->overlapped = true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ~Visit() { stream->inside_.fetch_sub(1); }
        WatchedStream* stream;
    };
    std::atomic<int32_t> inside_{0};
};

TEST_F(Playback, TwoPlaybacksOfAStreamedSoundReadItInTurn) {
    WavBytes wav;
    wav.bits = 16;
    // k * 7 gives a different 16-bit value for each of the 40,000 samples, so a read from the
    // wrong position cannot pass for the right one.
    for (int32_t k = 0; k < 40000; ++k) {
        const Bytes two = Samples16({static_cast<int16_t>(k * 7)});
        wav.samples.insert(wav.samples.end(), two.begin(), two.end());
    }
    WatchedStream stream;
    LoadMemoryStream(stream, wav.Build());
    CSound sound;
    ASSERT_EQ(sound.OpenWavStream(&stream), kSuccess);
    // Two passes take 159,992 bytes, nearly ten buffers, so both playbacks go on refilling from
    // the one stream long after they have started.
    ASSERT_GT(sound.PlayLooped(2, 0), 0);
    ASSERT_GT(sound.PlayLooped(2, 0), 0);
    // Each channel is played on a thread of its own, as the output does.
    std::thread first([&] { audio.PlayAll(0); });
    std::thread second([&] { audio.PlayAll(1); });
    first.join();
    second.join();
    // Catches calls that meet. A seek slipping in between the other playback's seek and read would
    // not set it, and shows in the bytes compared below.
    EXPECT_FALSE(stream.overlapped);
    Bytes twice(wav.samples.begin(), wav.samples.begin() + 39998 * 2);
    twice.insert(twice.end(), wav.samples.begin(), wav.samples.begin() + 39998 * 2);
    // Compared whole, not printed: a mix-up would fill the log.
    EXPECT_TRUE(Channel(0).played == twice);
    EXPECT_TRUE(Channel(1).played == twice);
    EXPECT_EQ(sound.IsPlaying(), 0);
}

TEST_F(Playback, OpenEndedStreamsPlayToTheirEnd) {
    Bytes bytes(40000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 5);
    zCMemFile stream;
    LoadMemoryStream(stream, bytes);
    // The source starts where the stream stands, leaving 39,999 bytes: 9,999 frames of 4 bytes and
    // 3 bytes over. Unlike the sounds above, no two frames are held back at the end.
    ASSERT_EQ(stream.Seek(1), kSuccess);
    CSound sound;
    ASSERT_EQ(SetStreamSource(&stream, &sound, 1, 1, 44100), kSuccess);
    sound.Play(0);
    audio.PlayAll(0);
    // Whole 4-byte frames from the source's start; the 3 bytes left over stay unread.
    EXPECT_EQ(Channel(0).played, Bytes(bytes.begin() + 1, bytes.begin() + 1 + 39996));
    EXPECT_EQ(sound.IsPlaying(), 0);
}

// The playback is done after PlayAll, but its entry waits for the clean-up: 255 ticks leave it in
// place and the 256th removes it.
TEST_F(Playback, TheHeartbeatDisposesOfFinishedPlaybacksEvery256Ticks) {
    CSound sound;
    Fill(sound, 8, 0, 50, [](int32_t k) { return k; });
    sound.Play(0);
    audio.PlayAll(0);
    for (int32_t tick = 1; tick < 256; ++tick) app.CountHeartbeatTick();
    EXPECT_EQ(Manager().instances.size, 1);
    app.CountHeartbeatTick();
    EXPECT_EQ(app.GetHeartbeatTicks(), 256u);
    EXPECT_EQ(Manager().instances.size, 0);
}

// No CAppBase is made here. The sound can still be given frames, but playing it answers -1.
TEST(PlaybackWithoutApplication, FailsAtOnce) {
    CSound sound;
    EXPECT_EQ(kSuccess, sound.SetFrameCount(100));
    EXPECT_EQ(sound.Play(0), -1);
    EXPECT_EQ(sound.PlayLooped(-1, 0), -1);
    EXPECT_EQ(sound.IsPlaying(), 0);
}

// The real threaded output: the null backend consumes buffers on its own thread.
class NullOutput : public testing::Test {
protected:
    // The callback uses mutex_ and heard_ from the backend's thread, so both are declared before
    // null_ and outlive it. previous_ comes after null_ because its initialiser needs it.
    NullOutput()
        : null_(host::MakeNullAudio(0.0, [this](const host::AudioFormat&, const uint8_t* samples, int32_t bytes) {
              std::lock_guard<std::mutex> lock(mutex_);
              heard_.insert(heard_.end(), samples, samples + bytes);
          })),
          previous_(host::SetAudio(null_.get())) {}
    // The former output goes back before null_ is destroyed, so the setting is not left pointing
    // at a dead object.
    ~NullOutput() override { host::SetAudio(previous_); }

    Bytes Heard() {
        // The caller gets a copy, since the backend may append more as soon as the lock is
        // released.
        std::lock_guard<std::mutex> lock(mutex_);
        return heard_;
    }
    // Waits (ten seconds at most) for the sound to finish.
    bool WaitUntilDone(CSound& sound) {
        for (int32_t i = 0; i < 10000 && sound.IsPlaying(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !sound.IsPlaying();
    }

    CAppBase app;

private:
    std::mutex mutex_;
    Bytes heard_;
    std::unique_ptr<host::Audio> null_;
    host::Audio* previous_;
};

TEST_F(NullOutput, PlaysTheExpectedFrames) {
    CSound sound;
    Fill(sound, 16, 1, 5000, [](int32_t k) { return k * 5 - 20000; });
    sound.PlayLooped(3, 0);
    ASSERT_TRUE(WaitUntilDone(sound));
    // Compared without waiting further, so IsPlaying may turn 0 only once the callback has had the
    // last bytes.
    EXPECT_EQ(Heard(), Repeat(sound, 4998, 3));

    CSound ramp;
    Fill(ramp, 8, 0, 3000, [](int32_t k) { return k; });
    // heard_ is not cleared between sounds, so the ramp is looked for behind what came before.
    const size_t before = Heard().size();
    ramp.Play(12);
    ASSERT_TRUE(WaitUntilDone(ramp));
    const Bytes heard = Heard();
    ASSERT_EQ(heard.size() - before, 1499u);
    // 2,998 frames at ratio 2 give 1,499. Each even frame is one below its neighbour, and 1/256 of
    // that floors to 0; the wrap from 255 to 0 begins at odd frames, which are skipped.
    for (size_t i = 0; i < 1499; ++i) ASSERT_EQ(heard[before + i], uint8_t(2 * i)) << i;
}

// Each round starts two endless playbacks and ends them in one of three ways while the backend may
// be in the middle of a refill. A stop that returned too early could leave a refill reading
// samples that have moved or an instance that is gone.
TEST_F(NullOutput, StoppingNeverRacesTheRefill) {
    CSound sound;
    Fill(sound, 16, 1, 3000, [](int32_t k) { return k; });
    for (int32_t round = 0; round < 200; ++round) {
        sound.PlayLooped(-1, round % 3 == 0 ? 0.0f : 5.0f);
        sound.PlayLooped(-1, 0);
        switch (round % 3) {
            case 0: sound.Stop(); break;
            case 1: EXPECT_EQ(kSuccess, sound.SetFrameCount(3000 + round)); break;  // the samples move while refills run
            case 2: app.GetAudioManager()->StopAll(); break;
        }
        // All three ways must leave the manager empty, so no playback carries over into the next
        // round.
        EXPECT_EQ(app.GetAudioManager()->instances.size, 0);
    }
    // Nothing was left running to be heard after the last stop.
    const size_t heard = Heard().size();
    // Gives a playback left behind time to be heard.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Heard().size(), heard);
}

}  // namespace
