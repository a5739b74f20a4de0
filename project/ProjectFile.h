// The project file, <name>.orvane beside the game: TOML, one entry per line, sorted by
// address, so it reads well and merges well in version control.
#pragma once

#include "project/Project.h"

#include <string>
#include <vector>

namespace orvane {

/// The largest project file read; a larger one is refused unread.
constexpr long long kMaxProjectFileBytes = 16LL * 1024 * 1024;

/// The project file of a game by default: the game's path with ".orvane" for its extension.
std::string defaultProjectPath(const std::string &gamePath);

/// The identity of the game file at `path` (name, PRG and CHR sizes and CRC-32s, header).
/// False with `error` set when it cannot be read or is no iNES game.
bool readGameIdentity(const std::string &path, GameIdentity &out, std::string &error);
/// The same over the file's bytes; `fileName` is its name without the directory.
bool gameIdentityOf(const std::string &fileName, const std::vector<std::uint8_t> &bytes,
                    GameIdentity &out, std::string &error);

enum class GameMatch { Same, HeaderChanged, Other };
/// Compares the game a project names with a game file: another PRG or CHR is another game;
/// the same PRG and CHR behind another header (or under another file name) is the same game,
/// and `note` says what changed.
GameMatch matchGame(const GameIdentity &project, const GameIdentity &game, std::string &note);

/// The project as the file holds it (entries sorted; the project itself is not changed).
std::string projectText(const Project &p);
/// Reads a project file's text. All or nothing: on any fault `out` is left as it was and
/// `problems` gets one line per fault, with its line number ("line 7: ...").
bool parseProjectText(const std::string &text, Project &out, std::vector<std::string> &problems);

/// Reads a project file from disk, as parseProjectText.
bool loadProjectFile(const std::string &path, Project &out, std::vector<std::string> &problems);
/// What opening a game's project found.
struct OpenedProject {
    Project project;        // the project, its game identity set to the game as it is now
    bool existed = false;   // read from the file (else a new, empty project)
    std::int32_t bankLimit; // banks the game has in its mapper's layout
    std::string note;       // a header-only change or a renamed game, to report; else ""
};
/// Opens the project of a game: the file at projectPath when it exists (it must be well-formed,
/// belong to this game and fit its banks), else a new project. False, with one line per fault
/// in `problems` (the first says what was refused), when the game cannot be read or the file
/// is refused; nothing is changed on disk either way.
bool openProject(const std::string &gamePath, const std::string &projectPath, OpenedProject &out,
                 std::vector<std::string> &problems);

/// The project a run is told to take (--project FILE) for the game at gamePath: the file must
/// exist, be well-formed, belong to the game and fit its banks. False with one line per fault
/// in `problems` (the first says what was refused); `note` reports a header-only change.
bool readProjectForGame(const std::string &gamePath, const std::string &projectPath, Project &out,
                        std::string &note, std::vector<std::string> &problems);
/// The same checks for a project held in memory (the window's).
bool checkProjectForGame(const std::string &gamePath, const Project &p, std::string &note,
                         std::vector<std::string> &problems);

/// Writes the project file through a temporary file, so a failure leaves the old one whole.
bool saveProjectFile(const std::string &path, const Project &p);

} // namespace orvane
