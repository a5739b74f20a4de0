// A project with an entry of every kind, for the project and info file tests.
#pragma once

#include "project/Project.h"

namespace orvane::test {

// Lists are filled out of address order on purpose, so the writer's sorting is exercised.
inline Project sampleProject() {
    Project p;
    p.game.file = "g.nes";
    p.game.prgSize = 32768;
    p.game.chrSize = 8192;
    p.game.prgCrc = 0x01234567;
    p.game.chrCrc = 0x89ABCDEF;
    // 16 header bytes as hex; bytes 4 and 5 (02, 01) agree with the 32 KB PRG and 8 KB CHR above.
    p.game.header = "4E45531A020100000000000000000000";
    // Bank -1 marks a plain range, not tied to a bank; these are written before the banked ones.
    auto range = [&](std::int32_t bank, std::int32_t s, std::int32_t e, RangeType t,
                     EntrySource src = EntrySource::User) {
        ProjectRange r;
        r.bank = bank;
        r.start = s;
        r.end = e;
        r.type = t;
        r.source = src;
        return r;
    };
    // The only banked range is pushed first, although it must be written last.
    p.ranges.push_back(range(3, 0xA000, 0xA0FF, RangeType::Analysis));
    p.ranges.push_back(range(-1, 0xFFFA, 0xFFFF, RangeType::Words, EntrySource::Info));
    p.ranges.push_back(range(-1, 0x8000, 0x800F, RangeType::Bytes));
    // The low half 8010-8013 is four bytes, so the high half at 8014 runs to 8017, just before the
    // next range at 8018, and nothing overlaps.
    ProjectRange split = range(-1, 0x8010, 0x8013, RangeType::Split);
    split.high = 0x8014;
    p.ranges.push_back(split);
    p.ranges.push_back(range(-1, 0x8018, 0x801F, RangeType::AddrTable));
    p.ranges.push_back(range(-1, 0x8020, 0x8027, RangeType::RtsTable, EntrySource::CodeDataLog));
    p.ranges.push_back(range(-1, 0x8028, 0x8037, RangeType::Text));
    p.ranges.push_back(range(-1, 0x8038, 0x803F, RangeType::Data, EntrySource::LabelFile));
    p.ranges.push_back(range(-1, 0xC000, 0xC0FF, RangeType::Code));
    p.ranges.push_back(range(-1, 0xC100, 0xC10F, RangeType::Analysis));

    auto label = [&](std::int32_t bank, std::int32_t addr, const char *name, std::int32_t size,
                     const char *comment, EntrySource src = EntrySource::User) {
        ProjectLabel l;
        l.at = {bank, addr};
        l.name = name;
        l.size = size;
        l.comment = comment;
        l.source = src;
        return l;
    };
    p.labels.push_back(label(-1, 0xFFFA, "Vectors", 6, "", EntrySource::Info));
    // Quotes in the comment exercise the escaping on write and read.
    p.labels.push_back(label(-1, 0xC123, "ReadPad", 1, "takes X, returns \"A\""));
    p.labels.push_back(label(-1, 0x0010, "pad_state", 2, "both pads"));
    // A banked label at the same place as the entry point and the Analysis range at 03:A000.
    p.labels.push_back(label(3, 0xA000, "BankThree", 1, ""));

    ProjectComment line;
    line.at = {-1, 0xC125};
    line.text = "the second pad";
    p.lineComments.push_back(line);
    ProjectComment block;
    block.at = {-1, 0xC123};
    // Block comments may hold several lines; a line comment with a newline is refused.
    block.text = "Reads both pads.\n\tThen returns.";
    p.blockComments.push_back(block);
    ProjectEntry entry;
    entry.at = {3, 0xA000};
    p.entries.push_back(entry);
    ProjectBank bank;
    bank.bank = 1;
    bank.window = 0xC000;
    p.banks.push_back(bank);
    // addrLen "6" is a value the settings accept ("5" is refused), and the order is unsorted so
    // the writer has to sort.
    p.settings = {{"addrLen", "6"}, {"UseLabels", "0"}};
    return p;
}

} // namespace orvane::test
