// A corpus soak: every command on every corpus game under many random settings, drawn from the
// settings table with their allowed values. Nothing may crash; a command that refuses (or
// rejects its arguments) leaves every file as it was; a command that completes changes no file
// but those it reports as written; an export asked to verify rebuilds the game byte for byte;
// an image extracted and inserted back changes no byte.
//
// Reproducible: the seed is printed, and a failure names the game, the combination and the
// command line. ORVANE_SOAK_SEED and ORVANE_SOAK_COMBOS choose another seed and count.
#include "app/Cli.h"
#include "core/BankLayout.h"
#include "core/FileIo.h"
#include "core/SettingsTable.h"
#include "core/UndoJournal.h"
#include "export/Verify.h"
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/RunMake.h"
#include "tests/support/Snapshot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <map>
#include <sys/stat.h>

namespace orvane {
// From project/Project.h, whose EntrySource the command line's headers name otherwise.
std::string rangeTypeNames();
} // namespace orvane

using namespace orvane;
using namespace orvane::test;

namespace {

namespace fs = std::filesystem;

#ifndef ORVANE_SOAK_COMBOS
#define ORVANE_SOAK_COMBOS 50
#endif

constexpr std::uint64_t kDefaultSeed = 20261214;

// Names the project pass gives each game (and half as many comments); the sanitizer build,
// where each command costs several times as much, gives fewer.
#ifdef ORVANE_SOAK_SANITIZED
constexpr int kProjectNames = 6;
#else
constexpr int kProjectNames = 12;
#endif

std::uint64_t envNumber(const char *name, std::uint64_t fallback) {
    const char *v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

std::uint64_t soakSeed() {
    return envNumber("ORVANE_SOAK_SEED", kDefaultSeed);
}
int soakCombos() {
    return static_cast<int>(envNumber("ORVANE_SOAK_COMBOS", ORVANE_SOAK_COMBOS));
}

class Dice {
  public:
    Dice(std::uint64_t seed, const std::string &game, int combo) {
        std::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                          static_cast<std::uint32_t>(combo),
                          static_cast<std::uint32_t>(std::hash<std::string>{}(game))};
        rng_.seed(seq);
    }
    int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T> const T &pick(const std::vector<T> &v) {
        return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))];
    }
    std::string hex(int value, int digits) {
        static const char d[] = "0123456789ABCDEF";
        std::string s;
        for (int i = digits - 1; i >= 0; --i)
            s += d[(value >> (4 * i)) & 15];
        return s;
    }

  private:
    std::mt19937_64 rng_;
};

// The numbers of a list such as "4, 6 or 8"; empty when the text is no such list.
std::vector<std::string> numberList(const std::string &text) {
    std::vector<std::string> numbers;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        if (word == "or") continue;
        if (word.back() == ',') word.pop_back();
        if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return {};
        numbers.push_back(word);
    }
    return numbers.size() >= 2 ? numbers : std::vector<std::string>{};
}

// A value the settings table allows, read from the text the `settings` command shows.
// Returns false for a kind of value this soak does not know yet.
bool drawValue(Dice &dice, const SettingInfo &info, std::string &value) {
    const std::string &a = info.allowed;
    const std::string rangeText = "a whole number from ";
    int lo = 0, hi = 0;
    if (a == "0 or 1") {
        value = std::to_string(dice.below(2));
    } else if (a.rfind(rangeText, 0) == 0 &&
               std::sscanf(a.c_str() + rangeText.size(), "%d to %d", &lo, &hi) == 2) {
        value = std::to_string(dice.between(lo, hi));
    } else if (std::vector<std::string> choices = numberList(a); !choices.empty()) {
        value = dice.pick(choices);
    } else if (a == "any text") {
        value = dice.pick<std::string>({"", ";", "//", "#", "; ", "--", "\xC3\xA9", "a b"});
    } else if (a == "any non-empty text") {
        value = dice.pick<std::string>({"LBL_", "L", "lab.", ".db", ".byte", "DB", "x y", "_"});
    } else if (a.rfind("a file name of at least one character", 0) == 0) {
        value = dice.pick<std::string>({"out", "name with space", "n", "\xE6\x97\xA5", "a.b"});
    } else if (a == "letters only, or empty for no extension") {
        value = dice.pick<std::string>({"", "txt", "asm", "nes", "bmp", "s", "png", "cfg"});
    } else {
        return false;
    }
    return true;
}

std::string quoted(const std::vector<std::string> &args) {
    std::string s = "nes-orvane-cli";
    for (const std::string &a : args)
        s +=
            a.find_first_of(" ;#'\"") == std::string::npos && !a.empty() ? " " + a : " '" + a + "'";
    return s;
}

// The paths, relative to `root`, that a run says it wrote ("Wrote PATH" on standard error).
std::set<std::string> written(const std::string &err, const std::string &root) {
    std::set<std::string> paths;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Wrote ", 0) == 0 && line.compare(6, root.size(), root) == 0)
            paths.insert(line.substr(6 + root.size()));
    return paths;
}

std::set<std::string> changedPaths(const Snapshot &before, const Snapshot &after) {
    std::set<std::string> paths;
    for (const auto &[path, bytes] : before) {
        const auto it = after.find(path);
        if (it == after.end() || it->second != bytes) paths.insert(path);
    }
    for (const auto &[path, bytes] : after)
        if (!before.count(path)) paths.insert(path);
    return paths;
}

struct Step {
    std::vector<std::string> args;
    bool mayBeUsageError = false; // an address the game has no room for
    bool imagesToInsert = false;  // the extraction whose first image is inserted back
    // analyse, clean, peek and poke take no --set: run in-process on a workspace with these
    // settings, as the window's analysis page and byte editor have them ("NAME=VALUE" each).
    std::vector<std::string> modelSettings = {};
};

// Runs analyse, clean, peek or poke through the command line's own job functions, on a
// workspace that has the given settings.
CliRun runModel(const std::vector<std::string> &args, const std::vector<std::string> &settings) {
    cli::Job job;
    job.game = job.ws.txtInPathAndFln = args[1];
    for (const std::string &nv : settings) {
        std::string error;
        const std::size_t eq = nv.find('=');
        EXPECT_TRUE(setOptionByName(job.ws.options, nv.substr(0, eq), nv.substr(eq + 1), error))
            << error;
    }
    job.addressGiven = args.size() > 2;
    if (job.addressGiven) job.address = args[2];
    job.bytes.assign(args.begin() + std::min<std::size_t>(args.size(), 3), args.end());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int rc = 2;
    {
        cli::StatusPrinter printer(job.ws, stdout);
        if (args[0] == "analyse") rc = cli::cmdAnalyse(job);
        if (args[0] == "clean") rc = cli::cmdClean(job);
        if (args[0] == "peek") rc = cli::cmdPeek(job);
        if (args[0] == "poke") rc = cli::cmdPoke(job);
    }
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // The files the job wrote, as the command line reports them.
    for (const std::string &f : job.written)
        err += "Wrote " + f + "\n";
    return {rc, std::move(out), std::move(err)};
}

// Files up to this size are compared byte by byte; reading larger listings, images and sources
// again around every command cost the sanitizer build about half its soak time.
constexpr long long kBytesComparedUpTo = 4096;

// Every file and folder under `dir`: games (written in place, where a timestamp may not move
// within a clock tick) and small files (project files, journals, patches) with their bytes, any
// other file with its size, inode and modification time (the program writes those only as new
// files renamed into place), without reading every listing and image again for each command.
Snapshot fingerprints(const std::string &dir) {
    Snapshot all;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        const std::string rel = fs::relative(it->path(), dir).string();
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            all[rel] = "<folder>";
        } else if (it->path().extension() == ".nes" || st.st_size <= kBytesComparedUpTo) {
            const std::vector<std::uint8_t> b = readAll(it->path().string());
            all[rel] = std::string(b.begin(), b.end());
        } else {
            all[rel] = std::to_string(st.st_size) + " bytes, inode " + std::to_string(st.st_ino) +
                       ", modified " + std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec);
        }
    }
    return all;
}

// Runs one command and checks what it did to the files under `root`.
void runStep(const std::string &root, const std::string &where, const Step &step, CliRun &run) {
    const Snapshot before = fingerprints(root);
    run = step.modelSettings.empty() ? runCli(step.args) : runModel(step.args, step.modelSettings);
    const Snapshot after = fingerprints(root);
    std::string context = where + ": " + quoted(step.args);
    for (const std::string &nv : step.modelSettings)
        context += " [in-process, " + nv + "]";
    context += "\n" + run.out + run.err;
    ASSERT_TRUE(run.rc == 0 || run.rc == 1 || (run.rc == 2 && step.mayBeUsageError)) << context;
    if (run.rc != 0) {
        ASSERT_EQ(differences(before, after), "") << "a refusal changed files\n" << context;
    }
    const std::set<std::string> wrote = written(run.err, root);
    for (const std::string &p : changedPaths(before, after)) {
        // The export's source folder is the one folder a command makes.
        const bool madeFolder = after.count(p) && after.at(p) == "<folder>";
        // Undoing the last change recorded removes the game's journal.
        const bool lastUndo =
            step.args[0] == "undo" && !after.count(p) && root + p == journalPathOf(step.args[1]);
        ASSERT_TRUE(wrote.count(p) || madeFolder || lastUndo)
            << "changed but not reported: " << p << "\n"
            << context;
    }
}

class CorpusSoak : public testing::TestWithParam<std::string> {};

} // namespace

// The fingerprints see every way the program changes a file, each unreported: a game poked in
// place at the same size, a small file rewritten in place with another byte, a large one replaced
// by a new file of the same size and bytes, all within one clock tick (their times put back); a
// file left alone is seen as unchanged.
TEST(SoakFingerprints, SeeEveryWayTheProgramChangesAFile) {
    TempDir tmp;
    const std::string root = tmp.dir();
    const std::vector<std::uint8_t> big(3 * kBytesComparedUpTo, 0xA5);
    const std::vector<std::uint8_t> small(kBytesComparedUpTo, 0x11);
    std::vector<std::uint8_t> game(16 + 32768 + 8192, 0);
    ASSERT_TRUE(writeNewFile(tmp.path("game.nes"), std::string(game.begin(), game.end())));
    ASSERT_TRUE(writeNewFile(tmp.path("game.orvane"), std::string(small.begin(), small.end())));
    ASSERT_TRUE(writeNewFile(tmp.path("game.txt"), std::string(big.begin(), big.end())));
    ASSERT_TRUE(writeNewFile(tmp.path("kept.txt"), std::string(big.begin(), big.end())));
    const Snapshot before = fingerprints(root);
    std::map<std::string, timespec> modified;
    for (const char *name : {"game.nes", "game.orvane", "game.txt"}) {
        struct stat st {};
        ASSERT_EQ(::stat(tmp.path(name).c_str(), &st), 0);
        modified[name] = st.st_mtim;
    }

    const std::uint8_t poke = 0x60;
    ASSERT_TRUE(writeInPlace(tmp.path("game.nes"), 16 + 100, &poke, 1));
    std::string edited(small.begin(), small.end());
    edited[7] = 0x12;
    FILE *f = std::fopen(tmp.path("game.orvane").c_str(), "r+b"); // the same inode
    ASSERT_NE(f, nullptr);
    std::fwrite(edited.data(), 1, edited.size(), f);
    std::fclose(f);
    ASSERT_TRUE(writeNewFile(tmp.path("game.txt"), std::string(big.begin(), big.end())));
    // Within one clock tick: every time as it was.
    for (const char *name : {"game.nes", "game.orvane", "game.txt"}) {
        const timespec times[2] = {{0, UTIME_OMIT}, modified[name]};
        ASSERT_EQ(::utimensat(AT_FDCWD, tmp.path(name).c_str(), times, 0), 0) << name;
    }

    EXPECT_EQ(changedPaths(before, fingerprints(root)),
              (std::set<std::string>{"game.nes", "game.orvane", "game.txt"}));
}

TEST_P(CorpusSoak, EveryCommandUnderRandomSettings) {
    const std::string source = romsDir() + "/" + GetParam();
    const std::vector<std::uint8_t> original = readAll(source);
    ASSERT_FALSE(original.empty());
    const std::uint64_t seed = soakSeed();
    const int combos = soakCombos();
    std::cout << "soak seed " << seed << ", " << combos << " combinations of " << GetParam()
              << '\n';
    const std::vector<SettingInfo> settings = settingsInfo();
    const bool hasChrRom = original.size() > 5 && original[5] > 0;
    // An export that fails to rebuild the game reports a refusal but has written its folder,
    // which the refusal check catches.
    const bool haveTools = !findTool("ca65").empty() && !findTool("ld65").empty();

    TempDir tmp;
    const std::string root = tmp.dir();
    const std::string games = tmp.path("games/");
    const std::string out = tmp.path("out/");
    const std::string game = games + GetParam();
    fs::create_directory(games);

    for (int combo = 0; combo < combos; ++combo) {
        Dice dice(seed, GetParam(), combo);
        const std::string where = "seed " + std::to_string(seed) + ", combination " +
                                  std::to_string(combo) + " of " + GetParam();
        // Each combination starts from the game as shipped and an empty output folder.
        std::ofstream(game, std::ios::binary)
            .write(reinterpret_cast<const char *>(original.data()),
                   static_cast<std::streamsize>(original.size()));
        fs::remove_all(out);
        fs::create_directory(out);

        std::vector<std::string> sets;
        std::vector<std::string> settingsNamed; // the same as NAME=VALUE
        int colours[4] = {};                    // valClr0-3 as this combination has them
        bool dontAdd = false;
        for (const SettingInfo &info : settings) {
            for (int c = 0; c < 4; ++c)
                if (info.name == "valClr" + std::to_string(c))
                    colours[c] = std::stoi(info.defaultValue);
            if (!dice.chance(30)) continue;
            std::string value;
            ASSERT_TRUE(drawValue(dice, info, value))
                << info.name << " allows \"" << info.allowed << "\", which this soak cannot draw";
            sets.insert(sets.end(), {"--set", info.name + "=" + value});
            settingsNamed.push_back(info.name + "=" + value);
            for (int c = 0; c < 4; ++c)
                if (info.name == "valClr" + std::to_string(c)) colours[c] = std::stoi(value);
            if (info.name == "valDontAdd") dontAdd = value == "1";
        }
        const std::string outDir = dice.chance(20) ? games : out;
        auto withSets = [&](std::vector<std::string> args) {
            args.insert(args.end(), sets.begin(), sets.end());
            return args;
        };

        std::vector<std::string> extract = {"extract", game, "--out-dir", outDir};
        if (dice.chance(50))
            extract.insert(extract.end(), {"--pages", std::to_string(dice.below(16))});
        const bool special = dice.chance(20);
        if (special) extract.push_back("--special-address");
        // Both formats; the insertion takes the images of one of them.
        std::vector<std::string> extractPng = extract;
        extractPng.insert(extractPng.end(), {"--format", "png"});
        const bool insertPng = dice.chance(50);
        std::vector<std::string> peek = {"peek", game};
        if (dice.chance(70)) peek.push_back(dice.hex(dice.between(0, 0xFFFF), dice.between(1, 4)));
        // A rebuild costs ca65 and ld65 on the whole game: one combination in five asks for it.
        std::vector<std::string> exportArgs = {"export", game, "--out-dir", out + "src"};
        if (dice.chance(20) && haveTools) exportArgs.push_back("--verify");
        std::vector<std::string> labels = {"labels", game, "--out-dir", outDir};
        if (dice.chance(50)) labels.insert(labels.end(), {"--format", "mlb"});
        std::vector<std::string> poke = {"poke", game, dice.hex(dice.between(0x7F00, 0xFFFF), 4)};
        for (int n = dice.between(1, 3); n > 0; --n)
            poke.push_back(dice.hex(dice.below(256), 2));

        const std::vector<Step> steps = {
            {{"analyse", game}},
            {{"analyse", game}, false, false, settingsNamed},
            {peek, true},
            {peek, true, false, settingsNamed},
            {withSets({"disassemble", game, "--out-dir", outDir})},
            {withSets(exportArgs)},
            {withSets(labels)},
            {withSets(extract), false, !insertPng},
            {withSets(extractPng), false, insertPng},
        };
        std::string image; // the first image the extraction wrote
        for (const Step &step : steps) {
            CliRun run;
            runStep(root, where, step, run);
            if (HasFatalFailure()) return;
            const std::set<std::string> wrote = written(run.err, root);
            if (step.imagesToInsert && run.rc == 0 && !wrote.empty()) image = root + *wrote.begin();
            ASSERT_TRUE(readAll(game) == original) << where << ": " << quoted(step.args);
        }

        // Insert back what was extracted, then clean and poke the copy.
        std::vector<Step> writers;
        const bool roundTrip = !image.empty() && hasChrRom && !special && !dontAdd &&
                               std::set<int>(colours, colours + 4).size() == 4;
        if (!image.empty()) {
            std::vector<std::string> insert = {"insert", game, image, "--out-dir", outDir};
            if (!roundTrip && dice.chance(50))
                insert.insert(insert.end(), {"--page", std::to_string(dice.below(20))});
            writers.push_back({withSets(insert)});
        }
        writers.push_back({{"clean", game}});
        writers.push_back({poke, true});
        writers.push_back({{"clean", game}, false, false, settingsNamed});
        writers.push_back({poke, true, false, settingsNamed});
        for (const Step &step : writers) {
            const std::size_t sizeBefore = readAll(game).size();
            CliRun run;
            runStep(root, where, step, run);
            if (HasFatalFailure()) return;
            const std::vector<std::uint8_t> now = readAll(game);
            // A page inserted into a game without CHR ROM is appended after the PRG.
            if (hasChrRom || step.args[0] != "insert") {
                ASSERT_EQ(now.size(), sizeBefore) << where << ": " << quoted(step.args);
            }
            if (step.args[0] == "insert" && roundTrip && run.rc == 0) {
                ASSERT_TRUE(now == original)
                    << "the extracted image inserted back changed the game\n"
                    << where << ": " << quoted(step.args);
            }
        }
    }
}

namespace {

// One pass of the project, patch and undo commands and of an edited export over a game: the
// game copied into games/, the files the commands write going to out/.
struct Pass {
    TempDir tmp;
    std::string root = tmp.dir(), games = tmp.path("games/"), out = tmp.path("out/");
    std::string name, game;
    std::vector<std::uint8_t> original;
    std::string where;

    explicit Pass(const std::string &gameFile, const char *what) : name(gameFile) {
        original = readAll(romsDir() + "/" + gameFile);
        game = games + gameFile;
        fs::create_directory(games);
        fs::create_directory(out);
        writeBytes(game, original);
        where = "seed " + std::to_string(soakSeed()) + ", " + what + " of " + gameFile;
        std::cout << "soak seed " << soakSeed() << ", " << what << " of " << gameFile << '\n';
    }
    static void writeBytes(const std::string &path, const std::vector<std::uint8_t> &bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // Runs a command line with the files checks of runStep; false (with the failure recorded)
    // when they failed.
    bool step(const std::vector<std::string> &args, CliRun &run, bool mayBeUsageError = false) {
        Step s{args, mayBeUsageError};
        runStep(root, where, s, run);
        ++outcomes[std::min(run.rc, 2)];
        return !testing::Test::HasFatalFailure();
    }
    int outcomes[3] = {}; // commands done, refused, rejected as usage errors
    // One line for the soak's log: what the pass ran.
    void tell(const std::string &more = "") const {
        std::cout << name << ": " << outcomes[0] << " commands done, " << outcomes[1]
                  << " refused, " << outcomes[2] << " usage errors" << more << '\n';
    }
    std::string context(const std::vector<std::string> &args, const CliRun &run) const {
        return where + ": " + quoted(args) + "\n" + run.out + run.err;
    }
};

// The PRG size of a game as its header gives it (16 KB units).
int prgBytes(const std::vector<std::uint8_t> &game) {
    return game.size() > 5 ? game[4] * 16384 : 0;
}

// A place for a project command, "[BB:]AAAA": in a game of more than 32 KB mostly with one of
// its banks, now and then with one it does not have; mostly in the cartridge's space, at times
// in RAM.
std::string placeArg(Dice &dice, int prg, int banks) {
    std::string s;
    if (prg > 0x8000 ? dice.chance(85) : dice.chance(10))
        s = dice.hex(dice.chance(90) ? dice.below(std::max(1, banks)) : banks + dice.below(4), 2) +
            ":";
    return s + dice.hex(dice.chance(90) ? dice.between(0x8000, 0xFFFF) : dice.below(0x8000), 4);
}

// A label name: mostly one ca65 takes, now and then one it does not, which is refused.
std::string labelName(Dice &dice, int n) {
    const std::string good = dice.pick<std::string>(
        {"Main", "nmi_handler", "_wait", "Table_lo", "x", "ReadPad", "@local", "A1"});
    if (dice.chance(10))
        return dice.pick<std::string>({"1st", "two words", "", "\xC3\xA9t\xC3\xA9", "a-b"});
    return good == "@local" ? good : good + std::to_string(n);
}

// Builds an exported folder with its Makefile (and "make patch", which runs this program's
// patch create against the game the export read); its output goes to `log`. The exit status
// of make, or -1 when it could not be run or did not exit.
int makeWithLog(const std::string &dir, const std::string &log, std::vector<std::string> args) {
    return runMakeTo(dir, std::move(args), log);
}

} // namespace

// The project commands on one game: a summary of no project yet, names, comments, marks of
// every range type, entry points, unmarks, placements, a label file and a da65 info file
// imported, an info file written; refusals (names ca65 cannot take, places outside the game, a
// damaged project file) change no file, and the project file read back holds what was saved.
TEST_P(CorpusSoak, ProjectCommands) {
    Pass pass(GetParam(), "project commands");
    ASSERT_FALSE(pass.original.empty());
    Dice dice(soakSeed(), GetParam(), -1);
    const int prg = prgBytes(pass.original);
    const int banks = BankLayout::fromHeader(pass.original.data(),
                                             static_cast<std::int64_t>(pass.original.size()))
                          .bankCount();
    const std::string &game = pass.game;
    // The default project beside the game, or one named with --project elsewhere.
    const bool ownPath = dice.chance(30);
    const std::string projectFile =
        ownPath ? pass.out + "my project.orvane"
                : pass.games + GetParam().substr(0, GetParam().size() - 4) + ".orvane";
    auto project = [&](std::vector<std::string> words) {
        std::vector<std::string> args = {"project", game};
        if (ownPath) args.insert(args.end(), {"--project", projectFile});
        args.insert(args.end(), words.begin(), words.end());
        return args;
    };
    CliRun run;

    ASSERT_TRUE(pass.step(project({}), run));
    ASSERT_EQ(run.rc, 0) << pass.context(project({}), run);
    EXPECT_NE(run.out.find("(not saved yet)"), std::string::npos) << pass.context(project({}), run);

    std::string lastNamed; // "  PLACE NAME" of the last name that was saved
    std::set<std::string> entries;
    std::vector<std::string> rangeTypes;
    {
        std::istringstream in(rangeTypeNames());
        for (std::string t; std::getline(in, t, ',');)
            rangeTypes.push_back(t.substr(t.find_first_not_of(' ')));
    }
    ASSERT_GE(rangeTypes.size(), 8u) << rangeTypeNames();
    int saved = 0;
    for (int n = 0; n < kProjectNames; ++n) {
        const std::string at = placeArg(dice, prg, banks), name = labelName(dice, n);
        std::vector<std::string> words = {"name", at, name};
        if (dice.chance(40))
            words.insert(words.end(), {"--comment", "routine " + std::to_string(n)});
        if (dice.chance(20))
            words.insert(words.end(), {"--size", std::to_string(dice.between(1, 64))});
        ASSERT_TRUE(pass.step(project(words), run, true));
        if (run.rc == 0) lastNamed = "  " + at + " " + name, ++saved;
    }
    for (int n = 0; n < kProjectNames / 2; ++n) {
        const std::vector<std::string> words = {
            dice.chance(50) ? "comment" : "block", placeArg(dice, prg, banks),
            dice.pick<std::string>(
                {"", "first line", "one\\ntwo", "; semi", "\xE2\x86\x92 arrow"})};
        ASSERT_TRUE(pass.step(project(words), run, true));
    }
    // Every range type, split tables with their high half after the low one.
    for (const std::string &type : rangeTypes) {
        const std::string start = placeArg(dice, prg, banks);
        const int first = std::stoi(start.substr(start.find(':') + 1), nullptr, 16);
        const int last = std::min(0xFFFF, first + dice.below(dice.chance(80) ? 48 : 600));
        std::vector<std::string> words = {"mark", start + "-" + dice.hex(last, 4), type};
        if (type == "split" || dice.chance(5))
            words.insert(words.end(),
                         {"--high", dice.hex(std::min(0xFFFF, last + 1 + dice.below(64)), 4)});
        ASSERT_TRUE(pass.step(project(words), run, true));
        saved += run.rc == 0;
    }
    for (int n = 0; n < 3; ++n) {
        const std::string at = placeArg(dice, prg, banks);
        ASSERT_TRUE(pass.step(project({"entry", at}), run, true));
        if (run.rc == 0) entries.insert(at);
    }
    {
        const std::string start = placeArg(dice, prg, banks);
        const int first = std::stoi(start.substr(start.find(':') + 1), nullptr, 16);
        ASSERT_TRUE(pass.step(
            project(
                {"unmark", start + "-" + dice.hex(std::min(0xFFFF, first + dice.below(4096)), 4)}),
            run, true));
    }
    if (prg > 0x8000) {
        ASSERT_TRUE(pass.step(
            project({"place", std::to_string(dice.below(banks + 2)),
                     dice.pick<std::string>({"8000", "A000", "C000", "E000", "9000", "6000"})}),
            run, true));
    }
    EXPECT_GT(saved, 0) << pass.where << ": no name or mark was saved";

    // What was saved reads back: the last name given, and every entry point.
    ASSERT_TRUE(pass.step(project({}), run));
    ASSERT_EQ(run.rc, 0) << pass.context(project({}), run);
    if (!lastNamed.empty()) {
        EXPECT_NE(run.out.find(lastNamed + " "), std::string::npos)
            << lastNamed << "\n"
            << pass.context(project({}), run);
    }
    EXPECT_NE(run.out.find("Entry points: " + std::to_string(entries.size()) + "\n"),
              std::string::npos)
        << pass.context(project({}), run);

    // A label file this soak writes: names at PRG offsets and in RAM (Mesen's form), and RAM
    // names in FCEUX's.
    const std::string mlb = pass.out + "names.mlb", nl = pass.games + GetParam() + ".ram.nl";
    {
        std::ofstream m(mlb), f(nl);
        for (int n = 0; n < 8; ++n) {
            m << "P:" << dice.hex(dice.below(std::max(1, prg)), 4) << ":imported_" << n
              << (dice.chance(50) ? ":from a label file" : "") << "\n";
            m << "R:" << dice.hex(dice.below(0x800), 4) << ":ram_" << n << "\n";
            f << "$" << dice.hex(dice.below(0x800), 4) << "#zp_" << n << "#\n";
        }
    }
    std::vector<std::string> import = {"import", mlb};
    if (dice.chance(50)) import.push_back(nl);
    ASSERT_TRUE(pass.step(project(import), run, true));

    // A da65 info file out, and read back in (entries identical to the project's are dropped).
    const std::string info = pass.out + "game.info";
    std::vector<std::string> exportInfo = {"export-info", info};
    if (prg > 0x8000)
        exportInfo.insert(exportInfo.end(), {"--bank", std::to_string(dice.below(banks + 1))});
    ASSERT_TRUE(pass.step(project(exportInfo), run, true));
    if (run.rc == 0) {
        ASSERT_TRUE(fs::exists(info)) << pass.context(project(exportInfo), run);
        ASSERT_TRUE(pass.step(project({"import", info}), run, true));
    }
    ASSERT_TRUE(pass.step(project({}), run));
    ASSERT_EQ(run.rc, 0) << pass.context(project({}), run);

    // The jobs that read the project: the listing, the labels and the export. A game the
    // one-window listing refuses is listed bank by bank.
    const int mapper = (pass.original[6] >> 4) | (pass.original[7] & 0xF0);
    const bool allBanks =
        prg > 0x8000 || (mapper != 0 && mapper != 2 && mapper != 3) || dice.chance(30);
    std::vector<std::vector<std::string>> jobs = {{"disassemble", game, "--out-dir", pass.out},
                                                  {"labels", game, "--out-dir", pass.out},
                                                  {"export", game, "--out-dir", pass.out + "src"}};
    for (std::vector<std::string> &job : jobs) {
        job.insert(job.end(), {"--project", projectFile});
        if (allBanks) job.push_back("--all-banks");
    }
    // The export rebuilds the game from its source, the project's names and tables in it.
    if (!findTool("ca65").empty() && !findTool("ld65").empty()) jobs.back().push_back("--verify");
    if (fs::exists(projectFile)) {
        for (const std::vector<std::string> &job : jobs) {
            ASSERT_TRUE(pass.step(job, run));
            EXPECT_EQ(run.rc, 0) << pass.context(job, run);
        }
    }

    // A damaged project file is refused, whatever the command, and stays as it is.
    if (fs::exists(projectFile)) {
        std::ofstream(projectFile, std::ios::app) << "\nthis line = = is no TOML [\n";
        for (const std::vector<std::string> &words : std::vector<std::vector<std::string>>{
                 {}, {"name", "C000", "Fine"}, {"entry", "C000"}, {"import", mlb}}) {
            ASSERT_TRUE(pass.step(project(words), run, true));
            EXPECT_EQ(run.rc, 1) << pass.context(project(words), run);
        }
        for (const std::vector<std::string> &job : jobs) {
            ASSERT_TRUE(pass.step(job, run));
            EXPECT_EQ(run.rc, 1) << pass.context(job, run);
        }
    }
    EXPECT_TRUE(readAll(game) == pass.original) << pass.where << ": the project changed the game";
    pass.tell();
}

// patch create (BPS and IPS) between the game and a poked copy, each patch applied back to the
// game, in place too; undo after each in-place change puts the game back byte for byte; a
// patch for another game, an undo with nothing to undo and one after the game changed
// elsewhere are refused and change no file.
TEST_P(CorpusSoak, PatchesAndUndo) {
    Pass pass(GetParam(), "patches and undo");
    ASSERT_FALSE(pass.original.empty());
    Dice dice(soakSeed(), GetParam(), -2);
    const std::string &game = pass.game;
    const std::string poked = pass.games + "poked.nes";
    Pass::writeBytes(poked, pass.original);
    CliRun run;

    // Pokes into the copy until it differs from the game (a poke may write the bytes it found).
    // The byte editor takes games of one CPU window only; a larger one is changed here instead.
    const int prg = prgBytes(pass.original);
    const int lowest = prg >= 0x8000 ? 0x8000 : 0x10000 - std::max(prg, 0x4000);
    bool poking = true;
    for (int n = dice.between(1, 4); n > 0 || readAll(poked) == pass.original; --n) {
        ASSERT_GT(n, -8) << pass.where << ": eight pokes left the copy as it was";
        std::vector<std::string> poke = {"poke", poked, dice.hex(dice.between(lowest, 0xFFF0), 4)};
        for (int b = dice.between(1, 6); b > 0; --b)
            poke.push_back(dice.hex(dice.below(256), 2));
        ASSERT_TRUE(pass.step(poke, run));
        if (run.rc == 1 && n > 0 && readAll(poked) == pass.original) {
            poking = false;
            break;
        }
        ASSERT_EQ(run.rc, 0) << pass.context(poke, run);
    }
    if (!poking) {
        std::vector<std::uint8_t> changed = pass.original;
        for (int n = dice.between(1, 4); n > 0; --n)
            changed[16 + static_cast<std::size_t>(dice.below(prg))] ^= 1 + dice.below(255);
        Pass::writeBytes(poked, changed);
    }
    const std::vector<std::uint8_t> pokedBytes = readAll(poked);

    for (const std::string format : {"bps", "ips"}) {
        SCOPED_TRACE(format);
        // By default the patch goes beside the changed game.
        const bool defaultOut = dice.chance(30);
        const std::string patch =
            defaultOut ? pass.games + "poked." + format : pass.out + "change." + format;
        std::vector<std::string> create = {"patch", "create", game, poked, "--format", format};
        if (!defaultOut) create.insert(create.end(), {"--out", patch});
        ASSERT_TRUE(pass.step(create, run));
        ASSERT_EQ(run.rc, 0) << pass.context(create, run);
        ASSERT_TRUE(fs::exists(patch)) << pass.context(create, run);

        const std::string applied = pass.out + "applied_" + format + ".nes";
        const std::vector<std::string> apply = {"patch", "apply", game, patch, "--out", applied};
        ASSERT_TRUE(pass.step(apply, run));
        ASSERT_EQ(run.rc, 0) << pass.context(apply, run);
        EXPECT_TRUE(readAll(applied) == pokedBytes)
            << "the patch applied to the game is not the poked copy\n"
            << pass.context(apply, run);

        // In place, and undone.
        const std::vector<std::string> inPlace = {"patch", "apply", game, patch, "--in-place"};
        ASSERT_TRUE(pass.step(inPlace, run));
        ASSERT_EQ(run.rc, 0) << pass.context(inPlace, run);
        EXPECT_TRUE(readAll(game) == pokedBytes) << pass.context(inPlace, run);
        ASSERT_TRUE(pass.step({"undo", game}, run));
        ASSERT_EQ(run.rc, 0) << pass.context({"undo", game}, run);
        ASSERT_TRUE(readAll(game) == pass.original) << "undo did not put the game back\n"
                                                    << pass.context({"undo", game}, run);
    }
    // A BPS patch checks the game it is for: the poked copy is another game.
    {
        const std::string patch = pass.out + "to_poked.bps";
        ASSERT_TRUE(pass.step({"patch", "create", game, poked, "--out", patch}, run));
        ASSERT_EQ(run.rc, 0) << pass.context({"patch", "create", game, poked}, run);
        const std::vector<std::string> wrong = {"patch", "apply", poked, patch, "--in-place"};
        ASSERT_TRUE(pass.step(wrong, run));
        EXPECT_EQ(run.rc, 1) << pass.context(wrong, run);
        const std::vector<std::string> crc = {
            "patch",   "create", game, poked, "--out", pass.out + "crc.bps", "--original-crc32",
            "00000000"};
        ASSERT_TRUE(pass.step(crc, run));
    }

    // Nothing left to undo in the game; the copy's pokes undone, one a run, back to the game.
    ASSERT_TRUE(pass.step({"undo", game}, run));
    EXPECT_EQ(run.rc, 1) << pass.context({"undo", game}, run);
    for (int n = 0; poking && readAll(poked) != pass.original; ++n) {
        ASSERT_LT(n, 8) << pass.where << ": undo never reached the game as shipped";
        ASSERT_TRUE(pass.step({"undo", poked}, run));
        ASSERT_EQ(run.rc, 0) << pass.context({"undo", poked}, run);
    }
    ASSERT_TRUE(pass.step({"undo", poked}, run));
    EXPECT_EQ(run.rc, 1) << pass.context({"undo", poked}, run);

    // A change made elsewhere after a journalled one: undo refuses and touches nothing.
    const std::vector<std::string> change =
        poking ? std::vector<std::string>{"poke", game, dice.hex(dice.between(lowest, 0xFFF0), 4),
                                          dice.hex(dice.below(256), 2)}
               : std::vector<std::string>{"patch", "apply", game, pass.out + "to_poked.bps",
                                          "--in-place"};
    ASSERT_TRUE(pass.step(change, run));
    ASSERT_EQ(run.rc, 0) << pass.context(change, run);
    std::vector<std::uint8_t> elsewhere = readAll(game);
    elsewhere.back() ^= 0x5A;
    Pass::writeBytes(game, elsewhere);
    ASSERT_TRUE(pass.step({"undo", game}, run));
    EXPECT_EQ(run.rc, 1) << pass.context({"undo", game}, run);
    EXPECT_TRUE(readAll(game) == elsewhere) << pass.context({"undo", game}, run);
    pass.tell(poking ? "" : " (the byte editor refuses the game: the copy changed here)");
}

// An export edited as a user would: one NOP at the start of a routine (and, half the time, one
// byte of data dropped further on in its file, so the bank keeps its size). Built with the
// folder's Makefile and "make patch" (which runs patch create), it links, or fails with the
// assembler's or linker's own error, never with a crash; a patch it made applies to the game.
TEST_P(CorpusSoak, EditedExport) {
    if (findTool("ca65").empty() || findTool("ld65").empty() || findTool("make").empty())
        GTEST_SKIP() << "ca65, ld65 or make is not installed";
    Pass pass(GetParam(), "edited export");
    ASSERT_FALSE(pass.original.empty());
    Dice dice(soakSeed(), GetParam(), -3);
    const std::string src = pass.out + "src/";
    const std::string base = GetParam().substr(0, GetParam().size() - 4);
    std::vector<std::string> exportArgs = {"export", pass.game, "--out-dir", src};
    for (const SettingInfo &info : settingsInfo()) {
        std::string value;
        if (dice.chance(15) && drawValue(dice, info, value) && info.name != "asmFileName" &&
            info.name != "asmFileExt")
            exportArgs.insert(exportArgs.end(), {"--set", info.name + "=" + value});
    }
    CliRun run;
    ASSERT_TRUE(pass.step(exportArgs, run));
    if (run.rc != 0) return; // refused, and the refusal changed nothing

    // The routines: a label line followed by an instruction.
    struct Routine {
        std::string file;
        std::size_t line;
    };
    std::vector<Routine> routines;
    std::map<std::string, std::vector<std::string>> texts;
    for (const auto &entry : fs::directory_iterator(src)) {
        if (entry.path().extension() != ".s") continue;
        std::vector<std::string> &lines = texts[entry.path().string()];
        std::istringstream in(readText(entry.path().string()));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            const std::string &l = lines[i], &next = lines[i + 1];
            const bool label =
                !l.empty() && l.back() == ':' && l.find_first_of(" \t;") == std::string::npos;
            const bool instruction = next.size() >= 4 && next[0] == '\t' &&
                                     std::isalpha(static_cast<unsigned char>(next[1])) &&
                                     std::isalpha(static_cast<unsigned char>(next[2])) &&
                                     std::isalpha(static_cast<unsigned char>(next[3])) &&
                                     (next.size() == 4 || next[4] == ' ' || next[4] == '\t');
            if (label && instruction) routines.push_back({entry.path().string(), i});
        }
    }
    ASSERT_FALSE(routines.empty()) << pass.where << ": no routine label in the source";
    const Routine &r = dice.pick(routines);
    std::vector<std::string> &lines = texts[r.file];
    const std::string edit = fs::path(r.file).filename().string() + ": NOP after " + lines[r.line];
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(r.line) + 1, "\tNOP");
    const bool balanced = dice.chance(50);
    if (balanced) { // drop the last value of the routine's segment's last .byte line
        std::size_t end = r.line + 2;
        while (end < lines.size() && lines[end].rfind(".segment", 0) != 0)
            ++end;
        for (std::size_t i = end; i-- > r.line + 2;) {
            std::string &l = lines[i];
            if (l.rfind("\t.byte ", 0) != 0) continue;
            const std::size_t comma = l.find_last_of(',');
            if (comma == std::string::npos)
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            else
                l.erase(comma);
            break;
        }
    }
    {
        std::ofstream f(r.file, std::ios::trunc);
        for (const std::string &l : lines)
            f << l << '\n';
    }

    const std::string log = pass.tmp.path("make.log");
    const int rc =
        makeWithLog(src, log, {"NES_ORVANE_CLI=" + std::string(ORVANE_CLI_BINARY), "patch"});
    const std::string output = readText(log);
    const std::string context = pass.where + ", " + edit +
                                (balanced ? ", a data byte dropped" : "") + "\nmake said:\n" +
                                output;
    ASSERT_GE(rc, 0) << "make did not run or did not exit\n" << context;
    for (const char *crash : {"Segmentation fault", "core dumped", "Aborted", "Sanitizer",
                              "runtime error", "terminate called"})
        ASSERT_EQ(output.find(crash), std::string::npos) << context;
    const std::string built = src + "build/" + base + ".nes",
                      patch = src + "build/" + base + ".bps";
    if (rc != 0) {
        // The build stopped in the assembler or the linker, with its own message, before any
        // patch was made.
        const bool toolError = output.find("ld65: Error:") != std::string::npos ||
                               output.find(": Error: ") != std::string::npos;
        EXPECT_TRUE(toolError) << "the build failed without an error of ca65 or ld65\n" << context;
        EXPECT_FALSE(fs::exists(patch)) << context;
        std::cout << edit << (balanced ? ", a data byte dropped" : "") << ": the build stopped\n"
                  << output;
        return;
    }
    ASSERT_TRUE(fs::exists(built) && fs::exists(patch)) << context;
    const std::vector<std::uint8_t> builtBytes = readAll(built);
    EXPECT_FALSE(builtBytes == pass.original) << "the NOP changed nothing\n" << context;
    // The Makefile's BPS patch and an IPS one made here each turn the game into the build.
    const std::string ips = pass.out + "edit.ips";
    ASSERT_TRUE(
        pass.step({"patch", "create", pass.game, built, "--format", "ips", "--out", ips}, run));
    ASSERT_EQ(run.rc, 0) << context << run.out << run.err;
    for (const std::string &p : {patch, ips}) {
        const std::string applied =
            pass.out + "applied" + fs::path(p).extension().string() + ".nes";
        const std::vector<std::string> apply = {"patch", "apply", pass.game, p, "--out", applied};
        ASSERT_TRUE(pass.step(apply, run));
        ASSERT_EQ(run.rc, 0) << pass.context(apply, run) << context;
        EXPECT_TRUE(readAll(applied) == builtBytes) << pass.context(apply, run) << context;
    }
    std::cout << edit << (balanced ? ", a data byte dropped" : "")
              << ": built, and both patches turn the game into the build\n";
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusSoak, testing::ValuesIn(corpusGames()),
                         [](const testing::TestParamInfo<std::string> &p) {
                             std::string n = p.param.substr(0, p.param.size() - 4);
                             for (char &c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusSoak);
