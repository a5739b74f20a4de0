// Buildable source: the game as a ca65 source folder that rebuilds the game file byte for
// byte, on the engine's own analysis, and the check that it does.
#pragma once

#include "engine/Engine.h"
#include "export/AsmSyntax.h"

#include <string>
#include <vector>

namespace orvane {

// Kept out of this header: BankLayout.h names a member "slots", which Qt code cannot include.
struct WholeRomAnalysis;

struct ExportRequest {
    std::string outDir; // the folder for the files, with a final separator; made when missing
    std::string name;   // base name of <name>.s, <name>.cfg, <name>.chr
    bool verify = false;
    /// The assembler the source is written for; the build recipe and --verify are cc65's.
    const AsmSyntax *syntax = &ca65Syntax();
};

struct ExportResult {
    long long listedInstructionBytes = 0;   // as the default listing shows the game
    long long exportedInstructionBytes = 0; // written as instructions in the source
    int filesWritten = 0;             // the folder's source files, as the status line counts them
    std::vector<std::string> written; // every file the job wrote (paths), its manifest too
    bool verified = false;
};

/// Exports the game named by txtInPathAndFln. Posts each step on the status log. Returns 0
/// when the folder was written (and, when asked, verified identical), 1 when the job was
/// refused or the verification failed.
int GoClickExport(Workspace &ws, Engine &eng, const ExportRequest &req,
                  ExportResult *result = nullptr);

/// The whole-ROM export of an analysis already made of the game named by txtInPathAndFln:
/// <name>.s with the header and CHR, one <name>_bankNN.s per PRG bank, the ld65 configuration
/// and the Makefile. GoClickExport takes this way for --all-banks (Options::AllBanks) and for
/// a game the one-window listing refuses. Status lines and result as GoClickExport.
int GoClickExportBanks(Workspace &ws, Engine &eng, const WholeRomAnalysis &a,
                       const ExportRequest &req, ExportResult *result = nullptr);

/// The bank sources a whole-ROM export of the game would write (<name>_bankNN.s), as its header
/// states them; none when the file has no header.
std::vector<std::string> bankSourceNames(const std::string &gamePath, const std::string &name);

/// "File > Export Buildable Source...": exports the game in the input field to
/// <output path><name>_src/ and verifies it when ca65 and ld65 are installed.
int GoClickExportSource(Workspace &ws, Engine &eng);

/// The default folder of an export: <directory of the game><name>_src/.
std::string defaultExportDir(const std::string &gamePath, const std::string &name, PathStyle style);

} // namespace orvane
