/*
 * Imports labels and comments from label files, and code or data ranges from a code/data log, into
 * a project, placing each by the game's PRG layout. Each import first reads the game file for a
 * BankLayout and the RomShape that the readers check against. It then runs the reader with a
 * StatusLog whose lines PostedLines gathers; they become problems when the reader refuses and
 * notes otherwise. Only the project members named in each function are replaced, and only on
 * success.
 */
#include "project/LabelImport.h"

#include "annotations/CodeDataLog.h"
#include "annotations/LabelFiles.h"
#include "core/BankLayout.h"
#include "core/FileIo.h"
#include "core/StatusLog.h"

#include <algorithm>

namespace orvane {

namespace {

// The game's layout and the shape the label and log readers check their files against.
bool readGameShape(const std::string &gamePath, BankLayout &layout, RomShape &rom,
                   std::vector<std::string> &problems) {
    std::vector<std::uint8_t> bytes;
    // At least 16 bytes are needed, so that header bytes 5 and 6 below exist.
    if (fileLength(gamePath) < 16 || !readFile(gamePath, bytes)) {
        problems.push_back("the game cannot be read: " + gamePath);
        return false;
    }
    const auto fileSize = static_cast<std::int64_t>(bytes.size());
    layout = BankLayout::fromHeader(bytes.data(), fileSize);
    rom = RomShape{};
    rom.prgFileOffset = static_cast<std::int32_t>(layout.prgFileOffset());
    // PRG size is clamped to what the file holds after the PRG offset, and to zero at least.
    rom.prgSize = static_cast<std::int32_t>(
        std::max<std::int64_t>(0, std::min(layout.prgBytes(), fileSize - rom.prgFileOffset)));
    // CHR size is header byte 5 in units of 8192 bytes, clamped to the bytes left after PRG.
    rom.chrSize = static_cast<std::int32_t>(std::max<std::int64_t>(
        0, std::min<std::int64_t>(std::int64_t{bytes[5]} * 8192,
                                  fileSize - rom.prgFileOffset - rom.prgSize)));
    rom.battery = (bytes[6] & 0x02) != 0;
    rom.prgCrc32 = crc32(bytes.data() + rom.prgFileOffset, static_cast<std::size_t>(rom.prgSize));
    return true;
}

// The readers report through a status log; its lines become refusals and notes.
class PostedLines {
  public:
    // The listener captures `this`, so a PostedLines must stay where it was built. When the log
    // reports `appended`, the last gathered entry is replaced with log.line(0) instead of a new
    // one being added.
    PostedLines() {
        status.setListener([this](const StatusLog &log, bool appended) {
            if (appended && !lines.empty())
                lines.back() = log.line(0);
            else
                lines.push_back(log.line(0));
        });
    }
    StatusLog status;
    std::vector<std::string> lines;
};

} // namespace

// All files are read into one label list before any entry is placed. The first refused file stops
// the import, with its posted lines as problems and `out` untouched.
bool importLabelFiles(const std::string &gamePath, const std::vector<std::string> &files,
                      Project &out, std::vector<std::string> &problems,
                      std::vector<std::string> &notes) {
    BankLayout layout;
    RomShape rom;
    if (!readGameShape(gamePath, layout, rom, problems)) return false;

    PostedLines log;
    StatusLog &status = log.status;
    std::vector<std::string> &posted = log.lines;
    std::vector<Label> labels;
    for (const std::string &f : files) {
        // Cleared for each file, so each file's lines go to problems or notes according to its own
        // result.
        posted.clear();
        if (readLabelFile(f, rom, labels, status) != 0) {
            problems.insert(problems.end(), posted.begin(), posted.end());
            if (posted.empty()) problems.push_back("the label file is refused: " + f);
            return false;
        }
        notes.insert(notes.end(), posted.begin(), posted.end());
    }
    posted.clear();
    settleLabelNames(labels, status);
    notes.insert(notes.end(), posted.begin(), posted.end());

    const bool banked = rom.prgSize > 0x8000;
    Project p;
    for (const Label &l : labels) {
        Place at;
        switch (l.kind) {
        case MemoryKind::PrgRom:
            if (!banked) {
                // Unbanked PRG sits at the top of the address space. A CPU address from $8000 on
                // is kept; otherwise the offset counts from 0x10000 - prgSize, so with 16 KiB of
                // PRG, offset $0010 goes to $C010.
                at.addr = l.cpuAddress >= 0x8000 ? l.cpuAddress : 0x10000 - rom.prgSize + l.offset;
            } else {
                // The bank is offset / bankSize and the address is the bank's home window start
                // plus the remainder.
                at.bank = l.offset / layout.bankSize();
                at.addr = layout.homeWindow(at.bank).start + l.offset % layout.bankSize();
            }
            break;
        case MemoryKind::InternalRam:
            at.addr = l.offset;
            break;
        case MemoryKind::SaveRam:
        case MemoryKind::WorkRam:
            at.addr = 0x6000 + l.offset;
            break;
        case MemoryKind::Register:
            at.addr = l.offset;
            break;
        }
        if (at.addr < 0 || at.addr > 0xFFFF) continue;
        // A nameless entry that has a comment becomes a block comment; the first one at a place is
        // kept.
        if (l.name.empty()) {
            if (l.comment.empty()) continue;
            ProjectComment c;
            c.at = at;
            c.text = l.comment;
            c.source = EntrySource::LabelFile;
            if (std::none_of(p.blockComments.begin(), p.blockComments.end(),
                             [&](const ProjectComment &o) { return o.at == at; }))
                p.blockComments.push_back(c);
            continue;
        }
        // The first label at a place, in list order, keeps it; aliases and later names are left
        // out with a note.
        if (l.alias || std::any_of(p.labels.begin(), p.labels.end(),
                                   [&](const ProjectLabel &o) { return o.at == at; })) {
            notes.push_back("label " + printable(l.name) + " at " + placeText(at) +
                            " left out: the place has a name already");
            continue;
        }
        ProjectLabel pl;
        pl.at = at;
        pl.name = l.name;
        // The size is clamped so the label ends by $10000: at $FFF0, a size of 40 becomes 16.
        pl.size = std::clamp(l.size, 1, 0x10000 - at.addr);
        pl.comment = l.comment;
        pl.source = EntrySource::LabelFile;
        p.labels.push_back(std::move(pl));
    }
    p.sort();
    out.labels = std::move(p.labels);
    out.blockComments = std::move(p.blockComments);
    return true;
}

// Turns the log into runs of code or data, broken at each bank boundary and at each change of
// kind; unseen bytes make no range. A bank's window comes from `placements` first, then from the
// layout's home window.
bool importCodeDataLog(const std::string &gamePath, const std::string &cdlPath,
                       const std::vector<ProjectBank> &placements, Project &out,
                       std::vector<std::string> &problems, std::vector<std::string> &notes) {
    BankLayout layout;
    RomShape rom;
    if (!readGameShape(gamePath, layout, rom, problems)) return false;
    PostedLines posted;
    CodeDataLog log;
    if (readCodeDataLog(cdlPath, rom, log, posted.status) != 0) {
        problems.insert(problems.end(), posted.lines.begin(), posted.lines.end());
        if (posted.lines.empty()) problems.push_back("the code/data log is refused: " + cdlPath);
        return false;
    }
    notes.insert(notes.end(), posted.lines.begin(), posted.lines.end());

    const bool banked = rom.prgSize > 0x8000;
    // Unbanked PRG is treated as one bank the size of the whole PRG.
    const std::int32_t bankSize = banked ? layout.bankSize() : rom.prgSize;
    auto windowOf = [&](std::int32_t bank) {
        if (!banked) return 0x10000 - rom.prgSize;
        for (const ProjectBank &b : placements)
            if (b.bank == bank) return b.window;
        return layout.homeWindow(bank).start;
    };
    // 0 unseen, 1 code, 2 data: what the log says of the byte at PRG offset k.
    auto kind = [&](std::int32_t k) {
        const std::uint8_t m = log.prg[static_cast<std::size_t>(k)];
        return (m & cdl::kCode) ? 1 : (m & cdl::kData) ? 2 : 0;
    };
    // Only offsets present both in the log and in the PRG are read.
    const auto count = static_cast<std::int32_t>(
        std::min<std::size_t>(log.prg.size(), static_cast<std::size_t>(std::max(rom.prgSize, 0))));
    std::vector<ProjectRange> ranges;
    long long code = 0, data = 0;
    for (std::int32_t k = 0; k < count;) {
        const int what = kind(k);
        // Runs stop at the end of their bank: with bankSize $4000, k = $4100 gives bankEnd $8000.
        const std::int32_t bankEnd = std::min(count, (k / bankSize + 1) * bankSize);
        std::int32_t e = k + 1;
        while (e < bankEnd && kind(e) == what)
            ++e;
        if (what != 0) {
            ProjectRange r;
            r.bank = banked ? k / bankSize : -1;
            r.start = windowOf(k / bankSize) + k % bankSize;
            r.end = r.start + (e - k) - 1;
            r.type = what == 1 ? RangeType::Code : RangeType::Data;
            r.source = EntrySource::CodeDataLog;
            (what == 1 ? code : data) += e - k;
            // One run past $FFFF refuses the whole import, and `out` is left unchanged.
            if (r.end > 0xFFFF) {
                problems.push_back("bank " + std::to_string(r.bank) + " placed at " +
                                   placeText({-1, windowOf(r.bank)}) + " runs past $FFFF");
                return false;
            }
            ranges.push_back(r);
        }
        k = e;
    }
    notes.push_back("Code/data log: " + std::to_string(code) + " code bytes and " +
                    std::to_string(data) + " data bytes in " + std::to_string(ranges.size()) +
                    " ranges; " + std::to_string(count - code - data) +
                    " unseen bytes left alone.");
    out.ranges = std::move(ranges);
    return true;
}

} // namespace orvane
