// A corpus soak: every command on every corpus game under many random settings, drawn from the
// settings table with their allowed values. Nothing may crash; a command that refuses (or
// rejects its arguments) leaves every file as it was; a command that completes changes no file
// but those it reports as written; an export asked to verify rebuilds the game byte for byte;
// an image extracted and inserted back changes no byte.
//
// Reproducible: the seed is printed, and a failure names the game, the combination and the
// command line. ORVANE_SOAK_SEED and ORVANE_SOAK_COMBOS choose another seed and count.
#include "app/Cli.h"
#include "core/SettingsTable.h"
#include "export/Verify.h"
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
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

#include <sys/stat.h>

using namespace orvane;
using namespace orvane::test;

namespace {

namespace fs = std::filesystem;

#ifndef ORVANE_SOAK_COMBOS
#define ORVANE_SOAK_COMBOS 50
#endif

constexpr std::uint64_t kDefaultSeed = 20261214;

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
    return {rc, std::move(out), std::move(err)};
}

// Every file and folder under `dir`: the game file with its bytes (it is written in place,
// and a timestamp may not move within a clock tick), any other file with its size, inode
// and modification time (the program writes those only as new files renamed into place),
// without reading every listing and image again for each command.
Snapshot fingerprints(const std::string &dir, const std::string &game) {
    Snapshot all;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        struct stat st {};
        const std::string rel = fs::relative(it->path(), dir).string();
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            all[rel] = "<folder>";
        } else if (it->path() == game) {
            const std::vector<std::uint8_t> b = readAll(game);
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
void runStep(const std::string &root, const std::string &game, const std::string &where,
             const Step &step, CliRun &run) {
    const Snapshot before = fingerprints(root, game);
    run = step.modelSettings.empty() ? runCli(step.args) : runModel(step.args, step.modelSettings);
    const Snapshot after = fingerprints(root, game);
    std::string context = where + ": " + quoted(step.args);
    for (const std::string &nv : step.modelSettings)
        context += " [in-process, " + nv + "]";
    context += "\n" + run.out + run.err;
    ASSERT_TRUE(run.rc == 0 || run.rc == 1 || (run.rc == 2 && step.mayBeUsageError)) << context;
    if (run.rc != 0) {
        ASSERT_EQ(differences(before, after), "") << "a refusal changed files\n" << context;
    }
    std::set<std::string> wrote = written(run.err, root);
    // In-process, nothing reports what it wrote; clean and poke may write the game.
    if (!step.modelSettings.empty() && (step.args[0] == "clean" || step.args[0] == "poke"))
        wrote.insert(fs::relative(game, root).string());
    for (const std::string &p : changedPaths(before, after)) {
        // The export's source folder is the one folder a command makes.
        const bool madeFolder = after.count(p) && after.at(p) == "<folder>";
        ASSERT_TRUE(wrote.count(p) || madeFolder) << "changed but not reported: " << p << "\n"
                                                  << context;
    }
}

class CorpusSoak : public testing::TestWithParam<std::string> {};

} // namespace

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
            runStep(root, game, where, step, run);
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
            runStep(root, game, where, step, run);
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

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusSoak, testing::ValuesIn(corpusGames()),
                         [](const testing::TestParamInfo<std::string> &p) {
                             std::string n = p.param.substr(0, p.param.size() - 4);
                             for (char &c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusSoak);
