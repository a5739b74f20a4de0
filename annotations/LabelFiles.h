// Label files of the debuggers and the assembler: FCEUX name lists (.nl), Mesen label files
// (.mlb) and ld65 debug files (.dbg) in; .nl and .mlb out.
#pragma once

#include "annotations/Labels.h"

#include <string>
#include <vector>

namespace orvane {

class StatusLog;

/// The largest label file read (16 MB, far above the label files of any game); a larger one is
/// refused before it is read.
constexpr long long kMaxLabelFileBytes = 16LL * 1024 * 1024;

/// Reads one label file, told apart by content (an .nl file's name also gives its bank:
/// GAME.nes.<hex bank>.nl, GAME.nes.ram.nl), and appends its labels, names as written, to
/// `labels`. Returns 1 when refused (a file over kMaxLabelFileBytes too): the refusal is posted
/// and `labels` is left as it was. Warnings (labels that are not used) are posted on success.
/// Names are settled afterwards, over all files read, by settleLabelNames.
int readLabelFile(const std::string &path, const RomShape &rom, std::vector<Label> &labels,
                  StatusLog &status);
/// The same over a file's text; `fileName` is its name without the directory.
int parseLabelText(const std::string &fileName, const std::string &text, const RomShape &rom,
                   std::vector<Label> &labels, StatusLog &status);

struct LabelFileText {
    std::string fileName; // without a directory
    std::string text;
};

/// FCEUX name lists: ROMNAME.<bank>.nl for each 16 KB bank with labels, ROMNAME.ram.nl for the
/// rest. `romFileName` is the game's file name ("game.nes"). A ROM label without a CPU address
/// is written at $C000-$FFFF for the last bank and $8000-$BFFF for the others. Save and work RAM
/// beyond $7FFF cannot be named in an .nl file: such labels are returned in `skipped`.
std::vector<LabelFileText> writeNlFiles(const std::vector<Label> &labels,
                                        const std::string &romFileName, const RomShape &rom,
                                        std::vector<Label> *skipped = nullptr);
/// A Mesen label file, in the one-letter memory types both Mesen 1 and Mesen 2 read.
std::string writeMlbText(const std::vector<Label> &labels);

/// Writes each file into `dir` (with a final separator) as a whole new file. Returns 1 when one
/// cannot be written (reported).
int saveLabelFiles(const std::vector<LabelFileText> &files, const std::string &dir,
                   StatusLog &status);

} // namespace orvane
