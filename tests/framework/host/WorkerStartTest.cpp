// Every place of the host that hands work to another thread, when no thread can be had:
// the work is done on the calling thread, or the step fails with its result, and
// nothing waits on a worker that never came. The host's own threads are refused through
// its start seam; the toolkit's pool is made unable to take work by keeping its only
// thread busy, as a pool that cannot start a thread is.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/host/audio.h"
#include "framework/host/codecs.h"
#include "framework/host/net.h"
#include "framework/host/png/PngWrite.h"
#include "framework/host/posix/PosixNet.h"
#include "framework/host/qt/QtImageBands.h"
#include "framework/host/workers.h"
#include "tests/support/CodecBuffers.h"

namespace {

using host::CodecStatus;

// Only a stuck test waits this long.
constexpr auto kDeadline = std::chrono::minutes(2);

// Runs the step on a thread of the test's own and waits for it to end; false when it has
// not ended by the deadline (the stuck thread is then left behind).
bool EndsInTime(std::function<void()> step) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    auto shared = std::make_shared<Shared>();
    std::thread runner([shared, step = std::move(step)] {
        step();
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->done = true;
        shared->ended.notify_all();
    });
    std::unique_lock<std::mutex> lock(shared->mutex);
    const bool done = shared->ended.wait_for(lock, kDeadline, [&] { return shared->done; });
    lock.unlock();
    if (done)
        runner.join();
    else
        runner.detach();
    return done;
}

// Starts refused for as long as it lives.
class RefusedStarts {
public:
    RefusedStarts() { host::FailWorkerStarts(1 << 30); }
    ~RefusedStarts() { host::FailWorkerStarts(0); }
    RefusedStarts(const RefusedStarts&) = delete;
    RefusedStarts& operator=(const RefusedStarts&) = delete;
};

TEST(WorkerStart, ARefusedStartIsToldAndRunsNothing) {
    bool ran = false;
    std::thread thread;
    {
        RefusedStarts refused;
        EXPECT_FALSE(host::StartWorker(&thread, [&] { ran = true; }));
    }
    EXPECT_FALSE(thread.joinable());
    ASSERT_TRUE(host::StartWorker(&thread, [&] { ran = true; }));
    thread.join();
    EXPECT_TRUE(ran);
}

// A picture of 1,200 x 1,000 in 32-bit words: past the size the PNG writer splits.
std::vector<uint32_t> BandedPicture() {
    std::vector<uint32_t> pixels(1200 * 1000);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<uint32_t>((i * 2654435761u) >> 8 & 0x00FFFFFFu);
    return pixels;
}

std::vector<uint8_t> WritePicture(const std::vector<uint32_t>& pixels, CodecStatus* status) {
    host::PngPicture picture;
    picture.pixels = reinterpret_cast<const uint8_t*>(pixels.data());
    picture.rowBytes = 1200 * 4;
    picture.width = 1200;
    picture.height = 1000;
    picture.argb = true;
    VectorSink sink;
    *status = host::WritePng(picture, sink);
    return sink.bytes;
}

class Silent final : public host::AudioClient {
public:
    void BufferPlayed(int32_t) override {}
};

// Each place, run with every start refused: true when it did its work or failed with
// its result; *why says what it got otherwise.
struct Place {
    const char* name;
    std::function<bool(std::string* why)> run;
};

const Place kPlaces[] = {
    {"the PNG writer's bands are written by the caller",
     [](std::string* why) {
         const std::vector<uint32_t> pixels = BandedPicture();
         CodecStatus threaded = CodecStatus::kOk;
         const std::vector<uint8_t> expected = WritePicture(pixels, &threaded);
         CodecStatus alone = CodecStatus::kOk;
         std::vector<uint8_t> written;
         {
             RefusedStarts refused;
             written = WritePicture(pixels, &alone);
         }
         *why = "status " + std::to_string(int(alone)) + ", " + std::to_string(written.size()) + " bytes against " +
                std::to_string(expected.size());
         return threaded == CodecStatus::kOk && alone == CodecStatus::kOk && written == expected;
     }},
    {"a name lookup is answered by the caller",
     [](std::string* why) {
         host::PosixNet net;
         std::vector<uint32_t> found;
         int32_t state = 0;
         {
             RefusedStarts refused;
             state = net.TakeLookup(net.StartLookup("localhost"), &found);
         }
         *why = "state " + std::to_string(state) + ", " + std::to_string(found.size()) + " addresses";
         return state == host::kLookupDone && found.size() == 1 && found[0] == 0x7F000001u;
     }},
    {"a sound channel is refused",
     [](std::string* why) {
         const std::unique_ptr<host::Audio> audio = host::MakeNullAudio(0.0);
         Silent client;
         RefusedStarts refused;
         const bool opened = audio->OpenChannel(host::AudioFormat{}, &client) != nullptr;
         *why = opened ? "a channel with no thread to play it" : "";
         return !opened;
     }},
};

TEST(WorkerStart, EachPlaceDoesItsWorkOrFailsWhenNoThreadStarts) {
    for (const Place& place : kPlaces) {
        bool done = false;
        std::string why;
        ASSERT_TRUE(EndsInTime([&] { done = place.run(&why); })) << place.name << ": still waiting";
        EXPECT_TRUE(done) << place.name << ": " << why;
    }
}

// Keeps the toolkit's global pool down to one thread, held busy, until released or the
// deadline passes; what the toolkit hands the pool meanwhile waits.
class BusyPool {
public:
    BusyPool() : pool_(*QThreadPool::globalInstance()), most_(pool_.maxThreadCount()) {
        pool_.setMaxThreadCount(1);
        pool_.start([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            busy_ = true;
            wake_.notify_all();
            timedOut_ = !wake_.wait_for(lock, kDeadline, [this] { return released_; });
        });
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return busy_; });
    }
    ~BusyPool() {
        Release();
        pool_.waitForDone();
        pool_.setMaxThreadCount(most_);
    }
    BusyPool(const BusyPool&) = delete;
    BusyPool& operator=(const BusyPool&) = delete;

    // Lets the pool go; true when it was still held, so whatever ran meanwhile did not
    // wait for it.
    bool Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        wake_.notify_all();
        return !timedOut_;
    }

private:
    QThreadPool& pool_;
    const int most_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool busy_ = false;
    bool released_ = false;
    bool timedOut_ = false;
};

// A picture of straight-alpha words that changes along both axes, of every alpha.
QImage StraightPicture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = uint32_t((x + y) & 0xFF) << 24 | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | 0x40u;
    }
    return image;
}

// A picture of 3-byte pixels, as a window's grab may come.
QImage PackedPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uchar(x);
            row[3 * x + 1] = uchar(y);
            row[3 * x + 2] = uchar(x + y);
        }
    }
    return image;
}

// What the window's surface draws and converts, each on a picture far past the size the
// toolkit splits over its pool, beside what the toolkit makes of it with its pool free.
struct ToolkitCase {
    const char* name;
    std::function<QImage()> banded;
    std::function<QImage()> whole;
};

QImage Backdrop(QImage::Format format) {
    QImage target(1600, 1200, format);
    target.fill(QColor(30, 90, 200));
    return target;
}

const ToolkitCase kToolkitCases[] = {
    {"straight pixels drawn onto the window's backing store",
     [] {
         QImage target = Backdrop(QImage::Format_ARGB32_Premultiplied);
         QPainter painter(&target);
         host::DrawImageInBands(painter, 7, 5, StraightPicture(1500, 1100));
         return target;
     },
     [] {
         QImage target = Backdrop(QImage::Format_ARGB32_Premultiplied);
         QPainter painter(&target);
         painter.drawImage(QPoint(7, 5), StraightPicture(1500, 1100));
         return target;
     }},
    {"straight pixels drawn onto an opaque backing store",
     [] {
         QImage target = Backdrop(QImage::Format_RGB32);
         QPainter painter(&target);
         host::DrawImageInBands(painter, -3, 11, StraightPicture(1500, 1100));
         return target;
     },
     [] {
         QImage target = Backdrop(QImage::Format_RGB32);
         QPainter painter(&target);
         painter.drawImage(QPoint(-3, 11), StraightPicture(1500, 1100));
         return target;
     }},
    {"a pasted picture converted to premultiplied words",
     [] { return host::ConvertImageInBands(StraightPicture(1700, 900), QImage::Format_ARGB32_Premultiplied); },
     [] { return StraightPicture(1700, 900).convertToFormat(QImage::Format_ARGB32_Premultiplied); }},
    {"a window's picture converted to straight words",
     [] { return host::ConvertImageInBands(PackedPicture(1280, 1024), QImage::Format_ARGB32); },
     [] { return PackedPicture(1280, 1024).convertToFormat(QImage::Format_ARGB32); }},
};

TEST(WorkerStart, TheWindowsPicturesAreDoneOnTheCallingThreadWhenTheToolkitsPoolCannotTakeWork) {
    for (const ToolkitCase& c : kToolkitCases) {
        QImage banded;
        bool held = false;
        {
            BusyPool busy;
            banded = c.banded();
            held = busy.Release();
        }
        EXPECT_TRUE(held) << c.name << ": waited for the toolkit's pool";
        EXPECT_TRUE(banded == c.whole()) << c.name << ": differs from the toolkit's own";
    }
}

}  // namespace
