/*
 * Builds the cc65 build files for an exported folder. cc65Recipe turns a list of modules into one
 * ca65 step per module, then one ld65 step, and collects the input files. makefileText renders
 * that recipe as a makefile. It checks with ruleSafe whether every file name can appear in a rule,
 * escapes rule words with makeWord and shell-quotes recipe words with shellWord. segmentName gives
 * each file part a segment name, which ld65Config uses to emit one MEMORY area and one SEGMENT per
 * part, or per layout area when the part is split.
 */
#include "export/BuildRecipe.h"

#include "core/Hex.h"
#include "export/SourceModel.h"

#include <cstdio>

namespace orvane {

namespace {

// Characters make takes literally in a rule, or after a backslash (space, "#", ":") or
// doubled ("$"). The others have a meaning there that no escape turns off reliably: "%"
// patterns, ";" a recipe, "=" an assignment, "|" order-only, "\" and glob characters, "("
// archive members, "~" a home folder.
bool ruleSafe(const std::string &s) {
    // Every character must be in the accepted set for the name to count as safe, so an empty
    // string passes.
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || u >= 0x80 ||
                        std::string("_-.+,@/'\"!&^ #:$").find(c) != std::string::npos;
        if (!ok) return false;
    }
    return true;
}

// A file name as one word of a make rule.
std::string makeWord(const std::string &s) {
    std::string r;
    for (char c : s) {
        if (c == ' ' || c == '#' || c == ':' || c == '\\') r += '\\';
        if (c == '$') r += '$';
        r += c;
    }
    return r;
}

std::string crcText(std::uint32_t crc) {
    char text[9];
    // Nine bytes hold eight digits plus the terminator, and zero padding keeps the width fixed:
    // 0x1A2B becomes "00001A2B".
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
    return text;
}

// A word of a recipe line: quoted for the shell, "$" doubled for make.
std::string shellWord(const std::string &s) {
    // A quote inside the word closes the quoting, adds an escaped quote and reopens it, so "it's"
    // becomes 'it'\''s'. Each "$" is doubled so that make hands a single "$" to the shell.
    std::string r = "'";
    for (char c : s) {
        if (c == '\'')
            r += "'\\''";
        else if (c == '$')
            r += "$$";
        else
            r += c;
    }
    return r + "'";
}

std::string recipeLine(const BuildStep &s) {
    // Make requires a recipe line to start with a tab. Going through $(CA65) and $(LD65) lets the
    // makefile's "?=" defaults be overridden.
    std::string line = s.tool == BuildStep::Tool::Assembler ? "\t$(CA65)" : "\t$(LD65)";
    for (const BuildArg &a : s.args) {
        line += ' ';
        switch (a.kind) {
        case BuildArg::Kind::Word:
            line += a.text;
            break;
        case BuildArg::Kind::Source:
            // Source arguments pass through folderArgument so that a name starting with "-" is not
            // read as an option.
            line += shellWord(folderArgument(a.text));
            break;
        case BuildArg::Kind::Built:
            line += shellWord("build/" + a.text);
            break;
        }
    }
    return line + "\n";
}

} // namespace

std::string folderArgument(const std::string &file) {
    // "-x.s" becomes "./-x.s". An empty name or any other name is returned as it is.
    return !file.empty() && file[0] == '-' ? "./" + file : file;
}

BuildRecipe cc65Recipe(const std::string &name, const std::vector<std::string> &modules,
                       bool withChr, const std::vector<std::string> &included) {
    BuildRecipe r;
    r.target = name + ".nes";
    // The link step is built first but pushed after every assembler step, and it collects the
    // object files in module order.
    BuildStep link{BuildStep::Tool::Linker,
                   {{BuildArg::Kind::Word, "-C"},
                    {BuildArg::Kind::Source, name + ".cfg"},
                    {BuildArg::Kind::Word, "-o"},
                    {BuildArg::Kind::Built, r.target}}};
    for (const std::string &m : modules) {
        r.inputs.push_back(m + ".s");
        r.steps.push_back({BuildStep::Tool::Assembler,
                           {{BuildArg::Kind::Word, "-o"},
                            {BuildArg::Kind::Built, m + ".o"},
                            {BuildArg::Kind::Source, m + ".s"}}});
        link.args.push_back({BuildArg::Kind::Built, m + ".o"});
    }
    r.steps.push_back(std::move(link));
    // The inputs come in this order: module sources, included files, the .cfg file, then the .chr
    // file.
    r.inputs.insert(r.inputs.end(), included.begin(), included.end());
    r.inputs.push_back(name + ".cfg");
    if (withChr) r.inputs.push_back(name + ".chr");
    return r;
}

std::string makefileText(const BuildRecipe &r, const OriginalGame *original) {
    const std::string target = "build/" + r.target;
    // One unsafe name drops the real target. The rule becomes "all" with no prerequisites, so the
    // game is rebuilt on every run.
    bool safe = ruleSafe(target);
    for (const std::string &in : r.inputs)
        safe = safe && ruleSafe(in);
    std::string text = "# Builds " + target +
                       " from this folder with ca65 and ld65 (Debian package cc65).\n"
                       "CA65 ?= ca65\nLD65 ?= ld65\n\n";
    if (safe) {
        text += makeWord(target) + ":";
        for (const std::string &in : r.inputs)
            text += " " + makeWord(in);
        text += "\n";
    } else {
        text += "# make cannot spell these file names in a rule: the game is built every time.\n"
                "all:\n";
    }
    text += "\tmkdir -p build\n";
    for (const BuildStep &s : r.steps)
        text += recipeLine(s);
    // A line break in the game's path is the one thing a recipe line cannot hold.
    const bool withPatch = original && original->path.find_first_of("\r\n") == std::string::npos;
    if (withPatch) {
        // The target always ends in ".nes", so cutting four characters turns "build/game.nes" into
        // "build/game.bps".
        const std::string bps = target.substr(0, target.size() - 4) + ".bps";
        text += "\n# make patch: " + bps +
                ", the changes from the game the export read to the "
                "built one.\nNES_ORVANE_CLI ?= nes-orvane-cli\n\npatch: " +
                (safe ? makeWord(target) : std::string("all")) +
                "\n\t$(NES_ORVANE_CLI) patch create " + shellWord(original->path) + " " +
                shellWord(target) + " --original-crc32 " + crcText(original->crc32) + " --out " +
                shellWord(bps) + "\n";
    }
    // The clean rule removes the whole build folder, which the recipe recreates with mkdir -p.
    text += "\nclean:\n\trm -rf build\n\n";
    text +=
        std::string(".PHONY:") + (safe ? "" : " all") + (withPatch ? " patch" : "") + " clean\n";
    return text;
}

std::string segmentName(const FilePart &p) {
    switch (p.kind) {
    case FilePart::Kind::Header:
        return "HEADER";
    case FilePart::Kind::Trainer:
        return "TRAINER";
    case FilePart::Kind::Chr:
        return "CHR";
    case FilePart::Kind::Extra:
        return "EXTRA";
    default:
        // Any other part is a PRG bank, named by two hex digits: bank 10 becomes "PRG0A".
        return "PRG" + retHexLong(p.bank, 2);
    }
}

std::string ld65Config(const std::vector<FilePart> &parts, const std::string &name,
                       const SourceLayout &layout) {
    std::string mem, seg;
    auto area = [&](const std::string &n, std::int32_t start, std::int64_t size, int fill) {
        // Names are padded to eight columns with at least one space: "HEADER" gets two spaces, and
        // a ten-character name gets one.
        std::string pad(n.size() < 8 ? 8 - n.size() : 1, ' ');
        mem += "    " + n + ":" + pad + "start = $" + retHexLong(start, 4) + ", size = $" +
               retHexLong(static_cast<std::int32_t>(size), 4) +
               ", type = ro, file = %O, fill = yes" +
               (fill > 0 ? ", fillval = $" + retHexLong(fill, 2) : std::string()) + ";\n";
        seg += "    " + n + ":" + pad + "load = " + n + ", type = ro;\n";
    };
    bool areas = false;
    for (const FilePart &p : parts) {
        const std::string n = segmentName(p);
        const auto l = layout.find(n);
        // A part with no layout entry, or an empty one, becomes one area at its own CPU address
        // and size.
        if (l == layout.end() || l->second.empty()) {
            area(n, p.cpu, p.size, 0);
            continue;
        }
        // A note about areas growing and shrinking is written only when some part is split into
        // more than one area.
        areas = areas || l->second.size() > 1;
        for (const LayoutArea &a : l->second)
            area(a.name, a.cpu, a.size, a.fill);
    }
    std::string text = "# ld65 configuration of " + name +
                       ".s: the file parts in file order, so the linked file is the whole game.\n";
    if (areas)
        text += "# Code may grow into the padding at the end of its area (an overflow is ld65's "
                "error)\n# or shrink: the next area, and the vectors, stay where they are.\n";
    return text + "MEMORY {\n" + mem + "}\nSEGMENTS {\n" + seg + "}\n";
}

} // namespace orvane
