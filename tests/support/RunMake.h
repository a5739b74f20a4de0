// make run in a folder without a shell, its output going to a file.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace orvane::test {

/// Runs `make -s -C dir` with these arguments (none: the default target, as a user would); its
/// standard output and error go to `log` ("/dev/null" drops them). The exit status of make, or
/// -1 when it could not be run or did not exit.
inline int runMakeTo(const std::string &dir, std::vector<std::string> args,
                     const std::string &log) {
    args.insert(args.begin(), {"make", "-s", "-C", dir});
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "make", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    if (rc != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace orvane::test
