#include "export/Export.h"

#include "core/FileIo.h"
#include "core/Hex.h"
#include "core/JobPaths.h"
#include "core/Paths.h"
#include "engine/Disassembly.h"
#include "engine/WholeRom.h"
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

// The source is ca65's, whatever the listing's symbols are: ";" comments after a tab.
void sourceSymbols(Options &opt) {
    opt.commCoreSymb = ";";
    opt.valTabComments = 1;
    opt.setSymbols();
    opt.cSep = " ";
    opt.hSymb = "$";
    opt.addr16symb = "$";
}

// Runs the job with the source symbols and puts the user's settings back afterwards.
struct SymbolsForSource {
    Options &opt;
    Options saved;
    explicit SymbolsForSource(Options &o) : opt(o), saved(o) { sourceSymbols(opt); }
    ~SymbolsForSource() { opt = saved; }
};

std::string missingTools(std::string &ca65, std::string &ld65) {
    ca65 = findTool("ca65");
    ld65 = findTool("ld65");
    if (ca65.empty() && ld65.empty()) return "ca65 and ld65";
    if (ca65.empty()) return "ca65";
    if (ld65.empty()) return "ld65";
    return {};
}

// Names from label files, at the addresses the source places them; a name the source already
// gives a register is kept for that register.
// A name from a label file that the source gives a register at another address is renamed,
// with a warning; `taken` holds every name in use.
class RegisterClashes {
  public:
    explicit RegisterClashes(std::set<std::string> taken) : taken_(std::move(taken)) {
        for (std::int32_t a = 0x2000; a <= 0x4017; ++a)
            if (const char *n = registerEquate(a)) builtIn_[n] = a;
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

// All the files or none. The folder is made only when it was missing at the checks: one that
// vanished since (an unmounted drive) is not made again, and one made here goes if the
// files cannot be written.
int writeFolder(Workspace &ws, const ExportRequest &req, const std::vector<FolderFile> &files,
                bool dirWasThere, ExportResult &res) {
    const std::string &dir = req.outDir;
    for (const auto &f : files)
        if (sameFile(dir + f.first, ws.txtInPathAndFln)) {
            ws.updateStatus("Attempt failed: The source would replace the game file.");
            return 1;
        }
    if (!dirWasThere && ::mkdir(dir.c_str(), 0777) != 0) {
        ws.updateStatus("Attempt failed: Cannot create the source folder.");
        return 1;
    }
    std::vector<std::pair<std::string, const std::string *>> paths;
    for (const auto &f : files)
        paths.push_back({dir + f.first, f.second});
    if (const int failed = writeNewFiles(paths); failed >= 0) {
        if (!dirWasThere) ::rmdir(dir.c_str());
        ws.updateStatus("Attempt failed: Cannot write " +
                        files[static_cast<std::size_t>(failed)].first + ".");
        return 1;
    }
    res.filesWritten = static_cast<int>(files.size());
    ws.updateStatus("Source written: " + dec(res.filesWritten) + " files in " + dir);
    return 0;
}

// What the checks found before any work is done: the tools a verification runs, and whether
// the source folder was there.
struct Tools {
    std::string ca65, ld65;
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
        const std::string missing = missingTools(tools.ca65, tools.ld65);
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
    std::vector<std::string> modules{req.name};
    for (const auto &m : t.modules) {
        files.emplace_back(m.first, &m.second);
        modules.push_back(m.first.substr(0, m.first.size() - 2));
    }
    files.emplace_back(req.name + ".cfg", &t.config);
    files.emplace_back("Makefile", &t.makefile);
    if (!t.chr.empty()) files.emplace_back(req.name + ".chr", &t.chr);
    res.exportedInstructionBytes = t.instructionBytes;
    if (writeFolder(ws, req, files, tools.dirWasThere, res) == 1) return finish(ws, eng, 1);
    if (!req.verify) return finish(ws, eng, 0);

    ws.updateStatus("Verifying with ca65 and ld65...");
    const BuildCheck check =
        buildAndCompare(req.outDir, req.name, modules, game, tools.ca65, tools.ld65);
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

// An export of a game the one-window listing does not take takes every bank.
bool beyondOneWindow(Workspace &ws) {
    const Game &g = ws.game;
    if (procReadHeader(ws, 0) == 1 || g.prgPages == 0) return false;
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
    {
        SymbolsForSource symbols(ws.options);
        texts = writeBankedTexts(ws, a, *model, req.name, given);
    }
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
                            dec(ws.game.mapper) + " with " + dec(ws.game.prgPages) +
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
    {
        SymbolsForSource symbols(ws.options);
        texts = writeSourceTexts(ws, *model, names, req.name);
    }
    res.listedInstructionBytes = model->listedInstructionBytes;
    return writeAndVerify(ws, eng, req, texts, model->file, tools, res);
}

} // namespace

int GoClickExport(Workspace &ws, Engine &eng, const ExportRequest &req, ExportResult *result) {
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
    std::string ca65, ld65;
    const std::string missing = missingTools(ca65, ld65);
    req.verify = missing.empty();
    const int rc = GoClickExport(ws, eng, req);
    if (rc == 0 && !req.verify) ws.updateStatus("Not verified: " + missing + " not found.");
    return rc;
}

} // namespace orvane
