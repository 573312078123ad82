#include "framework/host/alert.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/host/fake/FakeAlert.h"
#include "framework/host/memory.h"

namespace {

TEST(Alert, FakeCapturesWhileInstalled) {
    {
        host::FakeAlert fake;
        host::GetAlert().Show(host::AlertKind::kWarning, "Error.", "text");
        ASSERT_EQ(fake.shown.size(), 1u);
        EXPECT_EQ(fake.shown[0].title, "Error.");
        EXPECT_EQ(fake.shown[0].text, "text");
    }
    testing::internal::CaptureStderr();
    host::GetAlert().Show(host::AlertKind::kWarning, "Error.", "to stderr");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("to stderr"), std::string::npos);
}

TEST(Alert, FakesPutBackTheAlertTheyReplaced) {
    host::Alert* standard = &host::GetAlert();
    {
        host::FakeAlert outer;
        {
            host::FakeAlert inner;
            host::GetAlert().Show(host::AlertKind::kWarning, "inner", "");
            EXPECT_EQ(inner.shown.size(), 1u);
        }
        EXPECT_EQ(&host::GetAlert(), &outer);
        host::GetAlert().Show(host::AlertKind::kWarning, "outer", "");
        EXPECT_EQ(outer.shown.size(), 1u);
    }
    EXPECT_EQ(&host::GetAlert(), standard);
}

// Whether `bytes` of address space can be mapped now; the mapping is let go of again.
bool Mappable(size_t bytes) {
    void* block = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) return false;
    munmap(block, bytes);
    return true;
}

// The address space this process maps now, from /proc without allocating.
rlim_t MappedBytes() {
    char status[8192];
    const int fd = open("/proc/self/status", O_RDONLY);
    const ssize_t count = fd >= 0 ? read(fd, status, sizeof status - 1) : -1;
    if (fd >= 0) close(fd);
    if (count <= 0) return 0;
    status[count] = '\0';
    const char* line = strstr(status, "VmSize:");
    return line ? rlim_t(std::strtoull(line + 7, nullptr, 10)) * 1024 : 0;
}

// An alert that needs room of its own to show itself, as the toolkit's box and window do.
class AlertNeedingRoom final : public host::Alert {
public:
    static constexpr size_t kRoom = size_t{8} << 20;
    bool hadRoom = false;

protected:
    void ShowAlert(host::AlertKind, const std::string&, const std::string&) override { hadRoom = Mappable(kRoom); }
};

// With the address space spent, an alert still has the room the reserve kept aside, and
// the reserve takes it back once the alert is gone.
TEST(Alert, ShowsInTheRoomTheReserveKeptWhenTheAddressSpaceIsSpent) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AlertNeedingRoom alert;
        const std::string title = "There is not enough memory.";
        const std::string text = "";
        if (!host::KeepMemoryReserve()) _exit(2);
        const rlim_t spent = MappedBytes() + (rlim_t{1} << 20);
        const rlimit limit{spent, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0 || Mappable(AlertNeedingRoom::kRoom)) _exit(3);
        alert.Show(host::AlertKind::kWarning, title, text);
        if (!alert.hadRoom) _exit(4);
        _exit(Mappable(AlertNeedingRoom::kRoom) ? 5 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 2: no reserve at all; 3: the limit left room; 4: the alert found none; 5: the
    // reserve was not taken back.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
