#include "export/Export.h"

#include "core/FileIo.h"
#include "core/Hex.h"
#include "core/JobPaths.h"
#include "core/Paths.h"
#include "engine/Disassembly.h"
#include "engine/Registers.h"
#include "engine/WholeRom.h"
#include "export/AsmSyntax.h"
#include "export/FolderManifest.h"
#include "export/SourceModel.h"
#include "export/SourceWriter.h"
#include "export/Verify.h"

#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

std::string defaultExportDir(const std::string &gamePath, const std::string &name,
                             PathStyle style) {
    return retPath(gamePath, style) + name + "_src" + separatorOf(style);
}

namespace {

// The parent of a folder path that ends in a separator.
std::string parentDir(const std::string &dir, PathStyle style) {
    const std::size_t cut =
        dir.find_last_of(separatorOf(style), dir.size() >= 2 ? dir.size() - 2 : 0);
    return cut == std::string::npos ? std::string() : dir.substr(0, cut + 1);
}

// The settings the source follows: the listing's, with the assembler's comment symbol after a
// tab whatever the listing's symbols are.
Options sourceOptions(const Options &listing, const AsmSyntax &syntax) {
    Options opt = listing;
    opt.commCoreSymb = syntax.commentSymbol();
    opt.valTabComments = 1;
    opt.setSymbols();
    return opt;
}

// Names from label files, at the addresses the source places them; a name the source already
// gives a register is kept for that register.
// A name from a label file that the source gives a register at another address is renamed,
// with a warning; `taken` holds every name in use.
class RegisterClashes {
  public:
    explicit RegisterClashes(std::set<std::string> taken) : taken_(std::move(taken)) {
        for (const NesRegister &r : kNesRegisters)
            builtIn_[r.name] = r.addr;
    }
    std::string settle(Workspace &ws, const std::string &given, std::int32_t addr) {
        auto b = builtIn_.find(given);
        if (b == builtIn_.end() || b->second == addr) return given;
        std::string name;
        for (int n = 2;; ++n) {
            name = given + "_" + std::to_string(n);
            if (!taken_.count(name) && !builtIn_.count(name)) break;
        }
        taken_.insert(name);
        ws.updateStatus("Warning: Label \"" + given + "\" is the source's name for $" +
                        retHexLong(b->second, 4) + "; renamed " + name + ".");
        return name;
    }

  private:
    std::map<std::string, std::int32_t> builtIn_;
    std::set<std::string> taken_;
};

// The label files' names as the source places the window, clashes with its own names settled.
std::map<std::int32_t, std::string> outsideNamesForSource(Workspace &ws, const Engine &eng) {
    std::map<std::int32_t, std::string> names;
    std::set<std::string> taken;
    for (const auto &entry : eng.outside.names)
        taken.insert(entry.second);
    RegisterClashes clashes(std::move(taken));
    const std::int32_t shift = displayOffset(ws);
    for (const auto &[addr, given] : eng.outside.names)
        names.emplace(addr >= 0x8000 ? addr + shift : addr, clashes.settle(ws, given, addr));
    return names;
}

// The same for the names of a whole-ROM export.
void settleBankedNames(Workspace &ws, BankedNames &names) {
    std::set<std::string> taken;
    for (const auto &entry : names.rom)
        taken.insert(entry.second);
    for (const auto &entry : names.other)
        taken.insert(entry.second);
    RegisterClashes clashes(std::move(taken));
    for (auto &[place, name] : names.rom)
        name = clashes.settle(ws, name, place.second);
    for (auto &[addr, name] : names.other)
        name = clashes.settle(ws, name, addr);
}

int finish(Workspace &ws, Engine &eng, int rc) {
    ws.enableGo(true);
    procCleanUp(ws, eng, 1);
    return rc;
}

// One file of the folder: its name and its text.
using FolderFile = std::pair<std::string, const std::string *>;

// The folder without its final separator, as a refusal names it.
std::string folderName(const std::string &dir) {
    return dir.size() > 1 && dir.back() == '/' ? dir.substr(0, dir.size() - 1) : dir;
}

// An export replaces or removes only what an earlier export wrote into the folder, and only
// while it is as that export left it. Returns 1 with the refusal posted; `stale` gets the
// files of the earlier export that this one does not write.
int checkFolder(Workspace &ws, const std::string &dir, const std::vector<FolderFile> &files,
                const FolderManifest &earlier, std::vector<std::string> &stale) {
    std::set<std::string> names;
    for (const auto &f : files) {
        names.insert(f.first);
        if (f.first == FolderManifest::kFileName) continue; // the export's own, by its name
        const std::string path = dir + f.first;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        const auto it = earlier.files.find(f.first);
        if (it == earlier.files.end() || !S_ISREG(st.st_mode)) {
            ws.updateStatus("Attempt failed: Will not replace " + path +
                            ": an earlier export did not write it.");
            return 1;
        }
        if (fingerprintOfFile(path) != it->second) {
            ws.updateStatus("Attempt failed: Will not replace " + path +
                            ": changed since the export wrote it.");
            return 1;
        }
    }
    for (const auto &[name, print] : earlier.files) {
        if (names.count(name) || fileLength(dir + name) < 0 ||
            sameFile(dir + name, ws.txtInPathAndFln))
            continue;
        if (fingerprintOfFile(dir + name) != print) {
            ws.updateStatus("Attempt failed: Will not remove " + dir + name +
                            ": changed since the export wrote it.");
            return 1;
        }
        stale.push_back(name);
    }
    return 0;
}

// All the files or none, with the manifest of what was written. The folder is made only when
// it was missing at the checks: one that vanished since (an unmounted drive) is not made
// again, and one made here goes if the files cannot be written.
int writeFolder(Workspace &ws, const ExportRequest &req, std::vector<FolderFile> files,
                bool dirWasThere, ExportResult &res) {
    const std::string &dir = req.outDir;
    FolderManifest manifest;
    for (const auto &f : files)
        manifest.files[f.first] = fingerprint(*f.second);
    const std::string manifestText = manifest.text();
    files.emplace_back(FolderManifest::kFileName, &manifestText);
    for (const auto &f : files)
        if (sameFile(dir + f.first, ws.txtInPathAndFln)) {
            ws.updateStatus("Attempt failed: The source would replace the game file.");
            return 1;
        }
    std::vector<std::string> stale;
    if (dirWasThere && checkFolder(ws, dir, files, FolderManifest::read(dir), stale) == 1) return 1;
    if (!dirWasThere && ::mkdir(dir.c_str(), 0777) != 0) {
        ws.updateStatus("Attempt failed: Cannot create the source folder " + folderName(dir) + ".");
        return 1;
    }
    std::vector<std::pair<std::string, const std::string *>> paths;
    for (const auto &f : files)
        paths.push_back({dir + f.first, f.second});
    if (const int failed = writeNewFiles(paths); failed >= 0) {
        if (!dirWasThere) ::rmdir(dir.c_str());
        ws.updateStatus("Attempt failed: Cannot write " +
                        paths[static_cast<std::size_t>(failed)].first + ".");
        return 1;
    }
    for (const std::string &name : stale)
        removeFile(dir + name);
    for (const auto &p : paths)
        res.written.push_back(p.first);
    res.filesWritten = static_cast<int>(files.size()) - 1;
    ws.updateStatus("Source written: " + dec(res.filesWritten) + " files in " + dir);
    return 0;
}

// What the checks found before any work is done: the tools a verification runs, and whether
// the source folder was there.
struct Tools {
    Toolchain toolchain = Toolchain::cc65();
    bool dirWasThere = false;
};

// The checks every export starts with. Returns 1 when the job was refused (reported).
int startJob(Workspace &ws, Engine &eng, const ExportRequest &req, Tools &tools) {
    Options &opt = ws.options;
    opt.setSymbols();
    setOpSizesFromSettings(eng, opt);
    ws.updateStatus("Process Started: Checking directories and files");
    tools.dirWasThere = dirExists(req.outDir);
    // The source folder itself is made when missing; the folder it goes into must exist.
    if (checkJobPaths(ws, tools.dirWasThere || dirExists(parentDir(req.outDir, ws.pathStyle))) == 1)
        return 1;
    if (req.verify) {
        const std::string missing = tools.toolchain.missing();
        if (!missing.empty()) {
            ws.updateStatus("Attempt failed: " + missing + " not found, cannot verify.");
            return 1;
        }
    }
    return 0;
}

// Writes the texts into the folder and, when asked, builds them and compares with the game.
int writeAndVerify(Workspace &ws, Engine &eng, const ExportRequest &req, const SourceTexts &t,
                   const std::vector<std::uint8_t> &game, const Tools &tools, ExportResult &res) {
    std::vector<FolderFile> files{{req.name + ".s", &t.source}};
    for (const auto &m : t.modules)
        files.emplace_back(m.first, &m.second);
    files.emplace_back(req.name + ".cfg", &t.config);
    files.emplace_back("Makefile", &t.makefile);
    if (!t.chr.empty()) files.emplace_back(req.name + ".chr", &t.chr);
    res.exportedInstructionBytes = t.instructionBytes;
    if (writeFolder(ws, req, files, tools.dirWasThere, res) == 1) return finish(ws, eng, 1);
    if (!req.verify) return finish(ws, eng, 0);

    ws.updateStatus("Verifying with ca65 and ld65...");
    const BuildCheck check = tools.toolchain.buildAndCompare(req.outDir, t.recipe, game);
    switch (check.outcome) {
    case BuildCheck::Outcome::Identical:
        res.verified = true;
        ws.updateStatus("Verified: " + dec(check.bytes) + " bytes identical.");
        return finish(ws, eng, 0);
    case BuildCheck::Outcome::Differs:
        ws.updateStatus("Verification failed: first difference at file offset $" +
                        retHexLong(static_cast<std::int32_t>(check.firstDifference), 6) + ".");
        return finish(ws, eng, 1);
    case BuildCheck::Outcome::ToolFailed:
        break;
    }
    ws.updateStatus("Verification failed: " + check.message);
    return finish(ws, eng, 1);
}

// The PRG pages the header states, in NES 2.0 form where it has one.
std::int64_t statedPages(const Game &g) {
    const BankLayout l = BankLayout::fromHeader(g.NesHeader.data(), g.fileLength);
    return l.isNes20() ? l.prgBytes() / 16384 : g.prgPages;
}

// An export of a game the one-window listing does not take takes every bank.
bool beyondOneWindow(Workspace &ws) {
    const Game &g = ws.game;
    if (procReadHeader(ws, 0) == 1) return false;
    // A NES 2.0 size past byte 4 (256 pages and more) only the whole-ROM mode reads.
    if (statedPages(g) != g.prgPages) return true;
    if (g.prgPages == 0) return false;
    return !g.oneWindowTakes(ws.options.AllowAttempt == 1);
}

int exportBanks(Workspace &ws, Engine &eng, const WholeRomAnalysis &a, const ExportRequest &req,
                const Tools &tools, ExportResult &res, const BankedNames &given = {}) {
    auto model = std::make_unique<BankedModel>();
    if (!buildBankedModel(eng, a, ws.options.BranchToLabels == 1, *model)) {
        ws.updateStatus("Attempt failed: Cannot read the game file.");
        return finish(ws, eng, 1);
    }
    ws.game.takeHeader(a.file.data(), static_cast<std::int64_t>(a.file.size()));
    ws.updateStatus("Writing source files");
    SourceTexts texts;
    texts = writeBankedTexts(ws, sourceOptions(ws.options, *req.syntax), a, *model, req.name, given,
                             *req.syntax);
    res.listedInstructionBytes = model->listedInstructionBytes;
    model.reset();
    return writeAndVerify(ws, eng, req, texts, a.file, tools, res);
}

// Runs the checks, then the body with the tools found and the result to fill.
template <typename Body>
int exportJob(Workspace &ws, Engine &eng, const ExportRequest &req, ExportResult *result,
              Body body) {
    ExportResult local;
    ExportResult &res = result ? *result : local;
    res = ExportResult{};
    Tools tools;
    if (startJob(ws, eng, req, tools) == 1) return 1;
    return body(tools, res);
}

int exportGame(Workspace &ws, Engine &eng, const ExportRequest &req, const Tools &tools,
               ExportResult &res) {
    ws.updateStatus("Reading input file");
    // Read either way: the header gives the vectors' "(Not Used)" mark to both.
    const bool beyond = beyondOneWindow(ws);
    if (ws.options.AllBanks == 1 || beyond) {
        if (ws.options.AllBanks != 1)
            ws.updateStatus("Whole ROM: the one-window listing refuses mapper " +
                            dec(ws.game.mapper) + " with " + dec(statedPages(ws.game)) +
                            " pages; exporting every bank.");
        auto analysis = std::make_unique<WholeRomAnalysis>();
        BankedNames given;
        if (analyseWholeRom(ws, eng, *analysis) == 1 ||
            readBankedNames(ws, *analysis, eng.factSources.labelPaths, given) == 1)
            return finish(ws, eng, 1);
        settleBankedNames(ws, given);
        return exportBanks(ws, eng, *analysis, req, tools, res, given);
    }
    if (procLoadRom(ws) == 1) return 1;
    if (readOutsideFacts(ws, eng.factSources, eng.outside) == 1) return 1;
    if (procProcess(ws, eng) == 1) return 1;

    auto model = std::make_unique<SourceModel>();
    const std::map<std::int32_t, std::string> names = outsideNamesForSource(ws, eng);
    if (!buildSourceModel(ws, eng, *model)) {
        ws.updateStatus("Attempt failed: Cannot read the game file.");
        return finish(ws, eng, 1);
    }
    ws.updateStatus("Writing source files");
    SourceTexts texts;
    texts = writeSourceTexts(ws, sourceOptions(ws.options, *req.syntax), *model, names, req.name,
                             *req.syntax);
    res.listedInstructionBytes = model->listedInstructionBytes;
    return writeAndVerify(ws, eng, req, texts, model->file, tools, res);
}

} // namespace

int GoClickExport(Workspace &ws, Engine &eng, const ExportRequest &req, ExportResult *result) {
    const StrongerByDefault analysis(ws.options);
    return exportJob(ws, eng, req, result, [&](const Tools &tools, ExportResult &res) {
        return exportGame(ws, eng, req, tools, res);
    });
}

int GoClickExportBanks(Workspace &ws, Engine &eng, const WholeRomAnalysis &a,
                       const ExportRequest &req, ExportResult *result) {
    return exportJob(ws, eng, req, result, [&](const Tools &tools, ExportResult &res) {
        return exportBanks(ws, eng, a, req, tools, res);
    });
}

std::vector<std::string> bankSourceNames(const std::string &gamePath, const std::string &name) {
    std::vector<std::uint8_t> head;
    std::vector<std::string> names;
    if (!readBytes(gamePath, 0, 16, head) || head.size() < 16) return names;
    const BankLayout l = BankLayout::fromHeader(head.data(), fileLength(gamePath));
    for (std::int32_t b = 0; b < l.bankCount(); ++b)
        names.push_back(bankFileName(name, l, b));
    return names;
}

int GoClickExportSource(Workspace &ws, Engine &eng) {
    ExportRequest req;
    req.name = deriveFromInPath(ws.txtInPathAndFln, 1, 1, ws.pathStyle).name;
    std::string out = ws.txtOutPath;
    if (!out.empty() && out.back() != separatorOf(ws.pathStyle)) out += separatorOf(ws.pathStyle);
    req.outDir = out + req.name + "_src" + separatorOf(ws.pathStyle);
    const std::string missing = Toolchain::cc65().missing();
    req.verify = missing.empty();
    const int rc = GoClickExport(ws, eng, req);
    if (rc == 0 && !req.verify) ws.updateStatus("Not verified: " + missing + " not found.");
    return rc;
}

} // namespace orvane
