#pragma once
// Times our operation beside its yardsticks (a peer library, a memcpy of the same
// bytes) in the same iterations, so each ratio compares runs under the same machine
// load. Ours' time is the iteration's manual time; after the loop Report sets each
// yardstick's counter to ours' total time over its own.
//
//   Beside beside(state);
//   for (auto _ : state) {
//       beside.Ours([&] { ... });
//       beside.Yardstick("vs_libvips", [&] { ... });
//       beside.Memcpy("vs_memcpy", bytes);
//   }
//   beside.Report();

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

class Beside {
public:
    explicit Beside(benchmark::State& state) : state_(state) {}

    // Runs and times ours; answers what `run` answers.
    template <class Run>
    decltype(auto) Ours(Run&& run) {
        const auto start = Clock::now();
        struct Stop {
            Beside& beside;
            Clock::time_point start;
            ~Stop() {
                const double seconds = Seconds(start);
                beside.state_.SetIterationTime(seconds);
                beside.ours_ += seconds;
            }
        } stop{*this, start};
        return std::forward<Run>(run)();
    }

    // Runs and times a yardstick, whose ratio goes to `counter`.
    template <class Run>
    decltype(auto) Yardstick(const char* counter, Run&& run) {
        struct Stop {
            double& total;
            Clock::time_point start;
            ~Stop() { total += Seconds(start); }
        } stop{TotalOf(counter), Clock::now()};
        return std::forward<Run>(run)();
    }

    // A memcpy of `bytes` between two buffers of its own as a yardstick.
    void Memcpy(const char* counter, size_t bytes) {
        if (from_.size() < bytes) {
            from_.assign(bytes, 1);
            to_.resize(bytes);
        }
        Yardstick(counter, [&] {
            std::memcpy(to_.data(), from_.data(), bytes);
            benchmark::DoNotOptimize(to_.data());
        });
    }

    // Ours' total time so far, in seconds.
    double OursSeconds() const { return ours_; }
    // A yardstick's total time so far, in seconds.
    double SecondsOf(const char* counter) { return TotalOf(counter); }

    // Each yardstick's counter: ours' time over its time.
    void Report() {
        for (const auto& [counter, seconds] : yardsticks_) state_.counters[counter] = ours_ / seconds;
    }

private:
    using Clock = std::chrono::steady_clock;

    static double Seconds(Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    double& TotalOf(const char* counter) {
        for (auto& [name, seconds] : yardsticks_)
            if (name == counter) return seconds;
        return yardsticks_.emplace_back(counter, 0.0).second;
    }

    benchmark::State& state_;
    double ours_ = 0;
    std::vector<std::pair<std::string, double>> yardsticks_;
    std::vector<unsigned char> from_;
    std::vector<unsigned char> to_;
};

// Runs a peer program (the path first, then its arguments) and waits for it: true when
// it exits with 0. For yardsticks that are programs of their own.
inline bool RunPeerProgram(const std::vector<std::string>& args) {
    extern char** environ;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
