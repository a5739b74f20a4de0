#include "export/Export.h"

#include "core/FileIo.h"
#include "core/Hex.h"
#include "core/JobPaths.h"
#include "core/Paths.h"
#include "engine/Steps.h"
#include "export/SourceModel.h"
#include "export/SourceWriter.h"
#include "export/Verify.h"

#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>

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
void addOutsideNames(Workspace &ws, const Engine &eng, AnalysisFacts &facts) {
    std::map<std::string, std::int32_t> builtIn;
    for (std::int32_t a = 0x2000; a <= 0x4017; ++a)
        if (const char *n = registerEquate(a)) builtIn[n] = a;
    std::set<std::string> taken;
    for (const auto &entry : eng.outside.names)
        taken.insert(entry.second);
    const std::int32_t shift = displayOffset(ws);
    for (const auto &[addr, given] : eng.outside.names) {
        std::string name = given;
        auto b = builtIn.find(name);
        if (b != builtIn.end() && b->second != addr) {
            for (int n = 2;; ++n) {
                name = given + "_" + std::to_string(n);
                if (!taken.count(name) && !builtIn.count(name)) break;
            }
            taken.insert(name);
            ws.updateStatus("Warning: Label \"" + given + "\" is the source's name for $" +
                            retHexLong(b->second, 4) + "; renamed " + name + ".");
        }
        facts.names.emplace(addr >= 0x8000 ? addr + shift : addr, name);
    }
}

int finish(Workspace &ws, Engine &eng, int rc) {
    ws.enableGo(true);
    procCleanUp(ws, eng, 1);
    return rc;
}

int writeFolder(Workspace &ws, const ExportRequest &req, const SourceTexts &t, ExportResult &res) {
    const std::string &dir = req.outDir;
    std::vector<std::pair<std::string, const std::string *>> files = {
        {req.name + ".s", &t.source}, {req.name + ".cfg", &t.config}, {"Makefile", &t.makefile}};
    if (!t.chr.empty()) files.push_back({req.name + ".chr", &t.chr});
    for (const auto &f : files)
        if (sameFile(dir + f.first, ws.txtInPathAndFln)) {
            ws.updateStatus("Attempt failed: The source would replace the game file.");
            return 1;
        }
    if (!dirExists(dir) && ::mkdir(dir.c_str(), 0777) != 0) {
        ws.updateStatus("Attempt failed: Cannot create the source folder.");
        return 1;
    }
    for (const auto &f : files) {
        if (!writeNewFile(dir + f.first, *f.second)) {
            ws.updateStatus("Attempt failed: Cannot write " + f.first + ".");
            return 1;
        }
        ++res.filesWritten;
    }
    ws.updateStatus("Source written: " + dec(res.filesWritten) + " files in " + dir);
    return 0;
}

} // namespace

int GoClickExport(Workspace &ws, Engine &eng, const ExportRequest &req, ExportResult *result) {
    ExportResult local;
    ExportResult &res = result ? *result : local;
    res = ExportResult{};
    Options &opt = ws.options;
    opt.setSymbols();
    setOpSizesFromSettings(eng, opt);
    ws.updateStatus("Process Started: Checking directories and files");
    // The source folder itself is made when missing; the folder it goes into must exist.
    if (checkJobPaths(ws,
                      dirExists(req.outDir) || dirExists(parentDir(req.outDir, ws.pathStyle))) == 1)
        return 1;
    std::string ca65, ld65;
    if (req.verify) {
        const std::string missing = missingTools(ca65, ld65);
        if (!missing.empty()) {
            ws.updateStatus("Attempt failed: " + missing + " not found, cannot verify.");
            return 1;
        }
    }
    ws.updateStatus("Reading input file");
    if (procLoadRom(ws) == 1) return 1;
    if (readOutsideFacts(ws, eng.factSources, eng.outside) == 1) return 1;
    if (procProcess(ws, eng) == 1) return 1;

    auto model = std::make_unique<SourceModel>();
    AnalysisFacts facts = req.facts;
    addOutsideNames(ws, eng, facts);
    if (!buildSourceModel(ws, eng, facts, *model)) {
        ws.updateStatus("Attempt failed: Cannot read the game file.");
        return finish(ws, eng, 1);
    }
    ws.updateStatus("Writing source files");
    SourceTexts texts;
    {
        SymbolsForSource symbols(opt);
        texts = writeSourceTexts(ws, *model, facts, req.name);
    }
    res.listedInstructionBytes = model->listedInstructionBytes;
    res.exportedInstructionBytes = texts.instructionBytes;
    if (writeFolder(ws, req, texts, res) == 1) return finish(ws, eng, 1);
    if (!req.verify) return finish(ws, eng, 0);

    ws.updateStatus("Verifying with ca65 and ld65...");
    const BuildCheck check = buildAndCompare(req.outDir, req.name, model->file, ca65, ld65);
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
