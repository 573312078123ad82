/*
 * Runs a function in a forked child whose file writes the kernel has been told to refuse, and
 * brings its text back to the parent through a pipe. The refusal is a lowered file size limit or a
 * seccomp filter, set in the child before the function starts, so the test process keeps its own
 * rights. The remaining functions build the message expected for a failed save from a string
 * table, and copy the needed texts into a test's table.
 */
#include "tests/support/RefusedWrites.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <utility>
#include <vector>

#include "framework/core/stream/zCFile.h"
#include "framework/core/text/zCStringTable.h"
#include "tests/support/StreamBytes.h"

const RefusedWrite kRefusedWrites[3] = {
    {"past the file size limit", WriteRefusal::kTooLarge, 0xB2D06320},
    {"on a full disk", WriteRefusal::kDiskFull, 0xB2D06146},
    {"in a folder that refuses new files", WriteRefusal::kRefused, 0xB2D06145},
};

namespace {

#if defined(__x86_64__)
// System call numbers differ between architectures, so the filter compares this value before it
// looks at a number.
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
#error "no system call filter for this architecture"
#endif

constexpr uint32_t kAllow = SECCOMP_RET_ALLOW;
// Arguments are 64 bits wide but the filter loads 32 at a time; on these little-endian machines
// the low half is at the argument's own offset.
constexpr uint32_t kLowWordOfFirst = offsetof(seccomp_data, args[0]);
constexpr uint32_t kLowWordOfThird = offsetof(seccomp_data, args[2]);

sock_filter Load(uint32_t at) { return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, at); }
sock_filter Return(uint32_t value) { return BPF_STMT(BPF_RET | BPF_K, value); }
// Compares the word loaded with `value`: on to the next instruction but `yes` when it
// holds, but `no` when not.
sock_filter Jump(uint16_t test, uint32_t value, uint8_t yes, uint8_t no) {
    // Both distances count from the next instruction: 0 goes on, 1 skips one.
    return BPF_JUMP(BPF_JMP | test | BPF_K, value, yes, no);
}

// The filter: writes to the descriptor `file` fail with ENOSPC; or files opened to be
// made fail with EACCES. Every other call goes through: the sanitizers write to pipes of
// their own.
std::vector<sock_filter> Filter(WriteRefusal refusal, int file) {
    // On the expected architecture the jump skips the Return and loads the call's number; a call
    // made under another architecture is let through.
    std::vector<sock_filter> code = {
        Load(offsetof(seccomp_data, arch)),
        Jump(BPF_JEQ, kArch, 1, 0),
        Return(kAllow),
        Load(offsetof(seccomp_data, nr)),
    };
    if (refusal == WriteRefusal::kDiskFull) {
        // A call other than write skips 3 instructions and lands on the closing allow. A write to
        // another descriptor skips 1 and lands there too. What remains gets ENOSPC without the
        // call being carried out.
        code.insert(code.end(), {
                                    Jump(BPF_JEQ, __NR_write, 0, 3),
                                    Load(kLowWordOfFirst),
                                    Jump(BPF_JEQ, static_cast<uint32_t>(file), 0, 1),
                                    Return(SECCOMP_RET_ERRNO | ENOSPC),
                                });
    } else {
        // The third argument of openat holds the flags, and BPF_JSET holds when the O_CREAT bit is
        // among them. Opening without that bit still works, while opening with it fails even if
        // the file exists.
        code.insert(code.end(), {
                                    Jump(BPF_JEQ, __NR_openat, 0, 3),
                                    Load(kLowWordOfThird),
                                    Jump(BPF_JSET, O_CREAT, 0, 1),
                                    Return(SECCOMP_RET_ERRNO | EACCES),
                                });
    }
    // Both branches jump here to let a call through, so this must stay directly after them; adding
    // an instruction to a branch means recounting its skips.
    code.push_back(Return(kAllow));
    return code;
}

bool Refuse(WriteRefusal refusal) {
    if (refusal == WriteRefusal::kTooLarge) {
        // The limit's signal ignored, as the program ignores it: the write fails instead.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        rlimit limit{};
        // The limit is read first so that only the soft value changes. With 8 bytes allowed, a
        // first write of 20 stores 8 and the next one fails with EFBIG; without the ignored signal
        // the child would be killed instead.
        return sigaction(SIGXFSZ, &ignore, nullptr) == 0 && getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
               (limit.rlim_cur = 8, setrlimit(RLIMIT_FSIZE, &limit) == 0);
    }
    // The descriptor the door's first file will have: the lowest one free, as the
    // system gives it.
    const int next = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Closing the probe frees its number for the door's next open. The filter knows the number and
    // not the file, so the door must open the file under test before any other descriptor.
    if (next < 0 || close(next) != 0) return false;
    std::vector<sock_filter> code = Filter(refusal, next);
    const sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    // The kernel demands no-new-privileges before a process without special rights may install a
    // filter. An installed filter cannot be removed, which is why this belongs in a child.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

}  // namespace

std::string RunInChild(const std::function<std::string()>& body) {
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no child";
    if (child == 0) {
        close(report[0]);
        const std::string told = body();
        // A write to a pipe may take only part of the text, so the loop goes on from where the
        // last one stopped.
        for (size_t at = 0; at < told.size();) {
            const ssize_t wrote = write(report[1], told.data() + at, told.size() - at);
            if (wrote <= 0) break;
            at += static_cast<size_t>(wrote);
        }
        // Leaves without exit handlers or flushing stdio, so output the parent had buffered before
        // the fork is not printed twice.
        _exit(0);
    }
    // While the parent holds a write end, its read would never see the end of the pipe.
    close(report[1]);
    std::string told;
    char bytes[512];
    // Reads to the end before waiting: a child with more text than the pipe holds would block in
    // write while the parent blocked in waitpid.
    for (ssize_t got; (got = read(report[0], bytes, sizeof bytes)) > 0;) told.append(bytes, static_cast<size_t>(got));
    close(report[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child) return told + " (the child was lost)";
    if (WIFSIGNALED(status)) return told + " (ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    return told;
}

std::string RunRefusingWrites(WriteRefusal refusal, const std::function<std::string()>& door) {
    // The refusal is set inside the child, before the door runs; if that fails, the door is not
    // run and the text says so.
    return RunInChild([&] { return Refuse(refusal) ? door() : std::string("the refusal could not be set"); });
}

std::string NotSavedText(const zCStringTable& table, const std::string& name, uint32_t reasonId) {
    std::string text = table.GetStringField(0xB2D06141, 0).ToUTF8();
    const std::string reason = table.GetStringField(reasonId, 0).ToUTF8();
    // The reason first, as the program puts it in.
    for (const auto& [mark, by] : {std::pair<std::string, std::string>{"^2", reason}, {"^1", name}}) {
        // Replaces only the first occurrence, and leaves the text alone when the mark is absent.
        // With the name put in last, a file name containing "^2" is kept as it is.
        const size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, 2, by);
    }
    return text;
}

bool AddNotSavedTexts(zCStringTable& table, const std::string& shipped) {
    zCFile file;
    if (file.Open(TextPath(shipped), zCFile::kReadOnly) != kSuccess) return false;
    const std::unique_ptr<zCStringTable> words(zCStringTable::Create(&file, 1));
    if (!words) return false;
    // Stops at the first text that cannot be added; those added before it stay in the table.
    for (const uint32_t id : {0xB2D06141u, 110012u, kRefusedWrites[0].reasonId, kRefusedWrites[1].reasonId,
                              kRefusedWrites[2].reasonId})
        if (table.AddString(id, words->GetString(id), zCString(u"key")) != kSuccess) return false;
    return true;
}
