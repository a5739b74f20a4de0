#include "export/Verify.h"

#include "core/FileIo.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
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

// SIGINT and SIGTERM held while a verification's scratch folder exists: one that arrives
// stops the running tool, and is delivered as it would have been once the folder is gone.
class HeldSignals {
  public:
    HeldSignals() {
        sigemptyset(&held_);
        sigaddset(&held_, SIGINT);
        sigaddset(&held_, SIGTERM);
        sigaddset(&held_, SIGCHLD); // wakes the wait when a tool ends
        ::pthread_sigmask(SIG_BLOCK, &held_, &old_);
    }
    ~HeldSignals() { release(); }
    HeldSignals(const HeldSignals &) = delete;
    HeldSignals &operator=(const HeldSignals &) = delete;

    /// The mask a tool starts with: the one before the signals were held.
    const sigset_t &toolMask() const { return old_; }
    bool stopped() const { return caught_ != 0; }

    /// Waits for the tool; its wait status, or -1 when a held signal stopped it.
    int wait(pid_t pid) {
        for (;;) {
            int status = 0;
            const pid_t w = ::waitpid(pid, &status, WNOHANG);
            if (w == pid) return status;
            if (w < 0 && errno != EINTR) return -1;
            // The timeout only guards against a lost SIGCHLD.
            const timespec tick{1, 0};
            const int sig = ::sigtimedwait(&held_, nullptr, &tick);
            if (sig == SIGINT || sig == SIGTERM) {
                caught_ = sig;
                ::kill(pid, SIGTERM);
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                return -1;
            }
        }
    }

    /// Puts the signal mask back and delivers a signal that stopped the build.
    void release() {
        if (released_) return;
        released_ = true;
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        if (caught_ != 0) ::raise(caught_);
    }

  private:
    sigset_t held_{}, old_{};
    int caught_ = 0;
    bool released_ = false;
};

// Runs a program with an argument vector (no shell) in the folder cwd, its output going to
// `log`. Returns its wait status, or -1 when it could not be started or was stopped.
int runTool(const std::vector<std::string> &args, const std::string &cwd, const std::string &log,
            HeldSignals &held) {
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigmask(&attr, &held.toolMask());
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    return held.wait(pid);
}

bool succeeded(int status) {
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Why a tool failed: its first error line, shown as one line of text, or how it ended when
// it printed nothing.
std::string failure(const std::string &tool, int status, const std::string &log) {
    std::vector<std::uint8_t> bytes;
    readFile(log, bytes);
    std::string s(bytes.begin(), bytes.end());
    // ca65 warns about "jmp (abs)" across a page; the first error is what matters.
    std::size_t at = s.find("Error");
    if (at == std::string::npos) at = 0;
    const std::size_t start = s.rfind('\n', at);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    std::string line = s.substr(from, s.find('\n', from) - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (char &c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    if (line.empty()) {
        if (status == -1)
            line = "cannot be started";
        else if (WIFSIGNALED(status))
            line = "stopped by signal " + std::to_string(WTERMSIG(status));
        else
            line = "exit status " + std::to_string(WEXITSTATUS(status));
    }
    return tool + ": " + line;
}

} // namespace

Toolchain Toolchain::cc65() {
    return Toolchain(findTool("ca65"), findTool("ld65"));
}

std::string Toolchain::missing() const {
    if (assembler_.empty() && linker_.empty()) return "ca65 and ld65";
    if (assembler_.empty()) return "ca65";
    if (linker_.empty()) return "ld65";
    return {};
}

BuildCheck Toolchain::buildAndCompare(const std::string &dir, const BuildRecipe &recipe,
                                      const std::vector<std::uint8_t> &game) const {
    BuildCheck r;
    r.bytes = static_cast<long long>(game.size());
    HeldSignals held;
    std::string scratch = dir + ".verify-XXXXXX";
    if (!::mkdtemp(scratch.data())) {
        r.message = "cannot create a scratch folder";
        return r;
    }
    std::error_code ec;
    // The tools run in dir: what they make is named from the root.
    scratch = std::filesystem::absolute(scratch, ec).string() + "/";
    // One log per tool, so ca65's warnings are not taken for ld65's error.
    const std::string caLog = scratch + "ca65.txt", ldLog = scratch + "ld65.txt";
    for (const BuildStep &step : recipe.steps) {
        const bool assembler = step.tool == BuildStep::Tool::Assembler;
        std::vector<std::string> args{assembler ? assembler_ : linker_};
        for (const BuildArg &a : step.args)
            args.push_back(a.kind == BuildArg::Kind::Built    ? scratch + a.text
                           : a.kind == BuildArg::Kind::Source ? folderArgument(a.text)
                                                              : a.text);
        const std::string &log = assembler ? caLog : ldLog;
        const int st = runTool(args, dir, log, held);
        if (held.stopped()) {
            r.message = "stopped";
            break;
        }
        if (!succeeded(st)) {
            r.message = failure(assembler ? "ca65" : "ld65", st, log);
            break;
        }
    }
    if (r.message.empty()) {
        std::vector<std::uint8_t> built;
        readFile(scratch + recipe.target, built);
        std::size_t i = 0;
        while (i < built.size() && i < game.size() && built[i] == game[i])
            ++i;
        r.outcome = i == built.size() && i == game.size() ? BuildCheck::Outcome::Identical
                                                          : BuildCheck::Outcome::Differs;
        r.firstDifference = static_cast<long long>(i);
    }
    // Whatever the tools left there goes with the folder.
    std::filesystem::remove_all(scratch, ec);
    held.release();
    return r;
}

BuildCheck buildAndCompare(const std::string &dir, const std::string &name,
                           const std::vector<std::uint8_t> &game, const std::string &ca65,
                           const std::string &ld65) {
    return Toolchain(ca65, ld65)
        .buildAndCompare(dir, cc65Recipe(name, {name}, fileLength(dir + name + ".chr") >= 0), game);
}

} // namespace orvane
