/*
 * Parses the nes-orvane-cli command line with CLI11 and runs one command. run first scans for the
 * command word: project goes to cmdProject with its own parser, and an unknown word gets a
 * spelling suggestion before CLI11 sees anything. It then adds one subcommand per kCommands row
 * plus the patch and undo commands, all binding into one Job, and parses. Patch commands run by
 * themselves and settings runs at once. Every other command has its project read and its paths and
 * settings prepared into job.ws by prepare, then runs under a StatusPrinter; the patch, settings
 * and table commands all return through finishOutput.
 */
#include "app/Cli.h"

#include "core/FileIo.h"
#include "core/Hex.h"
#include "core/Paths.h"
#include "core/SettingsTable.h"
#include "export/Export.h"
#include "project/ProjectFile.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

#ifndef ORVANE_VERSION
// Used only when the build defines no version, so --version still has something to print.
#define ORVANE_VERSION "0.0.0"
#endif

namespace orvane::cli {

namespace {

// Puts the game into the input field as "Copy to Output" with Name and Path ticked would,
// then applies --out-dir and every --set in order.
int prepare(Job &job, const std::string &outDir, const std::vector<std::string> &sets) {
    Workspace &ws = job.ws;
    const PathStyle style = ws.pathStyle;
    // Made absolute first, so the check and every output path derived from it use the full path,
    // whatever the working directory.
    job.game = absolutePath(job.game);
    // The path checker answers "x" for a path it refuses; that becomes a usage error before
    // anything in the workspace is set.
    if (retProperPathAndFln(job.game, 4, style) == "x")
        return usageError("GAME is not a usable file path: " + job.game);
    ws.txtInPathAndFln = job.game;
    // d.path is the default output folder and d.name the game's base name; the listing, bitmap and
    // game file names all start from that one name.
    const DerivedOutputs d = deriveFromInPath(job.game, 1, 1, style);
    ws.options.outPathText = d.path;
    ws.options.asmFileName = ws.options.bmpFileName = ws.options.nesFileName = d.name;
    if (!outDir.empty()) {
        std::string dir = absolutePath(outDir);
        // A trailing separator is added when missing: "/tmp/out" becomes "/tmp/out/", while
        // "/tmp/out/" is kept as it is.
        if (dir.back() != separatorOf(style)) dir += separatorOf(style);
        if (retProperPathAndFln(dir, 3, style) == "x")
            return usageError("--out-dir is not a usable directory path: " + dir);
        ws.options.outPathText = dir;
    }
    ws.txtOutPath = ws.options.outPathText;
    // Only insert binds IMAGE; for every other command bitmap stays empty and this is skipped.
    if (!job.bitmap.empty()) {
        job.bitmap = absolutePath(job.bitmap);
        if (retProperPathAndFln(job.bitmap, 4, style) == "x")
            return usageError("IMAGE is not a usable file path: " + job.bitmap);
        ws.txtInBmpPathAndFln = job.bitmap;
    }
    // Applied in order, so a later NAME=VALUE for the same name wins; the first bad one stops the
    // job with its error, leaving the earlier ones applied.
    for (const std::string &s : sets) {
        // Split at the first '=', so a value may hold '=' itself: "a=b=c" gives the name "a" and
        // the value "b=c".
        const size_t eq = s.find('=');
        if (eq == std::string::npos) return usageError("--set takes NAME=VALUE, got '" + s + "'");
        std::string err;
        if (!setOptionByName(ws.options, s.substr(0, eq), s.substr(eq + 1), err))
            return usageError(err);
    }
    // Copied again after the --set loop, in case a --set changed outPathText.
    ws.txtOutPath = ws.options.outPathText;
    return 0;
}

// Reads --project for the game, refused whole with every reason on standard error; its
// settings go before the --set ones.
int readProject(Job &job, std::vector<std::string> &sets) {
    job.projectFile = absolutePath(job.projectFile);
    auto project = std::make_shared<Project>();
    std::string note;
    std::vector<std::string> problems;
    // The game path is made absolute here as well, because prepare, which does that to job.game,
    // runs only after this.
    if (!readProjectForGame(absolutePath(job.game), job.projectFile, *project, note, problems)) {
        // The first problem is the Error line and the rest follow it indented; with no problems
        // listed, a general line is printed instead.
        std::fprintf(stderr, "Error: %s\n",
                     problems.empty() ? "the project is refused" : problems.front().c_str());
        for (std::size_t k = 1; k < problems.size(); ++k)
            std::fprintf(stderr, "  %s\n", problems[k].c_str());
        // Status 1, a refusal rather than a usage error; the job stops before prepare.
        return 1;
    }
    // The project's settings become NAME=VALUE words put in front of the --set ones, so prepare
    // applies them first and a --set of the same name overrides them: UseLabels=1 from the project
    // with --set UseLabels=0 ends as 0.
    std::vector<std::string> first;
    for (const auto &[name, value] : project->settings)
        first.push_back(name + "=" + value);
    sets.insert(sets.begin(), first.begin(), first.end());
    // Kept on the job only after a successful read.
    job.project = std::move(project);
    return 0;
}

// One row of the command table: run makes a subcommand from name and help, and calls handler when
// that subcommand is the one parsed.
struct Command {
    const char *name;
    const char *help;
    int (*handler)(Job &); // the exit status; the files written are left in job.written
    bool takesGame;        // GAME is read and checked before the handler runs
};

// The commands in the order the help lists them.
const Command kCommands[] = {
    {"disassemble", "write the assembly listing of the game", cmdDisassemble, true},
    {"export", "write the game as ca65 source that rebuilds it exactly", cmdExport, true},
    {"labels", "write the listing's label names for debuggers", cmdLabels, true},
    {"extract", "write the CHR pages as 16-colour bitmaps", cmdExtract, true},
    {"insert", "put a bitmap or PNG into a CHR page of the game", cmdInsert, true},
    {"analyse", "print the header analysis", cmdAnalyse, true},
    {"clean", "clean junk out of the iNES header", cmdClean, true},
    {"peek", "show the byte editor's view from ADDRESS", cmdPeek, true},
    {"poke", "write bytes from ADDRESS and save the game", cmdPoke, true},
    {"settings", "list every setting: name, default, allowed values, control", cmdSettings, false},
};

// Every command word in the order the help lists them: the table's, then the patch commands,
// which addPatchCommands sets up and runPatchCommands runs.
std::vector<std::string> commandNames() {
    std::vector<std::string> names;
    for (const Command &c : kCommands)
        names.push_back(c.name);
    // project is not listed: run hands that word to cmdProject before it consults this list.
    names.insert(names.end(), {"patch", "undo"});
    return names;
}

// Levenshtein distance kept in one row. Before each pass of the inner loop, row holds the
// distances from the first i-1 characters of a to each prefix of b, and diag carries the old value
// of row[j-1]. For example, "anlyse" to "analyse" is 1, one insertion.
std::size_t editDistance(const std::string &a, const std::string &b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diag = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            // The three choices are deleting a[i-1], inserting b[j-1], or substituting, which
            // costs nothing when the two characters match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] != b[j - 1])});
            diag = up;
        }
    }
    return row[b.size()];
}

// A first word that names no command: the nearest command by spelling, or by its start.
int unknownCommand(const std::string &typed) {
    std::string best;
    std::size_t bestDistance = 0;
    for (const std::string &name : commandNames()) {
        // A typed word that begins a command name counts as distance 0, so "dis" points to
        // "disassemble".
        const std::size_t d = name.rfind(typed, 0) == 0 ? 0 : editDistance(typed, name);
        // Only a strictly smaller distance replaces the best, so a tie keeps the name that comes
        // first in help order.
        if (best.empty() || d < bestDistance) {
            best = name;
            bestDistance = d;
        }
    }
    // A suggestion needs a distance of at most half the suggested name's length, rounded down.
    // "lables" is 2 from "labels", within 6 / 2 = 3, so it is suggested; a word farther off gets
    // the full list instead.
    if (bestDistance <= best.size() / 2)
        return usageError("unknown command '" + typed + "'; did you mean '" + best + "'?");
    std::string all;
    for (const std::string &name : commandNames())
        all += (all.empty() ? "" : ", ") + name;
    return usageError("unknown command '" + typed + "'; the commands are " + all);
}

// The exit status once everything printed has reached standard output: 1 when it could not
// be written (a full disk, a closed pipe), which a script would otherwise never learn.
int finishOutput(int rc) {
    // fflush sends what is still buffered, so a late write error shows here, and ferror also
    // catches an error from an earlier write, whose flag stays set on the stream.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return rc;
    std::fprintf(stderr, "Error: Standard output could not be written (%s).\n",
                 std::strerror(errno));
    return 1;
}

// The common end of each command's help: what it writes, where status lines, errors and written
// paths go, the exit statuses, and one example.
std::string footer(const std::string &writes, const std::string &example) {
    return "Writes: " + writes +
           "\nStandard output: the status lines; standard error: errors with their path, then"
           "\n  'Wrote PATH' for every file written (-q drops the progress lines and the paths)."
           "\nExit status: 0 done, 1 refused or stopped (the reason is a status line), 2 usage"
           " error.\nExample: " +
           example;
}

} // namespace

// Takes no game and prints at once in fixed-width columns; a value wider than its column pushes
// the rest of its line to the right rather than being cut.
int cmdSettings(Job &) {
    std::printf("%-26s %-8s %-44s %s\n", "NAME", "DEFAULT", "ALLOWED", "CONTROL");
    for (const SettingInfo &i : settingsInfo())
        std::printf("%-26s %-8s %-44s %s\n", i.name.c_str(), i.defaultValue.c_str(),
                    i.allowed.c_str(), i.control.c_str());
    return 0;
}
// first is the index of the word project in argv; the words before it are read there only for -q.
int cmdProject(int argc, char **argv, int first); // CliProject.cpp: words of its own

int run(int argc, char **argv) {
    CLI::App app{"NES Orvane: disassemble NES games, extract and insert CHR graphics, "
                 "analyse and clean iNES headers, peek and poke program bytes."};
    app.name("nes-orvane-cli");
    app.set_version_flag("--version", std::string("nes-orvane-cli ") + ORVANE_VERSION);
    // Exactly one top-level command; a line without one fails to parse and is a usage error.
    app.require_subcommand(1);
    app.fallthrough(); // -q may follow the command too
    app.set_help_all_flag("--help-all", "print the help of every command");
    bool quiet = false;
    app.add_flag("-q,--quiet", quiet,
                 "print no progress lines and no written paths; results (analyse, peek, settings) "
                 "and errors stay");
    // The first word that is no option names the command (the program's options take no value).
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        const std::string first = argv[i];
        // project is handed off before CLI11 parses anything; it parses the words from here on
        // with its own CLI::App, and its result is returned as it is.
        if (first == "project") return cmdProject(argc, argv, i);
        const std::vector<std::string> names = commandNames();
        // Checked before the subcommands are added, so a misspelt word gets the suggestion rather
        // than CLI11's own error.
        if (std::find(names.begin(), names.end(), first) == names.end())
            return unknownCommand(first);
        // Only the first such word is looked at; with none at all, the parse below reports the
        // missing command.
        break;
    }

    // Each name looked up below must match a kCommands row exactly, because operator[] on any
    // other name inserts and returns a null pointer.
    std::map<std::string, CLI::App *> sub;
    for (const Command &c : kCommands)
        sub[c.name] = app.add_subcommand(c.name, c.help);
    CLI::App *dis = sub["disassemble"], *exp = sub["export"], *lab = sub["labels"],
             *ext = sub["extract"], *ins = sub["insert"], *ana = sub["analyse"],
             *cln = sub["clean"], *peek = sub["peek"], *poke = sub["poke"],
             *settings = sub["settings"];

    // One job, one outDir and one sets for all subcommands: their options bind to the same fields,
    // and only the parsed command fills them.
    Job job;
    std::string outDir;
    std::vector<std::string> sets;
    // Every command takes GAME, and withOut adds --out-dir and --set. allow_extra_args(false)
    // makes each --set take one word, so in "--set A=1 game.nes" the game still lands in GAME.
    auto addCommon = [&](CLI::App *c, bool withOut) {
        c->add_option("GAME", job.game, "the iNES game file")->required();
        if (withOut) {
            c->add_option("--out-dir", outDir, "output directory (default: the game's own)");
            c->add_option("--set", sets, "set one field of the settings record, NAME=VALUE")
                ->allow_extra_args(false);
        }
    };

    // A code/data log and label files that correct and name the analysis.
    auto addFacts = [&](CLI::App *c, bool withLabels) {
        c->add_option("--cdl", job.cdl, "an emulator's code/data log of the game (FCEUX, Mesen)");
        if (withLabels)
            c->add_option("--labels", job.labelFiles,
                          "label names from an .nl, .mlb or ld65 .dbg file (repeatable)")
                ->allow_extra_args(false);
        c->add_option("--project", job.projectFile,
                      "a project file of the game: its ranges, names, comments, entry points, "
                      "bank placements and settings (before --set)");
    };
    addCommon(dis, true);
    addFacts(dis, true);
    // One flag shared by disassemble, export and labels; whichever of them was parsed sets it.
    bool allBanks = false;
    dis->add_flag("--all-banks", allBanks,
                  "list every PRG bank at its mapper's window (any mapper and size)");
    dis->footer(footer("the listing DIR/NAME.txt (NAME: the game's name without .nes; see "
                       "--set asmFileName, asmFileExt).",
                       "nes-orvane-cli disassemble ~/roms/game.nes --out-dir /tmp/out "
                       "--set UseLabels=0"));
    addCommon(exp, true);
    addFacts(exp, true);
    exp->add_flag("--verify", job.verify, "build the source with ca65 and ld65 and compare");
    exp->add_flag("--all-banks", allBanks,
                  "one source per PRG bank, each at its mapper's window (automatic for a game "
                  "the one-window listing refuses)");
    exp->footer(footer("DIR/NAME.s, DIR/NAME.cfg, DIR/NAME.chr (with CHR ROM) and DIR/Makefile; "
                       "a whole-ROM export adds DIR/NAME_bankNN.s for each PRG bank. "
                       "DIR defaults to the game's folder/NAME_src/.",
                       "nes-orvane-cli export ~/roms/game.nes --verify"));
    addCommon(lab, true);
    addFacts(lab, true);
    // labels fills job.labelFormat, while extract's option of the same name fills job.format.
    lab->add_option("--format", job.labelFormat,
                    "nl (FCEUX name lists, the default) or mlb (one Mesen label file)")
        ->check(CLI::IsMember({"nl", "mlb"}));
    lab->add_flag("--all-banks", allBanks,
                  "the labels of the whole-ROM listing, every PRG bank at its mapper's window");
    lab->footer(footer("FCEUX name lists DIR/GAME.nes.<bank>.nl and DIR/GAME.nes.ram.nl, or "
                       "DIR/NAME.mlb with --format mlb.",
                       "nes-orvane-cli labels ~/roms/game.nes --cdl ~/roms/game.cdl"));
    addCommon(ext, true);
    // Only 0 to 15 passes; cmdExtract copies a given value into bmpMaxPagesIndex.
    ext->add_option("--pages", job.pages, "Max Pages: 0 = All, N = the first N pages")
        ->check(CLI::Range(0, 15));
    ext->add_flag("--special-address", job.specialAddress, "Special Address for Graphics");
    ext->add_option("--format", job.format, "bmp (16-colour bitmaps, the default) or png")
        ->check(CLI::IsMember({"bmp", "png"}));
    ext->footer(footer("one image per CHR page, DIR/NAME_00.bmp, DIR/NAME_01.bmp, ... "
                       "(.png with --format png)",
                       "nes-orvane-cli extract ~/roms/game.nes --pages 1 --out-dir /tmp/gfx"));
    // insert adds GAME alone and then IMAGE, so its line reads GAME IMAGE; its own --out-dir and
    // --set match what withOut would add.
    addCommon(ins, false);
    ins->add_option("IMAGE", job.bitmap, "a 16-colour bitmap or a PNG of one page")->required();
    ins->add_option("--page", job.page, "the CHR page written (default: the first)")
        ->check(CLI::NonNegativeNumber);
    ins->add_option("--out-dir", outDir, "output directory (default: the game's own)");
    ins->add_option("--set", sets, "set one field of the settings record, NAME=VALUE")
        ->allow_extra_args(false);
    ins->footer(footer("the game file itself: its first CHR page (or page N), in place.",
                       "nes-orvane-cli insert ~/roms/game.nes /tmp/gfx/game_00.bmp"));
    addCommon(ana, false);
    ana->footer(footer("nothing; prints Mapper, PRG Size, CHR Size, Needs Cleaning, NMI, Reset "
                       "and BRK/IRQ, one a line.",
                       "nes-orvane-cli analyse ~/roms/game.nes"));
    addCommon(cln, false);
    // The two header choices exclude each other: giving both is a parse error, so cleanJob sees at
    // most one.
    CLI::Option *strip =
        cln->add_flag("--strip-byte7", job.stripByte7, "clear the low bits of byte 7");
    CLI::Option *mapper = cln->add_option("--mapper", job.mapper, "set the mapper number");
    strip->excludes(mapper);
    cln->footer(footer("the game file itself: header bytes 6-15, in place. Without a choice, a "
                       "header that would need one is left alone (exit 1).",
                       "nes-orvane-cli clean ~/roms/game.nes --strip-byte7"));
    addCommon(peek, false);
    // Kept so run can tell, after parsing, whether an ADDRESS was typed.
    CLI::Option *peekAddress =
        peek->add_option("ADDRESS", job.address, "CPU address in hex (default: the Reset vector)");
    peek->footer(footer("nothing; prints twelve 'ADDR: BB' lines and the instruction.",
                        "nes-orvane-cli peek ~/roms/game.nes C000"));
    addCommon(poke, false);
    poke->add_option("ADDRESS", job.address, "CPU address in hex")->required();
    poke->add_option("HEXBYTE", job.bytes, "bytes in hex")->required();
    poke->footer(footer("the game file itself: the program bytes from ADDRESS, in place.",
                        "nes-orvane-cli poke ~/roms/game.nes 8000 EA EA"));
    settings->footer(footer("nothing; prints one line per setting.", "nes-orvane-cli settings"));
    // The patch and undo subcommands, with the fields they bind, live in the returned
    // PatchCommands; runPatchCommands reads it after parsing.
    const std::shared_ptr<PatchCommands> patchCommands = addPatchCommands(app);
    // A line whose first word is project has already returned at the scan above; here project is a
    // subcommand that accepts any further words.
    app.add_subcommand("project", "names, comments and marked ranges kept in the game's project "
                                  "file; da65 info files in and out (see project --help)")
        ->allow_extras();

    // Help and version requests arrive as exceptions that app.exit prints and turns into their
    // status; any other parse error becomes a usage error with CLI11's message.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        return usageError(e.what());
    }

    // count() is nonzero only when the option was typed, which tells --mapper 0 from no --mapper
    // at all.
    job.mapperGiven = mapper->count() > 0;
    // poke requires ADDRESS, so its being parsed is enough; peek counts only a typed ADDRESS, and
    // otherwise shows from where the editor opens.
    job.addressGiven = peekAddress->count() > 0 || poke->parsed();
    job.quiet = quiet;
    // -1 means no patch command was parsed; any other value is the patch command's status.
    if (int rc = runPatchCommands(*patchCommands, quiet); rc >= 0) return finishOutput(rc);
    const Command *command = nullptr;
    // Picks the one parsed table command; every row's subcommand was added above, so sub[c.name]
    // is never null here.
    for (const Command &c : kCommands)
        if (sub[c.name]->parsed()) command = &c;
    if (!command) return usageError("a command is required");
    // settings needs no game, so it skips the project, the paths and the status printer.
    if (!command->takesGame) return finishOutput(command->handler(job));
    if (!job.projectFile.empty()) {
        // The project's settings come first, so --set still has the last word.
        if (int rc = readProject(job, sets); rc != 0) return rc;
    }
    // prepare needs the project's settings already at the front of sets.
    if (int rc = prepare(job, outDir, sets); rc != 0) return rc;
    // Fact files are made absolute after prepare; empty paths stay empty.
    if (!job.cdl.empty()) job.cdl = absolutePath(job.cdl);
    for (std::string &f : job.labelFiles)
        f = absolutePath(f);
    // Set after prepare, so --all-banks wins over any --set of AllBanks.
    if (allBanks) job.ws.options.AllBanks = 1;
    // Without --out-dir the export goes to defaultExportDir of the game and listing name; with it,
    // to the checked directory, which ends in a separator.
    job.exportDir = outDir.empty()
                        ? defaultExportDir(job.game, job.ws.options.asmFileName, job.ws.pathStyle)
                        : job.ws.options.outPathText;

    // Only a file of 16 bytes or more whose first four bytes read and differ from N, E, S, 0x1A
    // gets the warning; the command runs either way.
    std::vector<std::uint8_t> signature;
    if (fileLength(job.game) >= 16 && readBytes(job.game, 0, 4, signature) &&
        signature != std::vector<std::uint8_t>{'N', 'E', 'S', 0x1A})
        std::fprintf(stderr,
                     "Warning: no iNES signature; treating the first 16 bytes as a header.\n");

    // -q drops the progress lines; results (analyse, peek, settings) and errors stay.
    StatusPrinter printer(job.ws, quiet ? nullptr : stdout);
    // The export directory goes to the printer only when export was the command; otherwise that
    // entry is empty.
    printer.setFactPaths({job.cdl, job.labelFiles, exp->parsed() ? job.exportDir : ""});
    const int rc = command->handler(job);
    // Flushed before the stop report and the Wrote lines, so the status lines come out first.
    printer.flush();
    // A script reads the exit status alone: a refusal always leaves a line on standard error.
    if (rc == 1) printer.reportStop(job.refusal);
    // Written paths go to standard error in job.written order.
    if (!quiet)
        for (const std::string &f : job.written)
            std::fprintf(stderr, "Wrote %s\n", f.c_str());
    return finishOutput(rc);
}

} // namespace orvane::cli
