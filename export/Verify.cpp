#include "export/Verify.h"

#include "core/FileIo.h"

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace orvane {

std::string findTool(const std::string &name) {
    const char *path = std::getenv("PATH");
    if (!path) return {};
    std::string all = path;
    std::size_t pos = 0;
    while (pos <= all.size()) {
        std::size_t end = all.find(':', pos);
        if (end == std::string::npos) end = all.size();
        std::string dir = all.substr(pos, end - pos);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        pos = end + 1;
    }
    return {};
}

namespace {

// Runs a program with an argument vector (no shell), its output going to `log`.
// Returns its exit status, or -1 when it could not be started.
int runTool(const std::vector<std::string> &args, const std::string &log) {
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string firstLine(const std::string &path) {
    std::vector<std::uint8_t> bytes;
    readFile(path, bytes);
    std::string s(bytes.begin(), bytes.end());
    // ca65 warns about "jmp (abs)" across a page; the first error is what matters.
    std::size_t at = s.find("Error");
    if (at == std::string::npos) at = 0;
    const std::size_t start = s.rfind('\n', at);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return s.substr(from, s.find('\n', from) - from);
}

} // namespace

BuildCheck buildAndCompare(const std::string &dir, const std::string &name,
                           const std::vector<std::uint8_t> &game, const std::string &ca65,
                           const std::string &ld65) {
    return buildAndCompare(dir, name, {name}, game, ca65, ld65);
}

BuildCheck buildAndCompare(const std::string &dir, const std::string &name,
                           const std::vector<std::string> &modules,
                           const std::vector<std::uint8_t> &game, const std::string &ca65,
                           const std::string &ld65) {
    BuildCheck r;
    r.bytes = static_cast<long long>(game.size());
    std::string scratch = dir + ".verify-XXXXXX";
    if (!::mkdtemp(scratch.data())) {
        r.message = "cannot create a scratch folder";
        return r;
    }
    scratch += "/";
    const std::string nes = scratch + name + ".nes";
    const std::string log = scratch + "log.txt";
    std::vector<std::string> made{nes, log};
    std::vector<std::string> link{ld65, "-C", dir + name + ".cfg", "-o", nes};
    for (const std::string &m : modules) {
        const std::string obj = scratch + m + ".o";
        made.push_back(obj);
        link.push_back(obj);
        if (runTool({ca65, "--bin-include-dir", dir, "-o", obj, dir + m + ".s"}, log) != 0) {
            r.message = "ca65: " + firstLine(log);
            break;
        }
    }
    if (r.message.empty() && runTool(link, log) != 0) r.message = "ld65: " + firstLine(log);
    if (r.message.empty()) {
        std::vector<std::uint8_t> built;
        readFile(nes, built);
        std::size_t i = 0;
        while (i < built.size() && i < game.size() && built[i] == game[i])
            ++i;
        r.outcome = i == built.size() && i == game.size() ? BuildCheck::Outcome::Identical
                                                          : BuildCheck::Outcome::Differs;
        r.firstDifference = static_cast<long long>(i);
    }
    for (const std::string &f : made)
        removeFile(f);
    ::rmdir(scratch.c_str());
    return r;
}

} // namespace orvane
