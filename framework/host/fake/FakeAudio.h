#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "framework/host/audio.h"

namespace host {

// Sound output that plays only when the test says so, on the test's own thread, and
// keeps every byte played. Installs itself for its lifetime and then puts back the
// backend it replaced.
class FakeAudio final : public Audio {
public:
    struct Queued {
        const uint8_t* samples;
        int32_t bytes;
        int32_t tag;
    };
    // What one opened channel was given and has played.
    struct Channel {
        AudioFormat format;
        AudioClient* client = nullptr;
        bool open = true;
        std::deque<Queued> queued;
        std::vector<uint8_t> played;  // every byte, in playing order
        std::vector<int32_t> playedBytes;  // size of each buffer played
    };

    FakeAudio() : previous_(SetAudio(this)) {}
    ~FakeAudio() override { SetAudio(previous_); }
    FakeAudio(const FakeAudio&) = delete;
    FakeAudio& operator=(const FakeAudio&) = delete;

    std::unique_ptr<AudioChannel> OpenChannel(const AudioFormat& format, AudioClient* client) override {
        if (refuseOpen || !IsPlayableFormat(format) || !client) return nullptr;
        channels.push_back(std::make_unique<Channel>());
        channels.back()->format = format;
        channels.back()->client = client;
        return std::make_unique<Handle>(this, channels.back().get());
    }

    // Plays the oldest buffer queued on the channel: its bytes, read now, go to
    // `played`, then the client hears of it. False when nothing is queued or the
    // channel is closed.
    bool PlayNext(size_t index) {
        Channel& channel = *channels.at(index);
        if (!channel.open || channel.queued.empty()) return false;
        Queued buffer = channel.queued.front();
        channel.queued.pop_front();
        channel.played.insert(channel.played.end(), buffer.samples, buffer.samples + buffer.bytes);
        channel.playedBytes.push_back(buffer.bytes);
        channel.client->BufferPlayed(buffer.tag);
        return true;
    }
    // Plays until nothing is queued, at most `limit` buffers; the number played.
    int32_t PlayAll(size_t index, int32_t limit = 10000) {
        int32_t n = 0;
        while (n < limit && PlayNext(index)) ++n;
        return n;
    }

    std::vector<std::unique_ptr<Channel>> channels;
    // While set, channels cannot be opened.
    bool refuseOpen = false;
    // While set, queueing fails.
    bool refuseQueue = false;

private:
    class Handle final : public AudioChannel {
    public:
        Handle(FakeAudio* owner, Channel* channel) : owner_(owner), channel_(channel) {}
        ~Handle() override {
            channel_->open = false;
            channel_->queued.clear();
        }
        int32_t Queue(const uint8_t* samples, int32_t bytes, int32_t tag) override {
            if (owner_->refuseQueue || !channel_->open) return 1;
            channel_->queued.push_back({samples, bytes, tag});
            return 0;
        }

    private:
        FakeAudio* owner_;
        Channel* channel_;
    };

    Audio* previous_;
};

}  // namespace host
