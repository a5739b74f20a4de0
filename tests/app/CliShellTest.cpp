// The command line as shell users expect it: standard output keeps exactly the status lines;
// standard error repeats errors with their path and names every file written.
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using orvane::test::CliRun;
using orvane::test::RomBuilder;
using orvane::test::runCli;
using orvane::test::TempDir;

namespace {

RomBuilder game() {
    return RomBuilder(2, 2)
        .at(0x8000, {0xA9, 0x00, 0x8D, 0x00, 0x20, 0x4C, 0x05, 0x80})
        .vectors(0x8000, 0x8000, 0x8000);
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(CliShell, ErrorsRepeatOnStandardErrorWithTheirPath) {
    TempDir t;
    const std::string missing = t.path("gone.nes");
    CliRun r = runCli({"disassemble", missing});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(has(r.out, "Attempt failed: NES game not found.\n")) << r.out;
    EXPECT_EQ(r.err, "Attempt failed: NES game not found: " + missing + "\n");

    const std::string g = game().write(t.path("g.nes"));
    r = runCli({"disassemble", g, "--out-dir", t.path("nowhere/")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(has(r.out, "Attempt failed: Output directory not found.\n")) << r.out;
    EXPECT_EQ(r.err, "Attempt failed: Output directory not found: " + t.path("nowhere/") + "\n");

    r = runCli({"insert", g, t.path("none.bmp")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "Attempt failed: Bitmap not found: " + t.path("none.bmp") + "\n");
}

TEST(CliShell, EveryFileWrittenIsNamedAtTheEnd) {
    TempDir t;
    const std::string g = game().write(t.path("g.nes"));
    std::string plain;
    CliRun r = runCli({"disassemble", g});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.err, "Wrote " + t.path("g.txt") + "\n");
    plain = r.out;

    r = runCli({"extract", g});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.err, "Wrote " + t.path("g_00.bmp") + "\nWrote " + t.path("g_01.bmp") + "\n");

    // The undo journal beside the game is written first, and named too.
    r = runCli({"poke", g, "8000", "EA"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.err, "Wrote " + t.path(".g.nes.undo") + "\nWrote " + g + "\n");

    // Quiet: nothing on standard output and no written paths; the listing is the same.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-q", "disassemble", g},
          std::vector<std::string>{"disassemble", g, "--quiet"}}) {
        r = runCli(args);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
    r = runCli({"disassemble", t.path("gone.nes"), "-q"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Attempt failed: NES game not found: " + t.path("gone.nes") + "\n");
    EXPECT_FALSE(plain.empty());
}

TEST(CliShell, MissingSignatureWarnsOnceOnStandardErrorOnly) {
    TempDir t;
    const std::string good = game().write(t.path("good.nes"));
    const std::string bad = game().headerByte(0, 'X').write(t.path("bad.nes"));
    const CliRun a = runCli({"analyse", good});
    const CliRun b = runCli({"analyse", bad});
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(b.err, "Warning: no iNES signature; treating the first 16 bytes as a header.\n");
    EXPECT_EQ(a.out, b.out); // the status and analysis lines are those of the header alone
    EXPECT_EQ(a.rc, b.rc);
}

TEST(CliShell, MistypedCommandGetsTheNearestName) {
    const struct {
        const char *typed, *message;
    } cases[] = {
        {"disasm", "Error: unknown command 'disasm'; did you mean 'disassemble'?\n"},
        {"analyze", "Error: unknown command 'analyze'; did you mean 'analyse'?\n"},
        {"extarct", "Error: unknown command 'extarct'; did you mean 'extract'?\n"},
        {"lables", "Error: unknown command 'lables'; did you mean 'labels'?\n"},
        {"frobnicate", "Error: unknown command 'frobnicate'; the commands are disassemble, "
                       "export, labels, extract, insert, analyse, clean, peek, poke, settings, "
                       "patch, undo\n"},
        {"undoo", "Error: unknown command 'undoo'; did you mean 'undo'?\n"},
    };
    for (const auto &c : cases) {
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{c.typed, "/tmp/g.nes"},
              std::vector<std::string>{"-q", c.typed, "/tmp/g.nes"}}) {
            const CliRun r = runCli(args);
            EXPECT_EQ(r.rc, 2) << c.typed;
            EXPECT_EQ(r.err, c.message);
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST(CliShell, EachCommandsHelpNamesOutputsExitStatusAndAnExample) {
    for (const char *cmd : {"disassemble", "labels", "extract", "insert", "analyse", "clean",
                            "peek", "poke", "settings"}) {
        const CliRun r = runCli({cmd, "--help"});
        EXPECT_EQ(r.rc, 0) << cmd;
        EXPECT_TRUE(has(r.out, "Writes: ")) << cmd;
        EXPECT_TRUE(has(r.out, "Exit status: 0 done, 1 refused or stopped")) << cmd;
        EXPECT_TRUE(has(r.out, std::string("Example: nes-orvane-cli ") + cmd)) << cmd;
    }
}

TEST(CliShell, SettingsListsEveryFieldWithDefaultChoicesAndControl) {
    const CliRun r = runCli({"settings"});
    EXPECT_EQ(r.rc, 0);
    auto row = [&](const std::string &name) {
        const std::size_t at = r.out.find("\n" + name + " ");
        if (at == std::string::npos) return std::string();
        return r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
    };
    struct Row {
        const char *name, *defaultValue, *allowed, *control;
    } rows[] = {
        {"UseLabels", "1", "0 or 1", "chkUseLabels (both windows)"},
        {"addrLen", "4", "4, 6 or 8", "options cboAddress"},
        {"TabSize", "8", "a whole number from 2 to 8", "options cboTabSize"},
        {"labelPrefix", "\"LBL_\"", "any non-empty text", "options cboLabelPrefix"},
        {"valClr2", "11", "a whole number from 0 to 15", "cboClr2 (both windows)"},
        {"asmFileExt", "\"txt\"", "letters only", "main txtAsmExt"},
        {"AllBanks", "0", "0 or 1", "main chkAllBanks"},
        {"ReachabilityFirst", "0", "0 or 1", "options chkReachabilityFirst"},
        {"UndoJournal", "1", "0 or 1", "main mnuUndoJournal"},
    };
    for (const Row &x : rows) {
        const std::string line = row(x.name);
        ASSERT_FALSE(line.empty()) << x.name;
        EXPECT_TRUE(has(line, std::string(" ") + x.defaultValue + " ")) << line;
        EXPECT_TRUE(has(line, x.allowed)) << line;
        EXPECT_TRUE(has(line, x.control)) << line;
    }
    // One line per field that --set takes, and a heading.
    std::size_t lines = 0;
    for (char c : r.out)
        lines += c == '\n';
    EXPECT_EQ(lines, 65u);
}

TEST(CliShell, HomeShorthandInAnOutputDirectory) {
    TempDir t;
    const std::string g = game().write(t.path("g.nes"));
    const char *old = std::getenv("HOME");
    const std::string saved = old ? old : "";
    setenv("HOME", t.dir().c_str(), 1);
    const CliRun r = runCli({"disassemble", g, "--out-dir=~/"});
    setenv("HOME", saved.c_str(), 1);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err, "Wrote " + t.path("g.txt") + "\n");
}

TEST(CliShell, EveryRefusalLeavesALineOnStandardErrorEvenWhenQuiet) {
    TempDir t;
    const std::string small = RomBuilder(1, 0).truncateTo(15).write(t.path("small.nes"));
    // Unknown junk in byte 7: cleaning needs a choice the command line was not given.
    const std::string junk =
        RomBuilder(2, 1).headerByte(6, 0x01).headerByte(7, 0x41).write(t.path("junk.nes"));
    const std::string embedded = RomBuilder(2, 0).write(t.path("e.nes"));
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"analyse", small}, "Analysis failed: File too small: " + small},
        {{"clean", junk},
         "No actions taken: The header needs a choice, --strip-byte7 or --mapper N: " + junk},
        {{"peek", small}, ".Nes file too small. No actions taken: " + small},
        {{"extract", embedded}, "Graphics are embedded. Cannot extract: " + embedded},
    };
    for (const Case &c : cases)
        for (const bool quiet : {false, true}) {
            std::vector<std::string> args = c.args;
            if (quiet) args.insert(args.begin(), "-q");
            SCOPED_TRACE(args[0] + " " + args[1]);
            const CliRun r = runCli(args);
            EXPECT_EQ(r.rc, 1);
            EXPECT_EQ(r.err, c.err + "\n");
            if (quiet) {
                EXPECT_EQ(r.out, "");
            }
        }
}

TEST(CliShell, QuietDropsProgressButNeverTheResults) {
    TempDir t;
    const std::string g = game().write(t.path("g.nes"));
    struct Case {
        std::vector<std::string> args;
        bool resultsOnly; // everything the command prints is its result
    } cases[] = {
        {{"analyse", g}, true}, {{"peek", g}, true},         {{"peek", g, "8002"}, true},
        {{"settings"}, true},   {{"disassemble", g}, false}, {{"extract", g}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0]);
        const CliRun loud = runCli(c.args);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-q");
        const CliRun quiet = runCli(args);
        EXPECT_EQ(quiet.rc, 0);
        EXPECT_EQ(quiet.err, "");
        ASSERT_FALSE(loud.out.empty());
        EXPECT_EQ(quiet.out, c.resultsOnly ? loud.out : "");
    }
    // A loader warning is no result: peek of a game whose mapper the editor does not know.
    const std::string mmc3 =
        RomBuilder(1, 0).mapper(4).vectors(0xC000, 0xC000, 0xC000).write(t.path("m.nes"));
    const CliRun loud = runCli({"peek", mmc3});
    const CliRun quiet = runCli({"-q", "peek", mmc3});
    EXPECT_EQ(loud.out.rfind("Warning: Unsupported mapper (4)\n", 0), 0u) << loud.out;
    EXPECT_EQ("Warning: Unsupported mapper (4)\n" + quiet.out, loud.out);
}

TEST(CliShell, EachStatusLineReachesAPipeAsItCompletes) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    // A pipe is fully buffered, as standard output is under "| tee".
    std::FILE *pipeOut = ::fdopen(fds[1], "w");
    ASSERT_NE(pipeOut, nullptr);
    std::setvbuf(pipeOut, nullptr, _IOFBF, 1 << 16);
    orvane::Workspace ws;
    std::string seen;
    {
        orvane::cli::StatusPrinter printer(ws, pipeOut);
        ws.updateStatus("Reading input file");
        ws.updateStatus("Preliminary scan..."); // completes the line before
        char buf[256];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        seen.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    EXPECT_EQ(seen, "Reading input file\n");
    std::fclose(pipeOut);
    ::close(fds[0]);
}

TEST(CliShell, AFailedWriteToStandardOutputExitsOne) {
    TempDir t;
    const std::string g = game().write(t.path("g.nes"));
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"analyse", g}, std::vector<std::string>{"peek", g},
          std::vector<std::string>{"settings"}, std::vector<std::string>{"disassemble", g},
          std::vector<std::string>{"-q", "analyse", g}}) {
        SCOPED_TRACE(words[0] + (words.size() > 1 ? " " + words[1] : ""));
        std::vector<std::string> args = words;
        args.insert(args.begin(), "nes-orvane-cli");
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Standard output on a full disk.
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        const int full = ::open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        ::dup2(full, STDOUT_FILENO);
        ::close(full);
        testing::internal::CaptureStderr();
        const int rc = orvane::cli::run(static_cast<int>(args.size()), argv.data());
        const std::string err = testing::internal::GetCapturedStderr();
        std::fflush(stdout);
        std::clearerr(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        EXPECT_EQ(rc, 1);
        EXPECT_TRUE(has(err, "Error: Standard output could not be written (No space left on "
                             "device).\n"))
            << err;
    }
}

TEST(CliShell, AFailedVerificationIsAnErrorWithItsFolder) {
    // Stand-in tools: ca65 fails, so the whole-ROM export's verification fails after the
    // source was written.
    TempDir t, tools;
    const std::string g = game().write(t.path("g.nes"));
    for (const char *tool : {"ca65", "ld65"}) {
        const std::string path = tools.path(tool);
        std::FILE *f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(std::string(tool) == "ca65" ? "#!/bin/sh\nexit 1\n" : "#!/bin/sh\nexit 0\n", f);
        std::fclose(f);
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    const std::string savedPath = std::getenv("PATH");
    ::setenv("PATH", tools.dir().c_str(), 1);
    const CliRun r = runCli({"-q", "export", g, "--all-banks", "--verify"});
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Verification failed: ca65: exit status 1: " + t.path("g_src/") + "\n");
}

TEST(CliShell, PatchCommandsKeepTheSameRules) {
    TempDir t;
    const std::string a = game().write(t.path("a.nes"));
    const std::string b = game().at(0x8000, {0xEA}).write(t.path("b.nes"));
    CliRun r = runCli({"patch", "create", a, b, "--out", t.path("p.bps")});
    EXPECT_EQ(r.rc, 0);
    EXPECT_FALSE(r.out.empty());
    EXPECT_EQ(r.err, "Wrote " + t.path("p.bps") + "\n");

    r = runCli({"-q", "patch", "create", a, b, "--out", t.path("q.bps")});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");

    r = runCli({"-q", "undo", a});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Attempt failed: Nothing to undo: " + a + "\n");
}
