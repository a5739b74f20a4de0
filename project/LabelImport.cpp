#include "project/LabelImport.h"

#include "annotations/LabelFiles.h"
#include "core/BankLayout.h"
#include "core/FileIo.h"
#include "core/StatusLog.h"

#include <algorithm>

namespace orvane {

bool importLabelFiles(const std::string &gamePath, const std::vector<std::string> &files,
                      Project &out, std::vector<std::string> &problems,
                      std::vector<std::string> &notes) {
    std::vector<std::uint8_t> bytes;
    if (fileLength(gamePath) < 16 || !readFile(gamePath, bytes)) {
        problems.push_back("the game cannot be read: " + gamePath);
        return false;
    }
    const auto fileSize = static_cast<std::int64_t>(bytes.size());
    const BankLayout layout = BankLayout::fromHeader(bytes.data(), fileSize);
    RomShape rom;
    rom.prgFileOffset = static_cast<std::int32_t>(layout.prgFileOffset());
    rom.prgSize = static_cast<std::int32_t>(
        std::max<std::int64_t>(0, std::min(layout.prgBytes(), fileSize - rom.prgFileOffset)));
    rom.chrSize = static_cast<std::int32_t>(std::max<std::int64_t>(
        0, std::min<std::int64_t>(std::int64_t{bytes[5]} * 8192,
                                  fileSize - rom.prgFileOffset - rom.prgSize)));
    rom.battery = (bytes[6] & 0x02) != 0;
    rom.prgCrc32 = crc32(bytes.data() + rom.prgFileOffset, static_cast<std::size_t>(rom.prgSize));

    // The label readers report through a status log; its lines become refusals and notes.
    StatusLog status;
    std::vector<std::string> posted;
    status.setListener([&](const StatusLog &log, bool appended) {
        if (appended && !posted.empty())
            posted.back() = log.line(0);
        else
            posted.push_back(log.line(0));
    });
    std::vector<Label> labels;
    for (const std::string &f : files) {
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
                at.addr = l.cpuAddress >= 0x8000 ? l.cpuAddress : 0x10000 - rom.prgSize + l.offset;
            } else {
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
        if (l.alias || std::any_of(p.labels.begin(), p.labels.end(),
                                   [&](const ProjectLabel &o) { return o.at == at; })) {
            notes.push_back("label " + printable(l.name) + " at " + placeText(at) +
                            " left out: the place has a name already");
            continue;
        }
        ProjectLabel pl;
        pl.at = at;
        pl.name = l.name;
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

} // namespace orvane
