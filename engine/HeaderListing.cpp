// The header block at the top of the listing: directives or a summary.
#include "core/Hex.h"
#include "engine/Steps.h"

namespace orvane {

namespace {

std::string mapperName(const Options &opt, int mapper) {
    switch (mapper) {
    case 0:
        return " No specialized chip in cart";
    case 1:
        return " MMC1";
    case 2:
        return " MMC2 ROM (PRG) Switch";
    case 3:
        return " VROM (CHR) Switch - Konami";
    case 4:
        return " MMC3 Chipset";
    case 5:
        return " MMC5 Chipset";
    case 6:
        return " FFE F4XXX Games - F4XXX Games off the FFE CD-ROM";
    case 7:
        return " 32kb ROM (PRG) Switch";
    case 8:
        return " FFE F3XXX Games - F3XXX Games off the FFE CD-ROM";
    case 9:
        return " Nintendo MMC2 Chipset (U.S. Punch Out)";
    case 10:
        return " Nintendo MMC4 Chipset - Japanese Punch-Out!!)";
    case 11:
        return " Color Dreams Chipset";
    case 12:
        return " FFE F6XXX Games - F6XXX Games off the FFE CD-ROM";
    case 15:
        return " 100-in-1 Cart Switch";
    default:
        return opt.commSymb + "Unknown";
    }
}

// A line with its comment when comments are asked for.
void toFile(const Options &opt, std::string &out, const std::string &mainStr,
            const std::string &commentStr, int withComment) {
    out += mainStr;
    if (!commentStr.empty() && withComment != 0) out += opt.commSymb + commentStr;
    out += "\r\n";
}

void line(std::string &out, const std::string &text) {
    out += text;
    out += "\r\n";
}

std::string prgComment(const Game &g) {
    return " " + dec(g.prgPages) + " * 16 kb PRG pages = " + dec(16LL * g.prgPages) + " kb";
}

std::string chrComment(const Game &g) {
    return " " + dec(g.chrPages) + " *  8 kb CHR pages = " + dec(8LL * g.chrPages) + " kb";
}

} // namespace

std::array<std::string, 16> headerByteComments(Workspace &ws) {
    Game &g = ws.game;
    const auto &h = g.NesHeader;
    g.mapper = g.headerMapper();
    g.prgPages = g.headerPrgPages();
    g.chrPages = g.headerChrPages();
    std::array<std::string, 16> c;
    c[4] = prgComment(g);
    c[5] = chrComment(g);
    c[6] = mapperName(ws.options, g.mapper);
    // NES 2.0 headers use bytes 8-15 for real data, so they are no junk there.
    const bool nes20 = g.isNes20();
    for (std::size_t b = 8; b <= 15; ++b)
        if (h[b] != 0 && !nes20) c[b] = " Warning! ROM has junk in the header & should be cleaned";
    return c;
}

void procWriteHeader(Workspace &ws, std::string &out) {
    // Indented as the lines are.
    const Options &o = ws.options;
    writeHeaderBlock(ws, o.valTabNonLabels == 1 ? o.cTab : std::string(), out);
}

void writeHeaderBlock(Workspace &ws, const std::string &indent, std::string &out) {
    const std::array<std::string, 16> comments = headerByteComments(ws);
    const Game &g = ws.game;
    const Options &opt = ws.options;
    const auto &h = g.NesHeader;
    const int withComment = opt.valCommentHeader;
    const std::string &mapName = comments[6];

    if (opt.HeaderAsDB == 1) {
        const std::string P = indent + opt.textDB + opt.codeSeparator() + opt.hSymb;
        if (opt.valCommentHeader == 1) line(out, indent + opt.commSymb + " Begin header");
        for (const char *sig : {"4E", "45", "53", "1A"})
            line(out, P + sig);
        for (std::size_t b = 4; b <= 15; ++b)
            toFile(opt, out, P + retHexByte(h[b], 2), comments[b], withComment);
        line(out, "");
        return;
    }

    line(out, "**HEADER");
    toFile(opt, out, indent + "*Mapper " + dec(g.mapper), mapName, withComment);
    toFile(opt, out, indent + "*PRG " + dec(g.prgPages), comments[4], withComment);
    toFile(opt, out, indent + "*CHR " + dec(g.chrPages), comments[5], withComment);
    auto yn = [&](int bit) { return (h[6] & (1 << bit)) ? "Y" : "N"; };
    line(out, indent + "*Mirroring " + ((h[6] & 1) ? "H" : "V"));
    line(out, indent + "*Battery " + yn(1));
    line(out, indent + "*Trainer " + yn(2));
    line(out, indent + "*4_Screen " + yn(3));
    line(out, "");
    line(out,
         opt.commSymb + " NMI_Vector " + opt.addr16symb + retHexLong(g.nmiVector, opt.inOpAddrLen));
    line(out, opt.commSymb + " Reset_Vector " + opt.addr16symb +
                  retHexLong(g.resetVector, opt.inOpAddrLen));
    line(out, opt.commSymb + " IRQ/BRK_Vector " + opt.addr16symb +
                  retHexLong(g.irqVector, opt.inOpAddrLen));
    line(out, "");
    line(out, "**MAIN");
}

} // namespace orvane
