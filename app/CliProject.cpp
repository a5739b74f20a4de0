// The project command: what a user decides about a game (names, comments, marked ranges,
// entry points), kept in the game's project file, and da65 info files in and out.
#include "app/Cli.h"

#include "core/BankLayout.h"
#include "core/FileIo.h"
#include "project/InfoFile.h"
#include "project/LabelImport.h"
#include "project/ProjectFile.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace orvane::cli {

namespace {

// Progress lines of the command on standard output; -q drops them and the written paths.
class Say {
  public:
    explicit Say(bool quiet) : quiet_(quiet) {}
    // The printf format attribute lets the compiler check each call's arguments; fmt is argument 2
    // because this counts as argument 1.
    __attribute__((format(printf, 2, 3))) void operator()(const char *fmt, ...) const {
        if (quiet_) return;
        va_list args;
        va_start(args, fmt);
        std::vfprintf(stdout, fmt, args);
        va_end(args);
    }
    // Written paths go to standard error and progress lines to standard output; quiet drops both.
    void wrote(const std::string &path) const {
        if (!quiet_) std::fprintf(stderr, "Wrote %s\n", path.c_str());
    }

  private:
    bool quiet_;
};

// Status 1, a refusal, with one Error line on standard error.
int refuse(const std::string &msg) {
    std::fprintf(stderr, "Error: %s\n", msg.c_str());
    return 1;
}

// The reason comes first, then each problem on its own line indented by two spaces; an empty
// problems list leaves the reason alone.
int refuse(const std::string &what, const std::vector<std::string> &problems) {
    std::fprintf(stderr, "Error: %s\n", what.c_str());
    for (const std::string &p : problems)
        std::fprintf(stderr, "  %s\n", p.c_str());
    return 1;
}

// Whole kilobytes when the size divides by 1024, bytes otherwise: 32768 gives "32 KB", 1000 gives
// "1000 bytes", and 0 gives "0 KB".
std::string kb(std::int64_t bytes) {
    return bytes % 1024 == 0 ? std::to_string(bytes / 1024) + " KB"
                             : std::to_string(bytes) + " bytes";
}

// Eight upper-case hex digits with leading zeros: 0x1A2B gives "00001A2B".
std::string hex8(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// Ranges no longer cover `cut`: those inside it go, those reaching into it are trimmed (a
// range around it is split in two). A split table cannot be cut; false names it in `error`.
bool unmark(std::vector<ProjectRange> &ranges, const ProjectRange &cut, int &touched,
            std::string &error) {
    // Built apart and moved in only at the end, so a refusal leaves ranges as they were.
    std::vector<ProjectRange> out;
    // Counts the ranges in cut's bank that the cut reached, whether dropped, trimmed or split.
    touched = 0;
    for (const ProjectRange &r : ranges) {
        // A split table's high half runs from high for as many bytes as its low half: with
        // C000-C01F and high C100 it is C100-C11F, and a cut reaching only that half still counts
        // as a hit.
        const bool halfHit = r.type == RangeType::Split && r.bank == cut.bank &&
                             r.high <= cut.end && r.high + (r.end - r.start) >= cut.start;
        // Kept as it is when it lies in another bank, or when neither of its halves overlaps cut.
        if (r.bank != cut.bank || ((r.end < cut.start || r.start > cut.end) && !halfHit)) {
            out.push_back(r);
            continue;
        }
        ++touched;
        if (r.type == RangeType::Split) {
            // Dropped only when both halves lie wholly inside cut.
            const bool whole = r.start >= cut.start && r.end <= cut.end && r.high >= cut.start &&
                               r.high + (r.end - r.start) <= cut.end;
            if (!whole) {
                error = "the split table " + rangeText(r) + " lies partly in " + rangeText(cut) +
                        "; unmark the whole table (both halves) first";
                return false;
            }
            continue;
        }
        // A range reaching into cut keeps the parts outside it: cutting 8010-801F out of 8000-80FF
        // leaves 8000-800F and 8020-80FF, so one range becomes two.
        if (r.start < cut.start) {
            ProjectRange before = r;
            before.end = cut.start - 1;
            out.push_back(before);
        }
        if (r.end > cut.end) {
            ProjectRange after = r;
            after.start = cut.end + 1;
            out.push_back(after);
        }
    }
    ranges = std::move(out);
    return true;
}

// Prints through say, so the caller decides whether anything shows; cmdProject passes a Say that
// never drops lines.
void printSummary(const Say &say, const std::string &path, bool saved, const Project &p) {
    say("Project: %s%s\n", path.c_str(), saved ? "" : " (not saved yet)");
    say("Game: %s, PRG %s (CRC-32 %s), CHR %s (CRC-32 %s)\n", p.game.file.c_str(),
        kb(p.game.prgSize).c_str(), hex8(p.game.prgCrc).c_str(), kb(p.game.chrSize).c_str(),
        hex8(p.game.chrCrc).c_str());
    // Counts per type name, listed in the map's sorted order of names, each count before its name,
    // after the total.
    std::map<std::string, int> types;
    for (const ProjectRange &r : p.ranges)
        ++types[rangeTypeName(r.type)];
    std::string kinds;
    for (const auto &[name, n] : types)
        kinds += (kinds.empty() ? " (" : ", ") + std::to_string(n) + " " + name;
    say("Ranges: %zu%s\n", p.ranges.size(), kinds.empty() ? "" : (kinds + ")").c_str());
    say("Labels: %zu\n", p.labels.size());
    say("Comments: %zu on lines, %zu blocks\n", p.lineComments.size(), p.blockComments.size());
    say("Entry points: %zu\n", p.entries.size());
    say("Bank placements: %zu\n", p.banks.size());
    say("Settings: %zu\n", p.settings.size());
    for (const ProjectRange &r : p.ranges) {
        std::string line = "  " + rangeText(r) + " " + rangeTypeName(r.type);
        // A split table also names where its high bytes start.
        if (r.type == RangeType::Split)
            line += " (high bytes from " + placeText({r.bank, r.high}) + ")";
        say("%s [%s]\n", line.c_str(), sourceName(r.source));
    }
    // A label's comment, when there is one, follows after "  ; ".
    for (const ProjectLabel &l : p.labels)
        say("  %s %s%s [%s]\n", placeText(l.at).c_str(), l.name.c_str(),
            l.comment.empty() ? "" : ("  ; " + l.comment).c_str(), sourceName(l.source));
}

} // namespace

int cmdProject(int argc, char **argv, int first) {
    CLI::App app{"Keep what you know about a game (names, comments, marked ranges, entry points) "
                 "in its project file, <name>.orvane beside the game; read and write da65 info "
                 "files. Without a subcommand: print a summary."};
    app.name("nes-orvane-cli project");
    // Zero or one subcommand; with none, the summary is printed.
    app.require_subcommand(0, 1);
    std::string game, projectPath;
    app.add_option("GAME", game, "the iNES game file (never changed)")->required();
    app.add_option("--project", projectPath, "the project file (default: GAME's name .orvane)");
    bool quiet = false;
    app.add_flag("-q,--quiet", quiet, "print no progress lines and no written paths");
    // argv is parsed from the word project on, so a -q typed before it is seen only by this scan:
    // "nes-orvane-cli -q project game.nes" is quiet.
    for (int i = 1; i < first; ++i) // -q before the command word
        quiet = quiet || std::string(argv[i]) == "-q" || std::string(argv[i]) == "--quiet";

    // Shared by the subcommands; only the parsed one fills the variables it binds.
    std::string addr, name, comment, rangeArg, typeArg, highArg;
    // A label covers one byte unless --size says more, up to 65536.
    int size = 1;
    // Stays -1 unless BANK or a --bank is given, and is passed on as it is.
    int bank = -1;
    std::vector<std::string> files;
    std::string infoOut;
    CLI::App *nameCmd = app.add_subcommand("name", "name a place: project GAME name ADDR NAME");
    nameCmd->add_option("ADDR", addr, "[bank:]address in hex")->required();
    nameCmd->add_option("NAME", name, "a ca65 symbol")->required();
    CLI::Option *commentOpt = nameCmd->add_option("--comment", comment, "a comment for the label");
    nameCmd->add_option("--size", size, "bytes named from ADDR on")->check(CLI::Range(1, 65536));
    CLI::App *commentCmd = app.add_subcommand(
        "comment", "comment a line: project GAME comment ADDR TEXT ('' removes)");
    commentCmd->add_option("ADDR", addr, "[bank:]address in hex")->required();
    commentCmd->add_option("TEXT", comment, "the comment")->required();
    CLI::App *blockCmd = app.add_subcommand(
        "block", "lines above a place: project GAME block ADDR TEXT (\\n between lines; '' "
                 "removes)");
    blockCmd->add_option("ADDR", addr, "[bank:]address in hex")->required();
    blockCmd->add_option("TEXT", comment, "the lines")->required();
    std::string windowArg;
    CLI::App *placeCmd =
        app.add_subcommand("place", "show a bank in a window: project GAME place BANK WINDOW");
    placeCmd->add_option("BANK", bank, "the bank number")->required();
    placeCmd->add_option("WINDOW", windowArg, "the window's first CPU address in hex")->required();
    CLI::App *markCmd = app.add_subcommand("mark", "mark a range: project GAME mark RANGE TYPE");
    markCmd->add_option("RANGE", rangeArg, "[bank:]start-end in hex")->required();
    markCmd->add_option("TYPE", typeArg, rangeTypeNames())->required();
    markCmd->add_option("--high", highArg, "split: the first address of the high bytes");
    CLI::App *unmarkCmd = app.add_subcommand("unmark", "take marks off a range");
    unmarkCmd->add_option("RANGE", rangeArg, "[bank:]start-end in hex")->required();
    CLI::App *entryCmd = app.add_subcommand("entry", "trace from ADDR too");
    entryCmd->add_option("ADDR", addr, "[bank:]address in hex")->required();
    CLI::App *importCmd = app.add_subcommand(
        "import", "read da65 info files, label files (.nl, .mlb, .dbg) and code/data logs (.cdl) "
                  "into the project");
    importCmd->add_option("FILE", files, "da65 info files, label files and code/data logs")
        ->required();
    importCmd->add_option("--bank", bank, "the bank their addresses from $8000 on belong to");
    CLI::App *exportCmd = app.add_subcommand("export-info", "write a da65 info file");
    exportCmd->add_option("FILE", infoOut, "the info file to write")->required();
    exportCmd->add_option("--bank", bank, "the bank it describes (needed above 32 KB of PRG)");
    app.footer("Types: " + rangeTypeNames() +
               "\nWrites: the project file (never the game); export-info writes FILE."
               "\nExit status: 0 done, 1 refused or stopped (nothing written), 2 usage error."
               "\nExample: nes-orvane-cli project game.nes mark C000-C01F words");

    try {
        // CLI11 takes argv[first], the word project, as the program name, so parsing starts at
        // GAME.
        app.parse(argc - first, argv + first);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        return usageError(e.what());
    }

    // The project path defaults to one derived from the absolute game path; a given project path
    // is made absolute too.
    game = absolutePath(game);
    projectPath = projectPath.empty() ? defaultProjectPath(game) : absolutePath(projectPath);
    const Say say(quiet);
    OpenedProject opened;
    std::vector<std::string> refusal;
    // The first reason becomes the Error line and the others follow it.
    if (!openProject(game, projectPath, opened, refusal)) {
        const std::string first = refusal.front();
        refusal.erase(refusal.begin());
        return refuse(first, refusal);
    }
    // A note from opening is a progress line, so -q drops it.
    if (!opened.note.empty()) say("%s\n", opened.note.c_str());
    Project &p = opened.project;
    // bankLimit is what checkProject and mergeProject check the edited project against.
    const std::int32_t bankLimit = opened.bankLimit;
    // Passed to the summary, which adds "(not saved yet)" when it is false.
    const bool exists = opened.existed;
    std::string error;

    // On a bad address it prints the usage error and returns false; each caller then returns 2
    // itself.
    auto place = [&](const std::string &text, Place &out) {
        if (parsePlace(text, out)) return true;
        usageError("'" + text + "' is not an address ([bank:]address in hex)");
        return false;
    };
    // Every edit goes through here. The whole project is checked against bankLimit first, so a
    // refused edit writes nothing; then it is sorted and saved, and the done line and the written
    // path are printed.
    auto save = [&](Project &edited, const std::string &done) {
        std::vector<std::string> problems;
        if (!checkProject(edited, bankLimit, problems))
            return refuse("nothing was written", problems);
        edited.sort();
        if (!saveProjectFile(projectPath, edited))
            return refuse("Attempt failed: the project file cannot be written: " + projectPath);
        say("%s\n", done.c_str());
        say.wrote(projectPath);
        return 0;
    };

    if (nameCmd->parsed()) {
        ProjectLabel l;
        if (!place(addr, l.at)) return 2;
        l.name = name;
        l.size = size;
        // One label per place: an old label at the same place is replaced, and its comment is kept
        // unless --comment was given, even as an empty --comment.
        for (auto it = p.labels.begin(); it != p.labels.end(); ++it)
            if (it->at == l.at) {
                if (commentOpt->count() == 0) comment = it->comment; // keep the old comment
                p.labels.erase(it);
                break;
            }
        l.comment = comment;
        // Appended at the end; save sorts the project before writing it.
        p.labels.push_back(l);
        return save(p, "Named " + placeText(l.at) + " " + name + ".");
    }
    if (commentCmd->parsed() || blockCmd->parsed()) {
        const bool block = blockCmd->parsed();
        std::vector<ProjectComment> &list = block ? p.blockComments : p.lineComments;
        ProjectComment c;
        if (!place(addr, c.at)) return 2;
        c.text = comment;
        // Each typed backslash-n pair becomes a newline, and at then moves past it, so a text
        // typed as a, backslash-n, b is stored as two lines.
        if (block) // typed on one line: "\n" starts the next
            for (std::size_t at = 0; (at = c.text.find("\\n", at)) != std::string::npos;)
                c.text.replace(at, 2, "\n"), ++at;
        // At most one comment per place and kind: an old one is removed first, and an empty TEXT
        // leaves it removed.
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->at == c.at) {
                list.erase(it);
                break;
            }
        if (!comment.empty()) list.push_back(c);
        const std::string what = block ? "block comment" : "comment";
        return save(
            p, (comment.empty() ? "Removed the " + what + " at " : "Added the " + what + " at ") +
                   placeText(c.at) + ".");
    }
    if (placeCmd->parsed()) {
        Place window;
        if (!place(windowArg, window)) return 2;
        // A window is a plain CPU address: "8:C000" is refused, while "C000" is taken.
        if (window.bank >= 0) return usageError("a window is a CPU address without a bank");
        ProjectBank b;
        b.bank = bank;
        b.window = window.addr;
        // One placement per bank: a new one for the same bank replaces the old.
        for (auto it = p.banks.begin(); it != p.banks.end(); ++it)
            if (it->bank == bank) {
                p.banks.erase(it);
                break;
            }
        p.banks.push_back(b);
        return save(p, "Bank " + std::to_string(bank) + " is shown at " + placeText(window) + ".");
    }
    if (markCmd->parsed() || unmarkCmd->parsed()) {
        ProjectRange r;
        if (!parseRange(rangeArg, r))
            return usageError("'" + rangeArg + "' is not a range ([bank:]start-end in hex)");
        int touched = 0;
        // mark first unmarks its own range, so the new mark replaces whatever overlapped it;
        // unmark stops after this step.
        if (!unmark(p.ranges, r, touched, error)) return refuse(error);
        if (unmarkCmd->parsed())
            return save(p, "Unmarked " + rangeText(r) + " (" + std::to_string(touched) +
                               (touched == 1 ? " range)." : " ranges)."));
        // A usage error from here on saves nothing, so the unmark above has only changed p in
        // memory.
        if (!rangeTypeFromName(typeArg, r.type))
            return usageError("'" + typeArg + "' is not a range type; the types are " +
                              rangeTypeNames());
        // A split table also clears the marks on its high half, which has the low half's length:
        // C000-C01F with --high C100 clears C100-C11F as well.
        if (r.type == RangeType::Split) {
            Place high;
            if (highArg.empty()) return usageError("a split table needs --high ADDR");
            if (!place(highArg, high)) return 2;
            // The high half may name a bank only when it is the table's own bank.
            if (high.bank >= 0 && high.bank != r.bank)
                return usageError("both halves of a split table lie in one bank");
            r.high = high.addr;
            ProjectRange highHalf = r;
            highHalf.start = r.high;
            highHalf.end = r.high + (r.end - r.start);
            highHalf.type = RangeType::Data;
            // A high half that would end past FFFF is not unmarked here; the table still goes to
            // save, where the whole project is checked.
            if (highHalf.end <= 0xFFFF && !unmark(p.ranges, highHalf, touched, error))
                return refuse(error);
        } else if (!highArg.empty()) {
            return usageError("--high belongs to a split table");
        }
        p.ranges.push_back(r);
        return save(p, "Marked " + rangeText(r) + " as " + rangeTypeName(r.type) + ".");
    }
    if (entryCmd->parsed()) {
        ProjectEntry e;
        if (!place(addr, e.at)) return 2;
        // An entry point that is already there is reported and nothing is saved; the status is 0.
        for (const ProjectEntry &old : p.entries)
            if (old.at == e.at) {
                say("%s is an entry point already.\n", placeText(e.at).c_str());
                return 0;
            }
        p.entries.push_back(e);
        return save(p, "Added the entry point " + placeText(e.at) + ".");
    }
    if (importCmd->parsed()) {
        InfoTarget target;
        target.bank = bank;
        // Imports merge into a copy, and p and the file stay untouched unless every file is
        // accepted, since any refusal returns before save.
        Project merged = p;
        std::size_t ranges = 0, labels = 0;
        // Label files are told by their names, as the debuggers and ld65 name them; they are
        // read together, so their names are settled over all of them.
        std::vector<std::string> labelFiles, infoFiles, logFiles;
        for (const std::string &f : files) {
            const auto dot = f.find_last_of('.');
            // The extension is what follows the last dot, compared case-sensitively: "game.NL" is
            // read as an info file, and so is a name with no dot.
            const std::string ext = dot == std::string::npos ? "" : f.substr(dot);
            (ext == ".nl" || ext == ".mlb" || ext == ".dbg" ? labelFiles
             : ext == ".cdl"                                ? logFiles
                                                            : infoFiles)
                .push_back(absolutePath(f));
        }
        // Code/data logs go first, each merged at once and read with the bank placements merged so
        // far; then all label files together; then each info file.
        for (const std::string &path : logFiles) {
            Project read;
            std::vector<std::string> problems, notes;
            if (!importCodeDataLog(game, path, merged.banks, read, problems, notes) ||
                !mergeProject(merged, read, bankLimit, problems))
                return refuse("nothing was imported; " + path + " is refused", problems);
            for (const std::string &n : notes)
                say("%s\n", n.c_str());
            // Only ranges are counted from a log and only labels from the label files; info files
            // add to both counts.
            ranges += read.ranges.size();
        }
        if (!labelFiles.empty()) {
            Project read;
            std::vector<std::string> problems, notes;
            if (!importLabelFiles(game, labelFiles, read, problems, notes) ||
                !mergeProject(merged, read, bankLimit, problems))
                return refuse("nothing was imported; the label files are refused", problems);
            for (const std::string &n : notes)
                say("%s\n", n.c_str());
            labels += read.labels.size();
        }
        for (const std::string &path : infoFiles) {
            const std::string &f = path;
            std::vector<std::uint8_t> bytes;
            // A negative length, or one above kMaxProjectFileBytes, is refused before the file is
            // read whole.
            if (fileLength(path) < 0 || fileLength(path) > kMaxProjectFileBytes ||
                !readFile(path, bytes))
                return refuse("the info file cannot be read: " + path);
            Project read;
            std::vector<std::string> problems, notes;
            // The text is the file's raw bytes, read for the bank that --bank gave target.
            if (!parseInfoText(std::string(bytes.begin(), bytes.end()), target, read, problems,
                               notes) ||
                !mergeProject(merged, read, bankLimit, problems))
                return refuse("nothing was imported; " + path + " is refused", problems);
            for (const std::string &n : notes)
                say("%s: %s\n", f.c_str(), n.c_str());
            ranges += read.ranges.size();
            labels += read.labels.size();
        }
        return save(merged, "Imported " + std::to_string(ranges) + " ranges and " +
                                std::to_string(labels) + " labels.");
    }
    if (exportCmd->parsed()) {
        InfoTarget target;
        // infoTargetOf decides from the game and --bank which bank is described; its error is a
        // usage error.
        if (!infoTargetOf(game, bank, target, error)) return usageError(error);
        std::vector<std::string> notes;
        const std::string text = infoText(p, target, notes);
        for (const std::string &n : notes)
            say("%s\n", n.c_str());
        const std::string out = absolutePath(infoOut);
        // As every other writer, it never replaces what it reads (nor the project file that
        // is not saved yet).
        if (out == projectPath || sameFile(out, game) || sameFile(out, projectPath))
            return refuse("Attempt failed: the info file would replace the game or the project "
                          "file: " +
                          out);
        if (!writeNewFile(out, text))
            return refuse("Attempt failed: the info file cannot be written: " + out);
        // Only the written path is printed; export-info never saves the project.
        say.wrote(out);
        return 0;
    }
    printSummary(Say(false), projectPath, exists, p); // a result: -q keeps it
    return 0;
}

} // namespace orvane::cli
