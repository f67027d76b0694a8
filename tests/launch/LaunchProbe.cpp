// A stand-in game for the launch tests: records how it was started, then ends as asked.
// Usage: launch_probe <record file> <exit:N | signal:N> [arguments...]
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

// The exit codes 100, 101 and 102 mark failures of the probe itself, separate from the ends a test
// asks for.
int main(int argc, char** argv)
{
    if (argc < 3)
        return 100;
    // Listed before the record file is opened, which takes a descriptor of its own.
    std::string descriptors;
    if (DIR* fds = opendir("/proc/self/fd"))
    {
        while (const dirent* item = readdir(fds))
        {
            // Skips "." and ".." and the descriptor of this listing itself, so only the
            // descriptors that were inherited are recorded.
            if (item->d_name[0] == '.' || std::atoi(item->d_name) == dirfd(fds))
                continue;
            descriptors += descriptors.empty() ? "" : " ";
            descriptors += item->d_name;
        }
        closedir(fds);
    }
    std::FILE* record = std::fopen(argv[1], "w");
    if (record == nullptr)
        return 101;
    for (int i = 0; i < argc; ++i)
        std::fprintf(record, "arg=%s\n", argv[i]);

    char directory[4096] = {};
    std::fprintf(record, "cwd=%s\n", getcwd(directory, sizeof directory) != nullptr ? directory : "?");
    // Records 1 when this process is the leader of its own session, that is, when its session id
    // equals its process id.
    std::fprintf(record, "session-leader=%d\n", getsid(0) == getpid() ? 1 : 0);

    std::fprintf(record, "fds=%s\n", descriptors.c_str());

    sigset_t blocked;
    // A null new set makes sigprocmask only read the inherited mask.
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    std::string blockedList;
    std::string ignoredList;
    // Walks the standard and the real-time signals, recording those the process inherited as
    // blocked or with their disposition set to ignore.
    for (int signalNumber = 1; signalNumber <= SIGRTMAX; ++signalNumber)
    {
        if (sigismember(&blocked, signalNumber) == 1)
            blockedList += " " + std::to_string(signalNumber);
        struct sigaction action
        {
        };
        if (sigaction(signalNumber, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            ignoredList += " " + std::to_string(signalNumber);
    }
    std::fprintf(record, "blocked=%s\n", blockedList.c_str());
    std::fprintf(record, "ignored=%s\n", ignoredList.c_str());

    char byte = 0;
    // Records the result of a single-byte read: 0 at end of input, -1 on error, 1 when a byte was
    // waiting.
    std::fprintf(record, "stdin-read=%zd\n", read(STDIN_FILENO, &byte, 1));
    std::fclose(record);

    std::printf("probe standard output\n");
    // Flushing here makes the standard output line come out before the unbuffered standard error
    // line.
    std::fflush(stdout);
    std::fprintf(stderr, "probe standard error\n");

    const std::string end = argv[2];
    if (end.rfind("exit:", 0) == 0)
        return std::atoi(end.c_str() + 5);
    if (end.rfind("signal:", 0) == 0)
    {
        const int signalNumber = std::atoi(end.c_str() + 7);
        // The default disposition is restored first so an inherited ignore cannot swallow the
        // signal; pause waits in case delivery does not end the process at once.
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        pause();
    }
    return 102;
}
