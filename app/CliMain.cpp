#include "app/Cli.h"

#include "core/Paths.h"
#include "core/SettingsTable.h"
#include "export/Export.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cstdlib>
#include <unistd.h>

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "0.0.0"
#endif

namespace orvane::cli {

namespace {

std::string absolutePath(const std::string &p) {
    if (!p.empty() && p[0] == '/') return p;
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return p;
    std::string cwd(buf);
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    return cwd + p;
}

// Puts the game into the input field as "Copy to Output" with Name and Path ticked would,
// then applies --out-dir and every --set in order.
int prepare(Job &job, const std::string &outDir, const std::vector<std::string> &sets) {
    Workspace &ws = job.ws;
    const PathStyle style = ws.pathStyle;
    job.game = absolutePath(job.game);
    if (retProperPathAndFln(job.game, 4, style) == "x")
        return usageError("GAME is not a usable file path: " + job.game);
    ws.txtInPathAndFln = job.game;
    const DerivedOutputs d = deriveFromInPath(job.game, 1, 1, style);
    ws.options.outPathText = d.path;
    ws.options.asmFileName = ws.options.bmpFileName = ws.options.nesFileName = d.name;
    if (!outDir.empty()) {
        std::string dir = absolutePath(outDir);
        if (dir.back() != separatorOf(style)) dir += separatorOf(style);
        if (retProperPathAndFln(dir, 3, style) == "x")
            return usageError("--out-dir is not a usable directory path: " + dir);
        ws.options.outPathText = dir;
    }
    ws.txtOutPath = ws.options.outPathText;
    if (!job.bitmap.empty()) {
        job.bitmap = absolutePath(job.bitmap);
        if (retProperPathAndFln(job.bitmap, 4, style) == "x")
            return usageError("IMAGE is not a usable file path: " + job.bitmap);
        ws.txtInBmpPathAndFln = job.bitmap;
    }
    for (const std::string &s : sets) {
        const size_t eq = s.find('=');
        if (eq == std::string::npos) return usageError("--set takes NAME=VALUE, got '" + s + "'");
        std::string err;
        if (!setOptionByName(ws.options, s.substr(0, eq), s.substr(eq + 1), err))
            return usageError(err);
    }
    ws.txtOutPath = ws.options.outPathText;
    return 0;
}

} // namespace

int run(int argc, char **argv) {
    CLI::App app{"NES Orvane: disassemble NES games, extract and insert CHR graphics, "
                 "analyse and clean iNES headers, peek and poke program bytes."};
    app.name("nes-orvane-cli");
    app.set_version_flag("--version", std::string("nes-orvane-cli ") + ORVANE_VERSION);
    app.require_subcommand(1);

    Job job;
    std::string outDir;
    std::vector<std::string> sets;
    auto addCommon = [&](CLI::App *c, bool withOut) {
        c->add_option("GAME", job.game, "the iNES game file")->required();
        if (withOut) {
            c->add_option("--out-dir", outDir, "output directory (default: the game's own)");
            c->add_option("--set", sets, "set one field of the settings record, NAME=VALUE")
                ->allow_extra_args(false);
        }
    };

    CLI::App *dis = app.add_subcommand("disassemble", "write the assembly listing of the game");
    addCommon(dis, true);
    CLI::App *exp =
        app.add_subcommand("export", "write the game as ca65 source that rebuilds it exactly");
    addCommon(exp, true);
    exp->add_flag("--verify", job.verify, "build the source with ca65 and ld65 and compare");
    CLI::App *ext = app.add_subcommand("extract", "write the CHR pages as 16-colour bitmaps");
    addCommon(ext, true);
    ext->add_option("--pages", job.pages, "Max Pages: 0 = All, N = the first N pages")
        ->check(CLI::Range(0, 15));
    ext->add_flag("--special-address", job.specialAddress, "Special Address for Graphics");
    ext->add_option("--format", job.format, "bmp (16-colour bitmaps, the default) or png")
        ->check(CLI::IsMember({"bmp", "png"}));
    CLI::App *ins = app.add_subcommand("insert", "put a bitmap or PNG into a CHR page of the game");
    addCommon(ins, false);
    ins->add_option("IMAGE", job.bitmap, "a 16-colour bitmap or a PNG of one page")->required();
    ins->add_option("--page", job.page, "the CHR page written (default: the first)")
        ->check(CLI::NonNegativeNumber);
    ins->add_option("--out-dir", outDir, "output directory (default: the game's own)");
    ins->add_option("--set", sets, "set one field of the settings record, NAME=VALUE")
        ->allow_extra_args(false);
    CLI::App *ana = app.add_subcommand("analyse", "print the header analysis");
    addCommon(ana, false);
    CLI::App *cln = app.add_subcommand("clean", "clean junk out of the iNES header");
    addCommon(cln, false);
    CLI::Option *strip =
        cln->add_flag("--strip-byte7", job.stripByte7, "clear the low bits of byte 7");
    CLI::Option *mapper = cln->add_option("--mapper", job.mapper, "set the mapper number");
    strip->excludes(mapper);
    CLI::App *peek = app.add_subcommand("peek", "show the byte editor's view from ADDRESS");
    addCommon(peek, false);
    CLI::Option *peekAddress =
        peek->add_option("ADDRESS", job.address, "CPU address in hex (default: the Reset vector)");
    CLI::App *poke = app.add_subcommand("poke", "write bytes from ADDRESS and save the game");
    addCommon(poke, false);
    poke->add_option("ADDRESS", job.address, "CPU address in hex")->required();
    poke->add_option("HEXBYTE", job.bytes, "bytes in hex")->required();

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

    job.mapperGiven = mapper->count() > 0;
    job.addressGiven = peekAddress->count() > 0 || poke->parsed();
    if (int rc = prepare(job, outDir, sets); rc != 0) return rc;
    job.exportDir = outDir.empty()
                        ? defaultExportDir(job.game, job.ws.options.asmFileName, job.ws.pathStyle)
                        : job.ws.options.outPathText;

    StatusPrinter printer(job.ws, stdout);
    int rc = 2;
    if (dis->parsed())
        rc = cmdDisassemble(job);
    else if (exp->parsed())
        rc = cmdExport(job);
    else if (ext->parsed())
        rc = cmdExtract(job);
    else if (ins->parsed())
        rc = cmdInsert(job);
    else if (ana->parsed())
        rc = cmdAnalyse(job);
    else if (cln->parsed())
        rc = cmdClean(job);
    else if (peek->parsed())
        rc = cmdPeek(job);
    else if (poke->parsed())
        rc = cmdPoke(job);
    printer.flush();
    return rc;
}

} // namespace orvane::cli
