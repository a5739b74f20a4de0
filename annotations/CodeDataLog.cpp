// The two log forms, as their emulators document and write them:
// - FCEUX "Code/Data Logger" (.cdl), also read and written by Mesen 1: one byte per PRG byte,
//   then one per CHR byte (older FCEUX versions wrote the PRG part only). PRG bits: 0 code,
//   1 data, 2-3 the 8 KB window the byte was last mapped to (00 $8000 .. 11 $E000), 4 indirectly
//   accessed code, 5 indirectly accessed data, 6 PCM audio, 7 unused by FCEUX; Mesen 1 leaves
//   bits 2-3 clear and sets bit 7 on a subroutine's first byte. CHR bits: 0 drawn, 1 read.
// - Mesen 2 code/data log: "CDLv2", the CRC-32 of the PRG ROM (little-endian), the PRG bytes,
//   then the CHR bytes when the game has CHR ROM. PRG bits: 0 code, 1 data, 2 jump target,
//   3 subroutine entry, 7 PCM data (4-5 belong to other consoles). CHR bits: 0 drawn, 1 read.
#include "annotations/CodeDataLog.h"

#include "core/FileIo.h"
#include "core/Hex.h"
#include "core/StatusLog.h"

#include <cstring>

namespace orvane {

namespace {

constexpr char kMagic[] = "CDLv2";
constexpr std::size_t kMagicSize = 5;
constexpr std::size_t kHeaderSize = 9; // magic and CRC-32

bool hasMagic(const std::uint8_t *bytes, std::size_t size) {
    return size >= kMagicSize && std::memcmp(bytes, kMagic, kMagicSize) == 0;
}

std::string sizeRefusal(long long have, const RomShape &rom, bool headed) {
    const long long need =
        (headed ? kHeaderSize : 0) + static_cast<long long>(rom.prgSize) + rom.chrSize;
    std::string parts = headed ? "9 header + " : "";
    parts += dec(rom.prgSize) + " PRG";
    if (rom.chrSize > 0) parts += " + " + dec(rom.chrSize) + " CHR";
    return "Attempt failed: The code/data log has " + dec(have) + " bytes; this game needs " +
           dec(need) + " (" + parts + ").";
}

std::string hex32(std::uint32_t v) {
    return "$" + retHexLong(static_cast<std::int32_t>(v >> 16), 4) +
           retHexLong(static_cast<std::int32_t>(v & 0xFFFF), 4);
}

// Which form a log of `size` bytes is, or -1 when it fits neither; headed logs must also carry
// the magic, plain ones may be just the PRG part.
int formFor(long long size, const std::uint8_t *head, std::size_t headSize, const RomShape &rom) {
    const long long prg = rom.prgSize, all = prg + rom.chrSize;
    if (hasMagic(head, headSize) && size == all + static_cast<long long>(kHeaderSize))
        return static_cast<int>(CodeDataLog::Form::Headed);
    if (size == all || size == prg) return static_cast<int>(CodeDataLog::Form::Plain);
    return -1;
}

// FCEUX records the window in bits 2-3 and never sets bit 7; Mesen 1 does the opposite. A log
// showing only FCEUX's marks has windows; one showing only Mesen 1's has subroutine entries.
void decodePlain(const std::uint8_t *p, std::int32_t prgSize, CodeDataLog &log) {
    bool windows = false, entries = false;
    for (std::int32_t i = 0; i < prgSize; ++i) {
        if (p[i] & 0x0C) windows = true;
        if (p[i] & 0x80) entries = true;
    }
    log.windowsKnown = windows && !entries;
    const bool useEntries = entries && !windows;
    for (std::int32_t i = 0; i < prgSize; ++i) {
        const std::uint8_t b = p[i];
        std::uint8_t a = 0;
        if (b & 0x01) a |= cdl::kCode;
        if (b & 0x02) a |= cdl::kData;
        if (b & 0x10) a |= cdl::kIndirectCode | cdl::kCode;
        if (b & 0x20) a |= cdl::kIndirectData | cdl::kData;
        if (b & 0x40) a |= cdl::kPcm | cdl::kData;
        if (useEntries && (b & 0x80)) a |= cdl::kCodeStart | cdl::kCode;
        if (log.windowsKnown && (a & (cdl::kCode | cdl::kData)))
            a |= static_cast<std::uint8_t>(((b >> 2) & 3) << cdl::kWindowShift);
        log.prg[static_cast<std::size_t>(i)] = a;
    }
}

void decodeHeaded(const std::uint8_t *p, std::int32_t prgSize, CodeDataLog &log) {
    for (std::int32_t i = 0; i < prgSize; ++i) {
        const std::uint8_t b = p[i];
        std::uint8_t a = 0;
        if (b & 0x01) a |= cdl::kCode;
        if (b & 0x02) a |= cdl::kData;
        if (b & 0x0C) a |= cdl::kCodeStart | cdl::kCode; // jump target, subroutine entry
        if (b & 0x80) a |= cdl::kPcm | cdl::kData;
        log.prg[static_cast<std::size_t>(i)] = a;
    }
}

} // namespace

std::int32_t CodeDataLog::cpuAddress(std::int32_t offset) const {
    if (!windowsKnown || offset < 0 || static_cast<std::size_t>(offset) >= prg.size()) return -1;
    const std::uint8_t a = prg[static_cast<std::size_t>(offset)];
    if (!(a & (cdl::kCode | cdl::kData))) return -1;
    return 0x8000 + ((a & cdl::kWindowMask) >> cdl::kWindowShift) * 0x2000 + (offset & 0x1FFF);
}

int parseCodeDataLog(const std::vector<std::uint8_t> &bytes, const RomShape &rom, CodeDataLog &log,
                     StatusLog &status) {
    if (rom.prgSize <= 0) {
        status.updateStatus("Attempt failed: The game has no PRG pages for a code/data log.");
        return 1;
    }
    if (bytes.empty()) {
        status.updateStatus("Attempt failed: The code/data log is empty.");
        return 1;
    }
    const long long size = static_cast<long long>(bytes.size());
    const int form = formFor(size, bytes.data(), bytes.size(), rom);
    if (form < 0) {
        status.updateStatus(sizeRefusal(size, rom, hasMagic(bytes.data(), bytes.size())));
        return 1;
    }
    CodeDataLog out;
    out.form = static_cast<CodeDataLog::Form>(form);
    const std::uint8_t *p = bytes.data();
    if (out.form == CodeDataLog::Form::Headed) {
        const std::uint32_t crc = static_cast<std::uint32_t>(p[5]) | (p[6] << 8) | (p[7] << 16) |
                                  (static_cast<std::uint32_t>(p[8]) << 24);
        if (crc != rom.prgCrc32) {
            status.updateStatus("Attempt failed: The code/data log was recorded for another "
                                "game (PRG checksum " +
                                hex32(crc) + ", this game " + hex32(rom.prgCrc32) + ").");
            return 1;
        }
        p += kHeaderSize;
    }
    const std::size_t prgSize = static_cast<std::size_t>(rom.prgSize);
    out.prg.assign(prgSize, 0);
    if (out.form == CodeDataLog::Form::Headed)
        decodeHeaded(p, rom.prgSize, out);
    else
        decodePlain(p, rom.prgSize, out);
    const std::size_t rest = bytes.size() - static_cast<std::size_t>(p - bytes.data()) - prgSize;
    out.chr.reserve(rest);
    for (std::size_t i = 0; i < rest; ++i)
        out.chr.push_back(p[prgSize + i] & (cdl::kChrDrawn | cdl::kChrRead));
    out.bankWindows.assign((prgSize + 0x1FFF) / 0x2000, 0);
    if (out.windowsKnown)
        for (std::size_t i = 0; i < prgSize; ++i)
            if (out.prg[i] & (cdl::kCode | cdl::kData))
                out.bankWindows[i / 0x2000] |=
                    static_cast<std::uint8_t>(1u << ((out.prg[i] & cdl::kWindowMask) >> 6));
    log = std::move(out);
    return 0;
}

int readCodeDataLog(const std::string &path, const RomShape &rom, CodeDataLog &log,
                    StatusLog &status) {
    const long long length = fileLength(path);
    if (length < 0) {
        status.updateStatus("Attempt failed: Cannot read the code/data log.");
        return 1;
    }
    // Sizes that fit neither form are refused before a possibly large file is read.
    const long long all = static_cast<long long>(rom.prgSize) + rom.chrSize;
    if (rom.prgSize > 0 && length > 0 && length != all && length != rom.prgSize &&
        length != all + static_cast<long long>(kHeaderSize)) {
        std::vector<std::uint8_t> head;
        readBytes(path, 0, kMagicSize, head);
        status.updateStatus(sizeRefusal(length, rom, hasMagic(head.data(), head.size())));
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    if (!readFile(path, bytes)) {
        status.updateStatus("Attempt failed: Cannot read the code/data log.");
        return 1;
    }
    return parseCodeDataLog(bytes, rom, log, status);
}

} // namespace orvane
