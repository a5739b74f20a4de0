// What a run learns from outside its own analysis: an emulator's code/data log and the names
// and comments of label files. Read once the game is loaded; entered into the engine's maps at
// one point of the analysis, after the validity passes and before the trace.
#pragma once

#include "annotations/Labels.h"
#include "annotations/RomShape.h"
#include "engine/ByteModel.h"
#include "engine/ProjectFacts.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

struct Workspace;
class Engine;

struct Project;

/// The files a run is asked to take: --cdl, --labels and --project, or the window's choice.
struct FactSources {
    FactSources() = default;
    FactSources(std::string cdl, std::vector<std::string> labels)
        : cdlPath(std::move(cdl)), labelPaths(std::move(labels)) {}

    std::string cdlPath;                 // empty: no log
    std::vector<std::string> labelPaths; // read in this order
    std::string projectPath;             // empty: no project file
    /// A project held in memory (the disassembly window's); taken instead of projectPath.
    const Project *project = nullptr;
    bool empty() const {
        return cdlPath.empty() && labelPaths.empty() && projectPath.empty() && !project;
    }
};

struct OutsideFacts {
    /// Code/data log attribute (cdl::k...) per PRG byte, by PRG file offset; empty: no log.
    std::vector<std::uint8_t> prgMarks;
    /// Settled label names, every kind of memory.
    std::vector<Label> labels;

    // For the listing's one window, by engine CPU address (folded as the maps are).
    std::map<std::int32_t, std::string> names;    // ROM places of the window, RAM, registers
    std::map<std::int32_t, std::string> comments; // ROM places of the window
    /// What the log made of each window byte from $8000 (Unknown: not seen).
    std::vector<ByteRole> loggedRoles;
    /// What a project says of the window; empty: no project.
    ProjectView project;

    bool empty() const { return prgMarks.empty() && labels.empty() && project.empty(); }
};

struct WholeRomAnalysis;
class BankLayout;

/// Names and comments of label files for the whole-ROM listing, by bank.
struct BankedNames {
    std::map<std::pair<std::int32_t, std::int32_t>, std::string> rom;      // (bank, CPU address)
    std::map<std::pair<std::int32_t, std::int32_t>, std::string> comments; // (bank, CPU address)
    std::map<std::int32_t, std::string> other;                             // RAM and registers
};

/// The shape of a game read whole, as its header and bank layout give it.
RomShape wholeFileShape(const std::vector<std::uint8_t> &file, const BankLayout &layout);

/// Reads the label files at `paths` for the analysed game: each ROM name at its bank and the
/// address that bank is listed at, RAM and register names by address. A name that is the
/// listing's own name for another place is renamed (reported); one that is the listing's name
/// for its own place is left out, as it changes nothing. Returns 1 when a file is refused (the
/// reason posted).
int readBankedNames(Workspace &ws, const WholeRomAnalysis &rom,
                    const std::vector<std::string> &paths, BankedNames &out);
/// Fills facts.names and facts.comments with what the view of `bank` shows: the names of its
/// own places and of the fixed banks beside it, the names of places in other banks that its
/// references reach (where one bank is known), and RAM and register names.
void viewNames(const WholeRomAnalysis &rom, const BankedNames &names, std::int32_t bank,
               OutsideFacts &facts);

/// Reads the project, log and label files of `sources` for the game just loaded into `ws` and
/// places them in the listing's window: the project's ranges clear the log's marks, its names
/// and comments come before any label file's. Returns 1 when a file is refused (the reason posted);
/// `facts` is then left empty.
int readOutsideFacts(Workspace &ws, const FactSources &sources, OutsideFacts &facts);

/// Reads the code/data log at `path` for a game of `shape` into `prgMarks` (by PRG file offset)
/// and posts its figures. Returns 1 when refused (the reason posted).
int readLoggedMarks(Workspace &ws, const std::string &path, const RomShape &shape,
                    std::vector<std::uint8_t> &prgMarks);

/// The log's marks of the CPU window from $8000 (one per byte up to the last program byte),
/// taken from the marks by PRG file offset through the game's bank mapping.
std::vector<std::uint8_t> windowMarks(const Workspace &ws,
                                      const std::vector<std::uint8_t> &prgMarks);

/// Before the trace: logged code starts become valid entry points, logged data becomes invalid,
/// and no unseen byte may start an instruction that runs into a logged one. `marks` are one
/// window's marks from $8000 as the caller translated them; the roles taken are kept in
/// `roles` for settleLoggedBytes.
void enterLoggedBytes(const Workspace &ws, Engine &eng, const std::vector<std::uint8_t> &marks,
                      std::vector<ByteRole> &roles);
/// After the trace or linear scan: logged bytes get back the roles the log gave them, whatever
/// the engine's own passes made of them.
void settleLoggedBytes(const Workspace &ws, Engine &eng, const std::vector<ByteRole> &roles);

/// The shape of the game loaded into `ws`, its PRG read from the game file. Returns 1 when the
/// file cannot be read (reported).
int loadedRomShape(Workspace &ws, RomShape &shape);

/// The labels job: analyses the game as Go does (with the log and label files of
/// eng.factSources) and writes the listing's label names, and the names read, as debugger
/// files into the output path: FCEUX name lists (format "nl": GAME.nes.<bank>.nl per PRG bank,
/// GAME.nes.ram.nl) or one Mesen label file (format "mlb": NAME.mlb). Returns 1 when refused.
int GoClickLabels(Workspace &ws, Engine &eng, const std::string &format);

/// Labels for the calls and jumps into RAM and registers that the last line pass marked,
/// named as the listing names them.
std::vector<Label> ramCallLabels(const Engine &eng, const std::string &prefix,
                                 const RomShape &shape);

/// The labels of the whole-ROM listing (All Banks): the game analysed bank by bank, each
/// label line named as the banked listing names it (LBL_03_A000) at its PRG offset, and the
/// RAM and registers the banks call. `shape` is the game's, from its header. Returns 1 when
/// the game was refused (reported).
int wholeRomLabels(Workspace &ws, Engine &eng, RomShape &shape, std::vector<Label> &out);

/// The name the listing gives the engine address `addr`, or null for the generated one.
const std::string *outsideName(const Engine &eng, std::int32_t addr);

} // namespace orvane
