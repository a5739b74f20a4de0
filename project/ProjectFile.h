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
/// Writes the project file through a temporary file, so a failure leaves the old one whole.
bool saveProjectFile(const std::string &path, const Project &p);

} // namespace orvane
