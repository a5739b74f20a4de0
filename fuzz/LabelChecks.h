// What every label reader must keep, whatever the file: a refusal changes nothing, and what is
// read settles into unique assembler symbols that both writers can write and read back.
#pragma once

#include "annotations/LabelFiles.h"
#include "core/StatusLog.h"
#include "fuzz/FuzzInput.h"

#include <map>
#include <string>
#include <utility>

namespace orvane::fuzz {

inline RomShape labelShape(std::uint8_t pick) {
    RomShape rom;
    rom.prgSize = 16384 << (pick & 3); // 16 KB to 128 KB
    rom.chrSize = 8192;
    rom.battery = (pick & 4) != 0;
    rom.prgFileOffset = (pick & 8) ? 528 : 16;
    return rom;
}

inline void checkLabelFile(const std::string &fileName, const std::uint8_t *data, std::size_t size,
                           const RomShape &rom) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<Label> labels(1);
    labels[0].name = "kept";
    StatusLog status;
    if (parseLabelText(fileName, text, rom, labels, status) == 1) {
        check(labels.size() == 1 && labels[0].name == "kept" && status.posted() == 1);
        return;
    }
    labels.erase(labels.begin());
    settleLabelNames(labels, status);

    std::map<std::string, std::pair<int, std::int32_t>> places;
    for (const Label &l : labels) {
        check(l.size >= 1);
        if (l.kind == MemoryKind::PrgRom)
            check(l.offset >= 0 && l.offset + l.size <= rom.prgSize &&
                  l.bank == l.offset / RomShape::kBankSize);
        if (l.name.empty()) continue;
        check(isAssemblerSymbol(l.name));
        const std::pair<int, std::int32_t> place{static_cast<int>(l.kind), l.offset};
        check(places.emplace(l.name, place).first->second == place);
    }

    std::vector<Label> back;
    check(parseLabelText("back.mlb", writeMlbText(labels), rom, back, status) == 0);
    check(back.size() == labels.size());
    std::vector<Label> skipped;
    back.clear();
    for (const LabelFileText &f : writeNlFiles(labels, "game.nes", rom, &skipped))
        check(parseLabelText(f.fileName, f.text, rom, back, status) == 0);
    check(back.size() + skipped.size() == labels.size());
}

/// One fuzz input: a byte choosing the game's shape and one of `count` file names, then the file.
inline void checkLabelInput(const char *const *names, std::size_t count, const std::uint8_t *data,
                            std::size_t size) {
    Reader in(data, size);
    const std::uint8_t pick = in.byte();
    checkLabelFile(names[(pick >> 5) % count], in.rest(), in.restSize(), labelShape(pick));
}

} // namespace orvane::fuzz
