#include "framework/host/audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "framework/host/alsa/AlsaAudio.h"
#include "framework/host/fake/FakeAudio.h"
#include "framework/host/null/NullAudio.h"

namespace {

using namespace std::chrono_literals;

// Records the tags of played buffers; can queue each buffer again from inside the
// call until it has heard `refills` of them.
class RecordingClient final : public host::AudioClient {
public:
    void BufferPlayed(int32_t tag) override {
        std::lock_guard<std::mutex> lock(mutex_);
        tags.push_back(tag);
        if (channel && static_cast<int32_t>(tags.size()) < refills)
            requeueFailed |= channel->Queue(samples, bytes, tag) != 0;
        heard_.notify_all();
    }
    // True once n buffers have been played (gives up after ten seconds).
    bool WaitFor(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return heard_.wait_for(lock, 10s, [&] { return tags.size() >= n; });
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return tags.size();
    }

    std::vector<int32_t> tags;
    host::AudioChannel* channel = nullptr;
    const uint8_t* samples = nullptr;
    int32_t bytes = 0;
    int32_t refills = 0;
    bool requeueFailed = false;

private:
    std::mutex mutex_;
    std::condition_variable heard_;
};

host::AudioFormat Format(int32_t channels, int32_t bits, int32_t rate) {
    host::AudioFormat format;
    format.channels = channels;
    format.bitsPerSample = bits;
    format.rate = rate;
    return format;
}

TEST(Audio, BackendsRefuseFormatsTheyCannotPlay) {
    struct Row {
        const char* name;
        host::AudioFormat format;
    };
    const Row rows[] = {
        {"no channels", Format(0, 8, 22000)},  {"three channels", Format(3, 16, 22000)},
        {"12 bits", Format(1, 12, 22000)},     {"24 bits", Format(2, 24, 44100)},
        {"rate 0", Format(1, 8, 0)},           {"negative rate", Format(1, 16, -8000)},
    };
    host::NullAudio null;
    host::AlsaAudio alsa("null");
    RecordingClient client;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(host::IsPlayableFormat(row.format));
        EXPECT_EQ(null.OpenChannel(row.format, &client), nullptr);
        EXPECT_EQ(alsa.OpenChannel(row.format, &client), nullptr);
    }
}

TEST(Audio, NullBackendPlaysBuffersInOrderAndShowsTheirBytes) {
    std::mutex tapMutex;
    std::vector<uint8_t> tapped;
    host::NullAudio null(0.0, [&](const host::AudioFormat&, const uint8_t* samples, int32_t bytes) {
        std::lock_guard<std::mutex> lock(tapMutex);
        tapped.insert(tapped.end(), samples, samples + bytes);
    });
    RecordingClient client;
    auto channel = null.OpenChannel(Format(2, 16, 44100), &client);
    ASSERT_NE(channel, nullptr);
    const uint8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t second[6] = {9, 10, 11, 12, 13, 14};  // a frame and a half: the half is not played
    EXPECT_EQ(channel->Queue(first, 8, 0), 0);
    EXPECT_EQ(channel->Queue(second, 0, 7), 0);  // empty, yet reported
    EXPECT_EQ(channel->Queue(second, 6, 1), 0);
    ASSERT_TRUE(client.WaitFor(3));
    channel.reset();
    EXPECT_EQ(client.tags, (std::vector<int32_t>{0, 7, 1}));
    EXPECT_EQ(tapped, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

TEST(Audio, ClientsQueueAgainFromInsideTheCallback) {
    const uint8_t silence[512] = {};
    struct Row {
        const char* name;
        host::Audio* audio;
    };
    host::NullAudio null(0.0);
    host::AlsaAudio alsa("null");  // ALSA's own device that discards what it is given
    const Row rows[] = {{"null backend", &null}, {"ALSA null device", &alsa}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingClient client;
        auto channel = row.audio->OpenChannel(Format(1, 16, 8000), &client);
        ASSERT_NE(channel, nullptr);
        client.channel = channel.get();
        client.samples = silence;
        client.bytes = sizeof silence;
        client.refills = 20;
        ASSERT_EQ(channel->Queue(silence, sizeof silence, 0), 0);
        ASSERT_EQ(channel->Queue(silence, sizeof silence, 1), 0);
        ASSERT_TRUE(client.WaitFor(21));
        channel.reset();
        EXPECT_FALSE(client.requeueFailed);
        // Buffer 0 may be played, and queued again, before buffer 1 is queued at all; from
        // buffer 1's first turn on, the two take turns, each queued behind the other.
        size_t first = 0;
        while (first < client.tags.size() && client.tags[first] == 0) ++first;
        ASSERT_LT(first, client.tags.size());
        for (size_t i = first; i < client.tags.size(); ++i) EXPECT_EQ(client.tags[i], int32_t((i - first + 1) % 2)) << i;
    }
}

TEST(Audio, DestroyingAChannelSilencesItAtOnce) {
    // Ten seconds of sound each: destruction must not wait for them to be played.
    static const uint8_t longBuffer[10000] = {};
    host::NullAudio null(1.0);
    RecordingClient client;
    auto channel = null.OpenChannel(Format(1, 8, 1000), &client);
    ASSERT_NE(channel, nullptr);
    for (int32_t tag = 0; tag < 8; ++tag) EXPECT_EQ(channel->Queue(longBuffer, sizeof longBuffer, tag), 0) << tag;
    channel.reset();
    // Had it waited for the first buffer, the client would have heard of it.
    EXPECT_EQ(client.Count(), 0u);
}

TEST(Audio, AlsaDevicesThatDoNotOpenGiveNoChannel) {
    EXPECT_TRUE(host::AlsaAudio::DeviceOpens("null"));
    EXPECT_FALSE(host::AlsaAudio::DeviceOpens("no_such_device_here"));
    host::AlsaAudio missing("no_such_device_here");
    RecordingClient client;
    EXPECT_EQ(missing.OpenChannel(Format(1, 8, 22000), &client), nullptr);
}

TEST(Audio, TheDefaultBackendAlwaysOpensAChannel) {
    // With no sound device this is the null backend: never an error.
    RecordingClient client;
    auto channel = host::GetAudio().OpenChannel(Format(1, 8, 22000), &client);
    EXPECT_NE(channel, nullptr);
}

TEST(Audio, FakesPutBackTheBackendInstalledBefore) {
    host::Audio& standard = host::GetAudio();
    host::NullAudio null(0.0);
    host::Audio* previous = host::SetAudio(&null);
    EXPECT_EQ(previous, nullptr);
    {
        host::FakeAudio fake;
        EXPECT_EQ(&host::GetAudio(), &fake);
    }
    EXPECT_EQ(&host::GetAudio(), &null);
    host::SetAudio(previous);
    EXPECT_EQ(&host::GetAudio(), &standard);
}

}  // namespace
