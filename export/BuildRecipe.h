// How an exported folder is built: the commands that assemble and link it, written once and
// both put into the folder's Makefile and run by the verification, so the two cannot disagree;
// and the ld65 configuration that lays the linked file out as the game file.
#pragma once

#include "export/SourceLayout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

/// One word of a build command: a plain word, a file of the source folder, or a file the
/// build makes (under build/ in the Makefile, in a scratch folder when verifying).
struct BuildArg {
    enum class Kind { Word, Source, Built };
    Kind kind;
    std::string text;
};

/// One command of the build; commands run in the source folder, in order.
struct BuildStep {
    enum class Tool { Assembler, Linker };
    Tool tool;
    std::vector<BuildArg> args;
};

struct BuildRecipe {
    std::string target;              // the linked game, a file the build makes
    std::vector<std::string> inputs; // the folder's files the build reads
    std::vector<BuildStep> steps;
};

/// A source folder's file name as a command argument run in that folder: a name that begins
/// with "-" is written "./-name", so no tool takes it for an option.
std::string folderArgument(const std::string &file);

/// The cc65 build of a folder: each module (a base name; <module>.s) assembled by ca65, all
/// linked in that order by ld65 with <name>.cfg into <name>.nes. withChr: <name>.chr is read;
/// included: the sources the modules include.
BuildRecipe cc65Recipe(const std::string &name, const std::vector<std::string> &modules,
                       bool withChr, const std::vector<std::string> &included = {});

/// The game an export read, for the Makefile's patch target.
struct OriginalGame {
    std::string path; // absolute
    std::uint32_t crc32 = 0;
};

/// The folder's Makefile: its default target runs the recipe into build/, "clean" removes
/// build/. Any file name works; one make cannot spell in a rule gets a target that always
/// builds. With `original`, "patch" writes build/<game>.bps, the changes from that game (while
/// it still has its checksum) to the built one, with nes-orvane-cli.
std::string makefileText(const BuildRecipe &r, const OriginalGame *original = nullptr);

/// The ld65 configuration: one memory area and one segment per file part, in file order and
/// filled, so the linked file is the whole game; a program part with areas in `layout` (by its
/// segment name) has one memory area and segment per area, each at its own fixed address and
/// padded with the game's padding byte.
std::string ld65Config(const std::vector<FilePart> &parts, const std::string &name,
                       const SourceLayout &layout = {});

/// The segment (and memory area) a file part is assembled into.
std::string segmentName(const FilePart &p);

} // namespace orvane
