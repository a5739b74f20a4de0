// patch create, patch apply and undo: IPS and BPS patches, and the undo journal.
#include "app/Cli.h"

#include "core/FileIo.h"
#include "core/Paths.h"
#include "core/UndoJournal.h"
#include "patch/PatchJob.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

namespace orvane::cli {

// Filled by the options addPatchCommands binds and read by runPatchCommands after parsing. create
// and apply share out, apply and undo share game, and format starts as bps.
struct PatchCommands {
    CLI::App *create = nullptr, *apply = nullptr, *undo = nullptr;
    std::string original, modified, game, patch, out, format = "bps", originalCrc;
    bool inPlace = false;
};

namespace {

// The file paths a command names, made absolute and checked as the windows check them.
bool usablePaths(std::vector<std::pair<const char *, std::string *>> paths, int &rc) {
    // paths pairs each label with a pointer into the caller's fields, which are rewritten in
    // place.
    for (auto &[what, path] : paths) {
        // An empty path was not given, either because it belongs to another command or because
        // --out was left out, so it is skipped.
        if (path->empty()) continue;
        *path = absolutePath(*path);
        if (retProperPathAndFln(*path, 4, nativePathStyle()) == "x") {
            // Stops at the first refused path, with rc holding the usage error's status.
            rc = usageError(std::string(what) + " is not a usable file path: " + *path);
            return false;
        }
    }
    return true;
}

// The file a refusal of these commands is about.
std::string refusalPath(const PatchCommands &c, const std::string &line) {
    // Tested in this order: "Original", "Modified", "patch file" or "output file" (both mean
    // --out), "journal", then "atch", which catches "Patch" and "patch" alike; anything else is
    // the game. "patch file" must be tested before "atch", or that line would name the patch being
    // read instead of the one written.
    auto has = [&](const char *s) { return line.find(s) != std::string::npos; };
    if (has("Original")) return c.original;
    if (has("Modified")) return c.modified;
    if (has("patch file") || has("output file")) return c.out;
    if (has("journal")) return journalPathOf(c.game);
    if (has("atch")) return c.patch;
    return c.game;
}

} // namespace

std::shared_ptr<PatchCommands> addPatchCommands(CLI::App &app) {
    auto c = std::make_shared<PatchCommands>();
    CLI::App *patch =
        app.add_subcommand("patch", "make an IPS or BPS patch, or apply one to a game");
    // patch alone is a usage error: one of create or apply must follow.
    patch->require_subcommand(1);
    c->create =
        patch->add_subcommand("create", "write the patch that turns ORIGINAL into MODIFIED");
    c->create->add_option("ORIGINAL", c->original, "the game as it was")->required();
    c->create->add_option("MODIFIED", c->modified, "the game as it is now")->required();
    c->create
        ->add_option("--format", c->format,
                     "bps (the default: checks the game, any size) or ips (no checks, files up "
                     "to 16 MB)")
        ->check(CLI::IsMember({"bps", "ips"}));
    c->create->add_option("--out", c->out, "the patch file (default: MODIFIED's name, .bps/.ips)");
    c->create
        ->add_option("--original-crc32", c->originalCrc,
                     "refuse unless ORIGINAL has this CRC-32 (8 hex digits), as an exported "
                     "Makefile's patch target asks")
        ->check([](const std::string &v) {
            return v.size() == 8 &&
                           v.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos
                       ? std::string()
                       : std::string("a CRC-32 is 8 hex digits");
        });
    c->create->footer("Writes: the patch file, a new file.\nExit status: 0 done, 1 refused, 2 "
                      "usage error.\nExample: nes-orvane-cli patch create game.nes hack.nes");
    c->apply = patch->add_subcommand("apply", "apply an IPS or BPS patch to a game");
    c->apply->add_option("GAME", c->game, "the iNES game file")->required();
    c->apply->add_option("PATCH", c->patch, "the .bps or .ips patch")->required();
    CLI::Option *out = c->apply->add_option(
        "--out", c->out, "the patched game, a new file (default: GAME's name with _patched)");
    // --in-place and --out exclude each other; with neither, runPatchCommands picks a default
    // --out.
    c->apply->add_flag("--in-place", c->inPlace, "patch GAME itself (undo puts it back)")
        ->excludes(out);
    c->apply->footer(
        "Writes: the patched game as a new file, or GAME itself with --in-place (recorded in "
        "the undo journal).\nA BPS patch for another game is refused before anything is "
        "written; IPS patches carry no checksums.\nExit status: 0 done, 1 refused, 2 usage "
        "error.\nExample: nes-orvane-cli patch apply game.nes hack.bps --out hacked.nes");
    // undo is a top-level command, not under patch, and shares game with apply.
    c->undo = app.add_subcommand("undo", "put back the last in-place change of the game");
    c->undo->add_option("GAME", c->game, "the iNES game file")->required();
    c->undo->footer("Writes: the game itself and its undo journal (.GAME.undo beside it).\nOnly "
                    "when the game is still what the last change left; each undo goes one "
                    "change further back.\nExit status: 0 done, 1 refused, 2 usage "
                    "error.\nExample: nes-orvane-cli undo game.nes");
    return c;
}

int runPatchCommands(PatchCommands &c, bool quiet) {
    const bool create = c.create->parsed(), apply = c.apply->parsed(), undo = c.undo->parsed();
    // -1 tells run that no patch command was parsed and it should go on.
    if (!create && !apply && !undo) return -1;
    int rc = 0;
    // Checked before the defaults are filled, so only the paths that were typed are checked.
    if (!usablePaths({{"ORIGINAL", &c.original},
                      {"MODIFIED", &c.modified},
                      {"GAME", &c.game},
                      {"PATCH", &c.patch},
                      {"--out", &c.out}},
                     rc))
        return rc;
    const PatchFormat format = c.format == "ips" ? PatchFormat::Ips : PatchFormat::Bps;
    // Defaults come from paths already made absolute: create's patch is named after MODIFIED,
    // apply's output after GAME.
    if (create && c.out.empty()) c.out = defaultPatchPath(c.modified, format);
    // With --in-place, out stays empty and GAME itself is written.
    if (apply && c.out.empty() && !c.inPlace) c.out = defaultPatchedPath(c.game);

    Workspace ws;
    // The workspace's input path is ORIGINAL for create, and GAME for apply and undo.
    ws.txtInPathAndFln = create ? c.original : c.game;
    WriteRecord record;
    {
        // The printer belongs to this block, so it is gone before the Wrote lines print.
        StatusPrinter printer(ws, quiet ? nullptr : stdout);
        // Lets the printer name the file that a refusal line is about.
        printer.setPathOf([&c](const std::string &line) { return refusalPath(c, line); });
        // The CRC option passed its check, so it is eight hex digits and std::stoul converts it
        // without failing; without the option, nullopt is passed.
        if (create)
            rc = procCreatePatch(ws, c.original, c.modified, format, c.out,
                                 c.originalCrc.empty() ? std::nullopt
                                                       : std::optional<std::uint32_t>(std::stoul(
                                                             c.originalCrc, nullptr, 16)));
        else if (apply)
            rc = procApplyPatch(ws, c.game, c.patch, c.out, c.inPlace);
        else
            rc = procUndo(ws, c.game);
        // A refusal leaves a line on standard error; these commands set no refusal text, so an
        // empty one is passed.
        if (rc == 1) printer.reportStop("");
    }
    // The files the job wrote, as it wrote them (an in-place change: the journal, then the game).
    if (!quiet)
        for (const std::string &f : record.files())
            std::fprintf(stderr, "Wrote %s\n", f.c_str());
    return rc;
}

} // namespace orvane::cli
