#include "export/Verify.h"

#include "core/FileIo.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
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

// Runs a program with an argument vector (no shell) in the folder cwd, its output going to
// `log`. Returns its wait status, or -1 when it could not be started.
int runTool(const std::vector<std::string> &args, const std::string &cwd, const std::string &log) {
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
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
        if (const int st = runTool(args, dir, log); !succeeded(st)) {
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
    return r;
}

BuildCheck buildAndCompare(const std::string &dir, const std::string &name,
                           const std::vector<std::uint8_t> &game, const std::string &ca65,
                           const std::string &ld65) {
    return Toolchain(ca65, ld65)
        .buildAndCompare(dir, cc65Recipe(name, {name}, fileLength(dir + name + ".chr") >= 0), game);
}

} // namespace orvane
