// The stronger analysis (tables, pushed return addresses, text after a call) over random games,
// in the one-window listing and in the whole-ROM analysis, with settings drawn from the input.
// Random bytes seldom make a dispatch, so the input also places a few of the shapes the
// analysis looks for (each with its table and the entries the input picks) over the program.
// Checks that no byte is both a table's and an instruction's, that every table entry and every
// place a table leads to lies inside the game, that a pushed address sits in the operands of
// listed instructions, that text after a call is data, and that every listed instruction keeps
// its operand bytes.
#include "core/Workspace.h"
#include "engine/Engine.h"
#include "engine/OutsideFacts.h"
#include "engine/Steps.h"
#include "engine/WholeRom.h"
#include "fuzz/FuzzInput.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using orvane::fuzz::check;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Shape {
    std::uint8_t kind, pos, table, count, seed, step;
};

void put(Bytes &bank, std::size_t at, std::initializer_list<std::uint8_t> code) {
    for (std::uint8_t b : code)
        bank[at++ % bank.size()] = b;
}

std::uint8_t lo(std::int32_t a) {
    return static_cast<std::uint8_t>(a & 0xFF);
}
std::uint8_t hi(std::int32_t a) {
    return static_cast<std::uint8_t>(a >> 8 & 0xFF);
}

// Writes shape s into a bank seen at CPU address base: its dispatch at an offset the input
// picks (in 64-byte steps), its table or routine at another, entries leading into the bank.
void place(Bytes &bank, std::int32_t base, const Shape &s) {
    const std::size_t size = bank.size();
    const std::size_t at = (s.pos * 64u) % size;
    const std::size_t tab = (s.table * 64u + (s.seed & 63)) % size;
    const std::int32_t t = base + static_cast<std::int32_t>(tab);
    const std::int32_t n = 1 + s.count % 8;
    const bool minusOne = s.kind % 8 < 2 || s.kind % 8 == 4;
    auto target = [&](std::int32_t k) {
        return base + static_cast<std::int32_t>((s.seed * 97u + k * (s.step | 1u) * 13u) % size) -
               (minusOne ? 1 : 0);
    };
    // Each entry leads to a routine (INX / RTS) unless the input says otherwise.
    if ((s.step & 0x80) == 0)
        for (std::int32_t k = 0; k < n; ++k)
            put(bank, static_cast<std::size_t>(target(k) + (minusOne ? 1 : 0) - base),
                {0xE8, 0x60});
    switch (s.kind % 8) {
    case 0: // LDA t+1,X / PHA / LDA t,X / PHA / RTS; words minus one
        put(bank, at, {0xBD, lo(t + 1), hi(t + 1), 0x48, 0xBD, lo(t), hi(t), 0x48, 0x60});
        for (std::int32_t k = 0; k < n; ++k)
            put(bank, tab + 2 * k, {lo(target(k)), hi(target(k))});
        break;
    case 1: // LDA hi,Y / PHA / LDA lo,Y / PHA / RTS; split, minus one
        put(bank, at, {0xB9, lo(t + n), hi(t + n), 0x48, 0xB9, lo(t), hi(t), 0x48, 0x60});
        for (std::int32_t k = 0; k < n; ++k) {
            put(bank, tab + k, {lo(target(k))});
            put(bank, tab + n + k, {hi(target(k))});
        }
        break;
    case 2: // LDA lo,X / STA $02 / LDA hi,X / STA $03 / JMP ($0002); split
        put(bank, at,
            {0xBD, lo(t), hi(t), 0x85, 0x02, 0xBD, lo(t + n), hi(t + n), 0x85, 0x03, 0x6C, 0x02,
             0x00});
        for (std::int32_t k = 0; k < n; ++k) {
            put(bank, tab + k, {lo(target(k))});
            put(bank, tab + n + k, {hi(target(k))});
        }
        break;
    case 3: // LDA t,Y / STA $02 / INY / LDA t,Y / STA $03 / JMP ($0002); words, index stepped
        put(bank, at,
            {0xB9, lo(t), hi(t), 0x85, 0x02, 0xC8, 0xB9, lo(t), hi(t), 0x85, 0x03, 0x6C, 0x02,
             0x00});
        for (std::int32_t k = 0; k < n; ++k)
            put(bank, tab + 2 * k, {lo(target(k)), hi(target(k))});
        break;
    case 4: // LDA #>(x-1) / PHA / LDA #<(x-1) / PHA / JMP t (a routine that returns)
        put(bank, at, {0xA9, hi(target(0)), 0x48, 0xA9, lo(target(0)), 0x48, 0x4C, lo(t), hi(t)});
        put(bank, tab, {0xEA, 0x60});
        break;
    case 5: { // LDA #i / JSR t / .word ...; the dispatcher at t jumps through word A
        put(bank, at, {0xA9, static_cast<std::uint8_t>(s.step % n), 0x20, lo(t), hi(t)});
        for (std::int32_t k = 0; k < n; ++k)
            put(bank, at + 5 + 2 * static_cast<std::size_t>(k), {lo(target(k)), hi(target(k))});
        put(bank, tab, {0x0A, 0xA8, 0xC8, 0x68, 0x85, 0x04, 0x68, 0x85, 0x05, 0xB1, 0x04,
                        0xAA, 0xC8, 0xB1, 0x04, 0x85, 0x05, 0x86, 0x04, 0x6C, 0x04, 0x00});
        break;
    }
    case 6: // JSR t / text / $FF / JMP back; the routine at t prints up to $FF and returns past it
        put(bank, at, {0x20, lo(t), hi(t)});
        for (std::int32_t k = 0; k < n; ++k)
            put(bank, at + 3 + static_cast<std::size_t>(k),
                {static_cast<std::uint8_t>(s.seed + k)});
        put(bank, at + 3 + static_cast<std::size_t>(n),
            {0xFF, 0x4C, lo(base + static_cast<std::int32_t>(at)),
             hi(base + static_cast<std::int32_t>(at))});
        put(bank, tab,
            {0x68, 0x85, 0x06, 0x68, 0x85, 0x07, 0xA0, 0x01, 0xB1, 0x06, 0xC9, 0xFF, 0xF0,
             0x06, 0x8D, 0x07, 0x20, 0xC8, 0xD0, 0xF4, 0x98, 0x18, 0x65, 0x06, 0x85, 0x06,
             0x90, 0x02, 0xE6, 0x07, 0xA5, 0x07, 0x48, 0xA5, 0x06, 0x48, 0x60});
        break;
    default: // LDX #i / JSR t: a call to whatever another shape put at t
        put(bank, at, {0xA2, static_cast<std::uint8_t>(s.step % n), 0x20, lo(t), hi(t)});
        break;
    }
}

// What a model of the stronger analysis must keep, in a window of the game [first, last].
void checkModel(const orvane::ByteModel &m, const std::uint8_t *opSizes,
                const std::vector<std::uint8_t> &bytes, std::int32_t first, std::int32_t last,
                bool wholeWindow) {
    using orvane::ByteRole;
    auto inGame = [&](std::int32_t a) { return a >= first && a <= last; };
    // Each listed instruction keeps its operand bytes; an operand byte belongs to one.
    for (std::int32_t a = m.base(); a < m.end(); ++a) {
        const ByteRole r = m.role(a);
        check(r == ByteRole::Data || r == ByteRole::Start || r == ByteRole::Operand);
        if (r != ByteRole::Start) continue;
        const int n = opSizes[bytes[static_cast<std::size_t>(a - m.base())]];
        for (int k = 1; k < n && a + k < m.end(); ++k)
            check(m.role(a + k) == ByteRole::Operand);
    }
    for (const orvane::FoundTable &t : m.tables) {
        check(t.count >= 1 && t.stride >= 1 &&
              t.targets.size() == static_cast<std::size_t>(t.count));
        const bool split =
            t.kind == orvane::TableKind::Split || t.kind == orvane::TableKind::RtsSplit;
        check(split == (t.hi >= 0));
        for (std::int32_t k = 0; k < t.count; ++k) {
            const std::int32_t a = t.lo + k * t.stride;
            const std::int32_t b = split ? t.hi + k * t.stride : a + 1;
            for (std::int32_t e : {a, b}) {
                check(inGame(e) && (m.holds(e) || !wholeWindow));
                check(!m.holds(e) || m.role(e) == ByteRole::Data); // never in an instruction
            }
            const std::int32_t to = t.targets[static_cast<std::size_t>(k)];
            check(to >= 0x8000 && to <= 0xFFFF);
        }
    }
    for (const orvane::PushedAddress &p : m.pushed) {
        check(m.role(p.hiOperand) == ByteRole::Operand && m.role(p.loOperand) == ByteRole::Operand);
        check(p.target >= 0x8000 && p.target <= 0xFFFF);
    }
    for (const orvane::InlineData &d : m.inlineData) {
        check(d.start <= d.end && inGame(d.start) && inGame(d.end));
        for (std::int32_t a = d.start; a <= d.end; ++a)
            check(!m.holds(a) || m.role(a) == ByteRole::Data);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace orvane;
    fuzz::Reader in(data, size);
    const std::uint8_t form = in.byte();
    Workspace ws;
    ws.pathStyle = PathStyle::Posix;
    fuzz::applySettings(in, ws.options);
    ws.options.ReachabilityFirst = 1;
    ws.options.reachabilityChosen = true;
    ws.options.RunTrace = 1;
    ws.options.outPathText = ws.txtOutPath = fuzz::scratchDir();
    ws.options.asmFileName = "tables";
    ws.options.asmFileExt = "txt";

    // form: bit 0, two PRG pages; bit 1, a UxROM game of 2 to 4 pages instead of mapper 0;
    // bit 7, the whole-ROM analysis too (each analysis of a window costs tens of milliseconds
    // under the fuzzer, so most inputs take the one window alone).
    const bool uxrom = (form & 2) != 0;
    const int pages = uxrom ? 2 + (form >> 2) % 3 : 1 + (form & 1);
    const std::size_t bankSize = uxrom || pages == 1 ? 16384 : 32768;
    std::vector<Shape> shapes(in.byte() % 6);
    for (Shape &s : shapes)
        s = {in.byte(), in.byte(), in.byte(), in.byte(), in.byte(), in.byte()};
    std::uint8_t vec[6];
    for (std::uint8_t &v : vec)
        v = in.byte();

    Bytes file = {'N',
                  'E',
                  'S',
                  0x1A,
                  static_cast<std::uint8_t>(pages),
                  1,
                  static_cast<std::uint8_t>(uxrom ? 0x20 : 0)};
    file.resize(16, 0);
    const std::size_t banks = static_cast<std::size_t>(pages) * 16384 / bankSize;
    for (std::size_t b = 0; b < banks; ++b) {
        // The program is the rest of the input (once per bank, told apart in the switchable
        // ones), the shapes over it.
        Bytes bank(bankSize, 0);
        const auto mix = static_cast<std::uint8_t>(b + 1 == banks ? 0 : b + 1);
        for (std::size_t i = 0; i < in.restSize() && i < bankSize; ++i)
            bank[i] = in.rest()[i] ^ mix;
        const std::int32_t base =
            b + 1 == banks ? static_cast<std::int32_t>(0x10000 - bankSize) : 0x8000;
        for (const Shape &s : shapes)
            place(bank, base, s);
        if (b + 1 == banks)
            for (int i = 0; i < 6; ++i)
                bank[bankSize - 6 + static_cast<std::size_t>(i)] = vec[i];
        file.insert(file.end(), bank.begin(), bank.end());
    }
    file.resize(file.size() + 8192, 0);
    ws.txtInPathAndFln = fuzz::writeScratch("tables.nes", file.data(), file.size());

    auto eng = std::make_unique<Engine>();
    const std::string listing = fuzz::scratchDir() + "tables.txt";
    std::remove(listing.c_str());
    // The Go action step by step, to look at the window before the writer lets go of it.
    if (startListingJob(ws, *eng) == 0 && procLoadRom(ws) == 0 &&
        readOutsideFacts(ws, eng->factSources, eng->outside) == 0 && procProcess(ws, *eng) == 0) {
        const Game &g = ws.game;
        std::vector<std::uint8_t> bytes;
        for (std::int32_t a = eng->model.base(); a < eng->model.end(); ++a)
            bytes.push_back(g.rom(g.retRomIndex(a)));
        checkModel(eng->model, eng->OpSizeTable, bytes, 0x8000, g.gameEnd, true);
        check(procWrite(ws, *eng) == 0);
    }

    if ((form & 0x80) == 0) return 0;
    ws.options.ReachabilityFirst = 1;
    eng = std::make_unique<Engine>();
    WholeRomAnalysis rom;
    if (analyseWholeRom(ws, *eng, rom) != 0) return 0;
    for (const BankAnalysis &b : rom.banks) {
        check(b.model.base() == b.start() && b.model.size() == b.bytes.size());
        // A bank's tables may reach into the banks beside it in the CPU space, never past it.
        checkModel(b.model, eng->OpSizeTable, b.bytes, 0x8000, 0xFFFF, false);
        for (const FoundTable &t : b.model.tables)
            check(b.holds(t.lo));
    }
    return 0;
}
