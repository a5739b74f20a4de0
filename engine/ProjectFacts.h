// A project's decisions in the analysis: its ranges, entry points and tables by PRG file offset,
// its names and comments as label files give them, and what they make of one CPU window. The
// project is the strongest source: its ranges beat a code/data log, which beats the engine's
// own passes; a range left to the analysis takes the log and the label files out of it.
#pragma once

#include "annotations/Labels.h"
#include "engine/ByteModel.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

class BankLayout;
class Engine;
struct Workspace;
struct FactSources;
struct Project;

/// What a project says of one byte.
namespace projmark {
constexpr std::uint8_t kNone = 0;     // nothing: the log and the engine decide
constexpr std::uint8_t kCode = 1;     // instructions, decoded from the range's start
constexpr std::uint8_t kData = 2;     // data (bytes, words, tables, text)
constexpr std::uint8_t kAnalysis = 3; // the engine alone: no log, no label file
} // namespace projmark

/// A table range of the project, by PRG file offset.
struct ProjectTable {
    TableKind kind = TableKind::Words;
    bool leads = true;    // its entries are places the program goes to (not plain words)
    std::int64_t lo = 0;  // first byte (first low byte of a split table)
    std::int64_t hi = -1; // first high byte of a split table
    std::int32_t count = 0;
};

/// A project as the analysis of one game takes it.
struct ProjectFacts {
    bool given = false;
    Provenance from = Provenance::ProjectFile; // User for the window's project in memory
    std::vector<std::uint8_t> prg;             // projmark per PRG byte
    std::vector<std::int64_t> starts;          // PRG offsets traced from (code ranges, entries)
    std::vector<ProjectTable> tables;
    /// Names and comments (a place's block comment, label comment and line comment joined),
    /// ahead of any label file's.
    std::vector<Label> labels;
    std::vector<std::pair<std::int32_t, std::int32_t>> placements; // bank, window start
    /// Entries at ROM addresses that name no PRG byte of the game (no bank given where more
    /// than one can sit); left out.
    long long unplaced = 0;

    std::uint8_t markAt(std::int64_t prgOffset) const {
        return prgOffset >= 0 && static_cast<std::size_t>(prgOffset) < prg.size()
                   ? prg[static_cast<std::size_t>(prgOffset)]
                   : projmark::kNone;
    }
    /// The window a bank is placed at, or -1.
    std::int32_t placementOf(std::int32_t bank) const {
        for (const auto &[b, w] : placements)
            if (b == bank) return w;
        return -1;
    }
};

/// What the project says of one CPU window from $8000 (the one-window listing's, or the view
/// a bank of the whole-ROM analysis is traced in).
struct ProjectView {
    Provenance from = Provenance::ProjectFile;
    std::vector<std::uint8_t> marks;   // projmark per byte from $8000; empty: no project
    std::vector<std::int32_t> entries; // CPU addresses traced from
    std::vector<FoundTable> tables;    // at CPU addresses; targets set by enterProjectBytes
    std::vector<bool> leads;           // per table: its targets are traced (not plain words)
    std::vector<ByteRole> roles;       // per byte from $8000, set by enterProjectBytes

    bool empty() const { return marks.empty(); }
};

/// The PRG file offset of a project place (bank -1: none given) in a game of `layout`, or -1
/// when it names no PRG byte (RAM, registers, or an address more than one bank can sit at
/// without a bank).
std::int64_t projectPrgOffset(const BankLayout &layout, std::int32_t bank, std::int32_t addr);

/// Builds the facts of project `p` for a game of `layout` and `shape`.
void projectFacts(const Project &p, const BankLayout &layout, const RomShape &shape,
                  ProjectFacts &out);

/// Reads the project of `sources` (the one in memory, else the file) for the game at
/// ws.txtInPathAndFln: it must belong to that game and pass every check, or it is refused whole
/// with the reasons on the status log (returns 1). Fills `out` (given stays false when the
/// sources name no project); the game file is never written.
int readProjectFacts(Workspace &ws, const FactSources &sources, ProjectFacts &out);

/// The window view of `facts`: offsets[k] is the PRG offset shown at $8000 + k (-1: none).
void projectView(const ProjectFacts &facts, const std::vector<std::int64_t> &offsets,
                 ProjectView &out);
/// The PRG offset of each byte of the one-window listing from $8000.
std::vector<std::int64_t> windowOffsets(const Workspace &ws);

/// A log has no say where the project marked a range: its marks there are cleared.
void maskLoggedMarks(const ProjectFacts &facts, std::vector<std::uint8_t> &prgMarks);
/// Label file labels of PRG bytes the project leaves to the analysis are dropped.
void dropLabelsLeftToAnalysis(const ProjectFacts &facts, std::vector<Label> &labels);

/// Before the trace (after the log's bytes went in): code ranges decode from their starts and
/// are traced, data ranges become invalid for instructions, entry points and the targets of
/// address tables are traced, and no byte outside the ranges may start an instruction that
/// runs into one.
void enterProjectBytes(const Workspace &ws, Engine &eng);
/// After the trace: the ranges' bytes get back the roles the project gave them. An entry point
/// the trace could not follow is reported: it stays data unless a code range says otherwise.
void settleProjectBytes(Workspace &ws, Engine &eng);
/// The project's tables into the model of the window, once the listing rule has set it.
void addProjectTables(const ProjectView &view, ByteModel &model);
/// The places of the view the project leads code to: entry points, code range starts and the
/// targets of address tables.
std::vector<std::int32_t> projectTargets(const ProjectView &view);
/// addProjectTables, and a label at each of projectTargets listed as an instruction.
void addProjectPlaces(const ProjectView &view, ByteModel &model);

} // namespace orvane
