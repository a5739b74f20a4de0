// A game in a fresh directory with a workspace pointed at it, as the Go button would see it.
#pragma once

#include "core/Workspace.h"
#include "graphics/Graphics.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace orvane::test {

struct GraphicsJob {
    TempDir tmp;
    Workspace ws;

    explicit GraphicsJob(const RomBuilder &rom) : GraphicsJob() { writeGame(rom); }
    GraphicsJob() {
        ws.pathStyle = PathStyle::Posix;
        ws.txtInPathAndFln = tmp.path("game.nes");
        ws.txtInBmpPathAndFln = tmp.path("outp_00.bmp");
        ws.options.outPathText = ws.txtOutPath = tmp.dir();
    }

    void writeGame(const RomBuilder &rom) { rom.write(ws.txtInPathAndFln); }
    /// Overwrites bytes of the game file at a file offset.
    void patchGame(std::size_t offset, const std::vector<std::uint8_t> &bytes) {
        std::vector<std::uint8_t> g = game();
        if (g.size() < offset + bytes.size()) g.resize(offset + bytes.size());
        std::copy(bytes.begin(), bytes.end(), g.begin() + static_cast<long>(offset));
        std::ofstream(ws.txtInPathAndFln, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(g.data()),
                   static_cast<std::streamsize>(g.size()));
    }
    std::vector<std::uint8_t> game() const { return readAll(ws.txtInPathAndFln); }
    std::vector<std::uint8_t> file(const std::string &name) const {
        return readAll(tmp.path(name));
    }

    /// The status lines kept, oldest first.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        const long kept =
            ws.status.posted() < StatusLog::kHistory ? ws.status.posted() : StatusLog::kHistory;
        for (long age = kept - 1; age >= 0; --age)
            out.push_back(ws.status.line(static_cast<int>(age)));
        return out;
    }
    std::string lastLine() const { return ws.status.line(0); }
};

/// A page of 8192 bytes that differ from page to page and cover every pixel value.
inline std::vector<std::uint8_t> patternPage(unsigned seed) {
    std::vector<std::uint8_t> page(8192);
    unsigned x = seed * 2654435761u + 12345u;
    for (auto &b : page) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return page;
}

/// A game whose CHR pages p = 0.. hold patternPage(firstSeed + p).
inline RomBuilder patternGame(int prgPages, int chrPages, unsigned firstSeed) {
    RomBuilder rom(prgPages, chrPages);
    for (int p = 0; p < chrPages; ++p)
        rom.chr(p, 0, patternPage(firstSeed + static_cast<unsigned>(p)));
    return rom;
}

/// The bytes of one stored pixel row of a plain (no dividers) bitmap; row 0 is the top row.
inline std::vector<std::uint8_t> plainRow(const std::vector<std::uint8_t> &bmp, int topRow) {
    if (bmp.size() < 16502) return {};
    const std::size_t at = 118 + 128 * static_cast<std::size_t>(127 - topRow);
    return std::vector<std::uint8_t>(bmp.begin() + static_cast<long>(at),
                                     bmp.begin() + static_cast<long>(at + 128));
}

} // namespace orvane::test
