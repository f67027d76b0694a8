/*
 * Runs a program to its end for tests and returns how it ended and what it printed.
 * EnvironmentWith and Pointers turn the argument and environment texts into the null-terminated
 * char* arrays posix_spawn needs; RunProcess starts the child with its output on pipes, drains
 * both with poll until each reports end of file, then reaps the child.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace QvlTest
{

std::vector<std::string> EnvironmentWith(const EnvironmentChanges& changes)
{
    std::vector<std::string> result;
    // An entry without '=' counts as a name as a whole. A changed name is dropped whatever its new
    // value and added back below only when it has one, so nullopt removes it and a value replaces
    // it; changed variables come last, in map order.
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (!changes.contains(name))
            result.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (value)
            result.push_back(name + "=" + *value);
    return result;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    // The pointers point into the strings' own buffers, so the vector must not be resized nor the
    // strings changed while the array is in use.
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

SProcessResult RunProcess(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                          const std::string& standardOutput)
{
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the pipe ends out of the child except the copies dup2 makes as
    // descriptors 1 and 2.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (standardOutput.empty())
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = EnvironmentWith(environment);
    std::vector<char*> argumentPointers = Pointers(arguments);
    std::vector<char*> variablePointers = Pointers(variables);
    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, argv.at(0).c_str(), &actions, nullptr, argumentPointers.data(),
                                       variablePointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write ends closed, the only writers are the child's, so each read reaches
    // 0 once the child closes them; with a file as standard output, the out pipe ends as soon as
    // the child has started.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawnError != 0)
    {
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(spawnError));
    }

    SProcessResult result;
    // Polling both pipes keeps a child that fills one while the other is quiet from stalling; open
    // counts the streams not yet at end of file.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0)
    {
        if (poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i)
        {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0)
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
            {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace QvlTest
