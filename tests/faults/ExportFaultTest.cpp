// The export under hostile conditions: a source folder that cannot be made or written, a
// folder that vanishes while the export runs, a full disk, and ca65/ld65 missing or
// misbehaving. Each run must end with exit status 1 and one clear status line, leave no
// temporary or partial file in the source folder, and leave the game's folder as it was.
#include "core/FileIo.h"
#include "export/Export.h"
#include "export/FolderManifest.h"
#include "export/Verify.h"
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/Snapshot.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unwritable.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;

namespace {

namespace fs = std::filesystem;

// One PRG page and sixteen CHR pages: 16 + 16384 + 131072 = 147472 bytes, and a CHR file
// larger than the source, so a file-size limit can fall between the two.
RomBuilder sampleGame() {
    std::vector<std::uint8_t> chr(8192);
    for (std::size_t i = 0; i < chr.size(); ++i)
        chr[i] = static_cast<std::uint8_t>(i * 13 + 5);
    RomBuilder b(1, 16);
    for (int page = 0; page < 16; ++page)
        b.chr(page, 0, chr);
    return b.at(0xC000, {0xA9, 0x80, 0x8D, 0x00, 0x20, 0x4C, 0x05, 0xC0})
        .vectors(0xC000, 0xC000, 0xC000);
}
constexpr long long kChrBytes = 131072;

void writeText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> linesOf(const std::string &printed) {
    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

bool isFailure(const std::string &line) {
    return line.rfind("Attempt failed: ", 0) == 0 || line.rfind("Verification failed: ", 0) == 0;
}

// The run ended on `line` and posted no other failure before it.
void expectOneClearLine(const std::string &printed, const std::string &line) {
    const std::vector<std::string> lines = linesOf(printed);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), line) << printed;
    int failures = 0;
    for (const std::string &l : lines)
        failures += isFailure(l);
    EXPECT_EQ(failures, 1) << printed;
}

// games/g.nes beside a file of the user's, and an output folder out/ elsewhere.
struct Scene {
    TempDir tmp;
    std::string games = tmp.path("games/");
    std::string out = tmp.path("out/");
    std::string game;
    std::string src = out + "src/"; // the usual source folder

    Scene() {
        fs::create_directory(games);
        fs::create_directory(out);
        game = sampleGame().write(games + "g.nes");
        writeText(games + "notes.txt", "the user's own notes");
    }
    std::map<std::string, std::string> gamesFolder() const { return snapshot(games); }
};

// The line with "SRC" replaced by the source folder, named without its final "/".
std::string withFolder(std::string line, const std::string &src) {
    const std::size_t at = line.find("SRC");
    if (at != std::string::npos) line.replace(at, 3, src.substr(0, src.size() - 1));
    return line;
}

const std::set<std::string> kSourceFiles = {"g.s", "g.cfg", "g.chr", "Makefile",
                                            ".nes-orvane-export"};

} // namespace

TEST(ExportFaults, FolderThatCannotBeWrittenGetsNothing) {
    // Each refusal names the folder or file that could not be made: "SRC" stands for the
    // source folder's path.
    struct Row {
        const char *why;
        void (*setUp)(Scene &);
        std::string line;
        bool needsPermissions = false; // the row makes something unwritable
    } rows[] = {
        {"a file where the source folder should be",
         [](Scene &s) { writeText(s.out + "src", "a file, not a folder"); },
         "Attempt failed: Cannot create the source folder SRC."},
        {"a folder named like one of the files, in an earlier export",
         [](Scene &s) {
             fs::create_directories(s.src + "g.chr");
             writeText(s.src + "g.chr/keep", "kept");
             writeText(s.src + FolderManifest::kFileName,
                       fingerprint("") + " g.chr\n" + fingerprint("") + " g.s\n");
             writeText(s.src + "g.s", "");
         },
         "Attempt failed: Will not replace SRC/g.chr: an earlier export did not write it."},
        {"a source folder nobody may write to", [](Scene &s) { fs::create_directory(s.src); },
         "Attempt failed: Cannot write SRC/g.s.", true},
        {"a missing source folder in a folder nobody may write to", [](Scene &) {},
         "Attempt failed: Cannot create the source folder SRC.", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        Scene s;
        r.setUp(s);
        std::optional<Unwritable> guard;
        if (r.needsPermissions) {
            guard.emplace(dirExists(s.src) ? s.src : s.out);
            if (guard->writable()) continue; // nothing here can make a folder unwritable
        }
        const auto before = snapshot(s.tmp.dir());
        const CliRun run = runCli({"export", s.game, "--out-dir", s.src});
        EXPECT_EQ(run.rc, 1);
        expectOneClearLine(run.out, withFolder(r.line, s.src));
        EXPECT_EQ(differences(before, snapshot(s.tmp.dir())), "");
    }
}

// The folder is removed once the checks passed, as an unmounted drive or another program
// would: the export must not make it again somewhere the user no longer has it.
TEST(ExportFaults, FolderVanishesMidExport) {
    struct Row {
        const char *why;
        bool srcExists;      // the source folder is there before the export
        bool viaMenu;        // GoClickExportSource instead of GoClickExport
        std::string removed; // relative to the scene: "src" or "out"
        std::string line;
    } rows[] = {
        {"the chosen source folder", true, false, "src", "Attempt failed: Cannot write SRC/g.s."},
        {"the folder the new source folder goes into", false, false, "out",
         "Attempt failed: Cannot create the source folder SRC."},
        {"the output folder of the menu's export", false, true, "out",
         "Attempt failed: Cannot create the source folder SRC."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        Scene s;
        if (r.srcExists) fs::create_directory(s.src);
        const std::string gone = r.removed == "src" ? s.src : s.out;
        const auto gamesBefore = s.gamesFolder();
        Workspace ws;
        ws.pathStyle = PathStyle::Posix;
        ws.txtInPathAndFln = s.game;
        ws.txtOutPath = ws.options.outPathText = s.out;
        ws.options.asmFileName = "g";
        ws.status.setListener([&](const StatusLog &log, bool appended) {
            if (!appended && log.line(0) == "Writing source files") fs::remove_all(gone);
        });
        auto eng = std::make_unique<Engine>();
        int rc = 0;
        if (r.viaMenu) {
            rc = GoClickExportSource(ws, *eng);
        } else {
            ExportRequest req;
            req.outDir = s.src;
            req.name = "g";
            rc = GoClickExport(ws, *eng, req);
        }
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(ws.status.line(0), withFolder(r.line, r.viaMenu ? s.out + "g_src/" : s.src));
        EXPECT_FALSE(fs::exists(gone));
        EXPECT_EQ(differences(gamesBefore, s.gamesFolder()), "");
    }
}

namespace {

struct LimitedRun {
    int rc = -1;
    std::string out;
};

// Runs the command line in a child process whose files may not grow beyond `limit` bytes,
// as on a full disk: writes past it fail with EFBIG instead of killing the process.
LimitedRun runCliWithFileLimit(std::vector<std::string> args, rlim_t limit,
                               const std::string &errFile) {
    args.insert(args.begin(), "nes-orvane-cli");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) return {};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDOUT_FILENO);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        const int rc = cli::run(static_cast<int>(args.size()), argv.data());
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(rc);
    }
    ::close(fds[1]);
    LimitedRun r;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        r.out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

} // namespace

TEST(ExportFaults, FullDisk) {
    Scene s;
    // The source's size depends on the analysis; the limits are placed around it.
    ASSERT_EQ(runCli({"export", s.game, "--out-dir", s.tmp.path("ref")}).rc, 0);
    const long long sourceBytes = fileLength(s.tmp.path("ref/g.s"));
    ASSERT_GT(sourceBytes, 2048);
    ASSERT_LT(sourceBytes, kChrBytes);
    ASSERT_EQ(fileLength(s.tmp.path("ref/g.chr")), kChrBytes);

    struct Row {
        const char *why;
        long long limit;
        std::string line; // "" = a verification failure whose wording is the tools'
    } rows[] = {
        {"no file fits", sourceBytes / 2, "Attempt failed: Cannot write SRC/g.s."},
        {"the source fits, the CHR does not", sourceBytes,
         "Attempt failed: Cannot write SRC/g.chr."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        const auto before = snapshot(s.tmp.dir());
        const LimitedRun run =
            runCliWithFileLimit({"export", s.game, "--out-dir", s.src},
                                static_cast<rlim_t>(r.limit), s.tmp.path("stderr.txt"));
        fs::remove(s.tmp.path("stderr.txt"));
        EXPECT_EQ(run.rc, 1);
        expectOneClearLine(run.out, withFolder(r.line, s.src));
        EXPECT_EQ(differences(before, snapshot(s.tmp.dir())), "");
    }

    if (findTool("ca65").empty() || findTool("ld65").empty()) return;
    // The whole folder is written; ca65 and ld65 then run out of room for the rebuilt game.
    SCOPED_TRACE("the rebuilt game does not fit");
    const auto gamesBefore = s.gamesFolder();
    const LimitedRun run = runCliWithFileLimit({"export", s.game, "--out-dir", s.src, "--verify"},
                                               kChrBytes + 4096, s.tmp.path("stderr.txt"));
    EXPECT_EQ(run.rc, 1);
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("Verification failed: ", 0), 0u) << run.out;
    expectOneClearLine(run.out, lines.back());
    EXPECT_EQ(filesIn(s.src), kSourceFiles);
    EXPECT_EQ(differences(gamesBefore, s.gamesFolder()), "");
}

namespace {

// Sets PATH for one scope, as a machine with other tools would have it.
struct PathOverride {
    std::string saved;
    explicit PathOverride(const std::string &p) : saved(std::getenv("PATH")) {
        ::setenv("PATH", p.c_str(), 1);
    }
    ~PathOverride() { ::setenv("PATH", saved.c_str(), 1); }
};

// The lines a fake tool starts with: its -o argument in $out.
const char kScriptHead[] = "#!/bin/sh\nout=\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && "
                           "out=$2; shift; done\n";

// A body that brings its own "#!" line is written as it is.
void writeTool(const std::string &path, const std::string &body) {
    writeText(path, (body.rfind("#!", 0) == 0 ? "" : kScriptHead) + body);
    ::chmod(path.c_str(), 0755);
}

} // namespace

TEST(ExportFaults, AssemblerMissingOrFailing) {
    struct Row {
        const char *why;
        const char *ca65; // script body, nullptr = not installed
        const char *ld65;
        std::string line;
        bool writesSource; // the source folder is written before the tools run
    } rows[] = {
        {"ca65 missing", nullptr, "exit 0\n", "Attempt failed: ca65 not found, cannot verify.",
         false},
        {"ld65 missing", "exit 0\n", nullptr, "Attempt failed: ld65 not found, cannot verify.",
         false},
        {"ca65 reports an error",
         "echo 'g.s:3: Warning: something minor' >&2\n"
         "echo 'g.s:7: Error: Unknown opcode' >&2\nexit 1\n",
         "exit 0\n", "Verification failed: ca65: g.s:7: Error: Unknown opcode", true},
        {"ca65 fails without a word", "exit 1\n", "exit 0\n",
         "Verification failed: ca65: exit status 1", true},
        {"ca65 killed", "kill -9 $$\n", "exit 0\n",
         "Verification failed: ca65: stopped by signal 9", true},
        {"ca65 that cannot be started", "#!/nonexistent/shell\n", "exit 0\n",
         "Verification failed: ca65: cannot be started", true},
        {"ca65 prints control characters", "printf 'Error:\\033[2J\\tdisk\\rgone\\n' >&2\nexit 1\n",
         "exit 0\n", "Verification failed: ca65: Error:?[2J?disk?gone", true},
        {"ca65 leaves a stray file beside its object",
         "echo junk > \"${out%/*}/stray.lst\"\necho junk > \"$out\"\n"
         "echo 'Error: out of memory' >&2\nexit 1\n",
         "exit 0\n", "Verification failed: ca65: Error: out of memory", true},
        {"ld65 fails without a word after ca65 warned",
         "echo 'g.s:3: Warning: something minor' >&2\nexit 0\n", "exit 1\n",
         "Verification failed: ld65: exit status 1", true},
        {"ld65 writes garbage", "exit 0\n", "echo garbage > \"$out\"\nexit 0\n",
         "Verification failed: first difference at file offset $000000.", true},
        {"ld65 writes the game and more", "exit 0\n",
         "/bin/cat \"$GAME\" > \"$out\"\necho more >> \"$out\"\nexit 0\n",
         // the built file runs on past the game's last byte: 147472 = $024010
         "Verification failed: first difference at file offset $024010.", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        Scene s;
        TempDir tools;
        if (r.ca65) writeTool(tools.path("ca65"), r.ca65);
        if (r.ld65) writeTool(tools.path("ld65"), r.ld65);
        ::setenv("GAME", s.game.c_str(), 1);
        const auto gamesBefore = s.gamesFolder();
        CliRun run{};
        {
            PathOverride path(tools.dir());
            run = runCli({"export", s.game, "--out-dir", s.src, "--verify"});
        }
        ::unsetenv("GAME");
        EXPECT_EQ(run.rc, 1);
        expectOneClearLine(run.out, r.line);
        if (r.writesSource)
            EXPECT_EQ(filesIn(s.src), kSourceFiles);
        else
            EXPECT_FALSE(fs::exists(s.src));
        EXPECT_EQ(differences(gamesBefore, s.gamesFolder()), "");
    }
}
