#pragma once
// A FIFO made at a path, watched while it lives: should this process wait to read from
// it (an open that blocks until a writer comes), the watch releases the wait every few
// seconds by opening it for writing, and counts that it had to. A FIFO never waited on
// is never opened by the watch while the test runs briefly.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class FifoWatch {
public:
    explicit FifoWatch(std::string path) : path_(std::move(path)) {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        if (made_) thread_ = std::thread([this] { Watch(); });
    }
    ~FifoWatch() { (void)Releases(); }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    bool Made() const { return made_; }
    // Ends the watch: how many times a reader of this process waited on the FIFO.
    int Releases() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        return releases_;
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::seconds(5), [this] { return stop_; })) {
            // Opening for writing succeeds without waiting only while a reader waits.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            ++releases_;
            ::close(fd);
        }
    }

    std::string path_;
    bool made_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    int releases_ = 0;
    std::thread thread_;
};
