// The texts of an exported folder: the ca65 source, the ld65 configuration and the Makefile.
#pragma once

#include "engine/OutsideFacts.h"

#include "export/AsmSyntax.h"
#include "export/BuildRecipe.h"
#include "export/SourceLayout.h"
#include "export/SourceModel.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

struct SourceTexts {
    std::string source;   // <name>.s
    std::string config;   // <name>.cfg
    std::string makefile; // Makefile
    std::string chr;      // <name>.chr, empty when the game has no CHR ROM
    BuildRecipe recipe;   // what the Makefile runs, and the verification with it
    /// The banks' sources of a whole-ROM export, then the group files that include them when
    /// there are too many banks to link one module each: file name and text.
    std::vector<std::pair<std::string, std::string>> modules;
    long long instructionBytes = 0; // bytes written as instructions
    /// References into the program left as numbers: operands pointing into PRG no name was
    /// found for, and entries of found tables whose bytes do not match their targets.
    long long rawReferences = 0;
    SourceLayout layout; // the program parts' memory areas
};

/// Writes the folder's texts. `opt`: the settings the source follows, with the assembler's
/// comment symbols (a tab and ";"), the label prefix and the listing's choices.
/// `names`: the label files' names by CPU address as the source places the window.
SourceTexts writeSourceTexts(Workspace &ws, const Options &opt, const SourceModel &m,
                             const std::map<std::int32_t, std::string> &names,
                             const std::string &name, const AsmSyntax &syntax = ca65Syntax());

/// <name>_bankNN.s: NN the bank number in the layout's bank digits.
std::string bankFileName(const std::string &name, const BankLayout &layout, std::int32_t bank);

/// Writes the texts of a whole-ROM export: <name>.s holds the header, trainer, CHR and the
/// bytes after it, and each bank its own module. `opt` as for writeSourceTexts; ws.game
/// must hold the game's header. `given` are names from label files, placed by bank.
SourceTexts writeBankedTexts(Workspace &ws, const Options &opt, const WholeRomAnalysis &a,
                             const BankedModel &m, const std::string &name,
                             const BankedNames &given, const AsmSyntax &syntax = ca65Syntax());

} // namespace orvane
