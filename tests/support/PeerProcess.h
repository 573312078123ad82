#pragma once
// Peer programs run as child processes by tests that talk to them (over the loopback
// address, say), and the wait for the first line a peer writes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A program run as a child with its standard output in a file; killed when dropped.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // Starts the program (looked up on PATH) with its arguments; false when it cannot run.
    bool Start(const std::vector<std::string>& args, const std::string& outputFile);
    // Whether it has ended; its exit status then in *status.
    bool Ended(int32_t* status);
    // Waits, calling `poll` about every millisecond meanwhile, until it ends; its exit
    // status, -1 on timeout.
    int32_t Wait(const std::function<void()>& poll, int32_t limitMs = 30000);

private:
    int pid_ = -1;
    int32_t status_ = -1;
};

// Reads the first line of a file, waiting until a line is there (a peer's port).
std::string WaitForLine(const std::string& path, int32_t limitMs = 30000);

// The interpreter that "python3" on PATH runs, found once by asking it; "python3" when it
// cannot be asked. Peers started through it skip whatever stands in front of it on PATH
// (a version manager's shim costs a shell and several programs at every start).
const std::string& Python3();
