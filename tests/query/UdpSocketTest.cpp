#include "query/UdpSocket.h"

#include "core/LogTestSupport.h"
#include "query/NetLog.h"
#include "support/NetworkTest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using Qvl::Net::CUdpSocket;

namespace
{

#if defined(__x86_64__)
constexpr std::uint32_t AuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t AuditArch = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture value for this target"
#endif

// From here on, for good, setsockopt(SOL_SOCKET, SO_RCVBUF) reports success and changes nothing: what Linux
// does when the size asked for is above its limit (net.core.rmem_max cannot be lowered inside a private
// namespace, and lowering it outside would change the machine).
bool IgnoreReceiveBufferRequests(std::string& error)
{
    constexpr auto Argument = [](std::size_t index)
    { return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + index * sizeof(std::uint64_t)); };
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_setsockopt, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, Argument(1)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SOL_SOCKET, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, Argument(2)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SO_RCVBUF, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0), // "errno 0": the call returns 0 unrun
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
    {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

// What a fresh socket holds after asking for the engine's size.
int ReceiveBufferGranted()
{
    const int descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int requested = CUdpSocket::ReceiveBufferBytes;
    setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &requested, sizeof(requested));
    int obtained = 0;
    socklen_t length = sizeof(obtained);
    getsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &obtained, &length);
    close(descriptor);
    return obtained;
}

std::vector<std::string> LinesOfOpen()
{
    QvlTest::CLoggerSession logger({}, {}, Prx::Logging::ELogOutput::Sinks);
    QvlTest::CCapturedLog log(Qvl::Net::LogNet);
    CUdpSocket socket;
    EXPECT_TRUE(socket.Open()) << "a small buffer is no reason to fail";
    return log.Take();
}

std::vector<std::string> WarningFor(int granted)
{
    if (granted >= CUdpSocket::ReceiveBufferBytes)
        return {};
    return {
        "WARNING Cannot enlarge the receive buffer, replies may be dropped under load: the system granted "
        "only " +
        std::to_string(granted) + " bytes"};
}

} // namespace

// Its own process (the filter cannot be taken back), which the private namespace's run gives it.
QVL_NETWORK_TEST(UdpSocket, ReceiveBufferCutDownSilentlyIsReportedWithTheSizeGranted)
{
    // As this system grants it: a warning only where its limit is below the size asked for.
    EXPECT_EQ(LinesOfOpen(), WarningFor(ReceiveBufferGranted()));

    std::string error;
    ASSERT_TRUE(IgnoreReceiveBufferRequests(error)) << error;
    const int granted = ReceiveBufferGranted();
    ASSERT_LT(granted, CUdpSocket::ReceiveBufferBytes) << "the default size is below 1 MiB";
    EXPECT_EQ(LinesOfOpen(), WarningFor(granted));
}
