// Code the trace reaches only through the program's own data: tables of addresses (words or
// split low/high bytes, taken by JMP (ptr) or pushed and taken by RTS), the words after a JSR
// to a dispatcher, return addresses pushed as two immediates, a JMP the program builds in RAM
// from immediates, and the bytes after a JSR to a routine that reads them through its return
// address (up to a terminator it checks, or as many as its reads take). Reachability first only.
//
// Before the validity passes, markLikelyStarts marks where the image's tables, pushed addresses
// and inline data seem to lead, so a JSR or JMP there needs no instruction before it. The trace
// asks at each call what the routine does with its return address (afterCall); once its queue
// is empty, one round walks the code it marked, finds the tables and pushed addresses there and
// hands back their targets to trace on; a table grows one entry a round, so the code its last
// entry leads to is known (labels, reads) before the next entry is read. Rounds repeat until one
// finds nothing new. Every table, pushed address and inline run found is kept in eng.found; the
// listing rule copies the ones of its window into its model.
#include "engine/Tables.h"
#include "engine/Steps.h"

#include <algorithm>
#include <cstdlib>

namespace orvane {

namespace {

constexpr std::uint8_t kLdaImm = 0xA9, kLdaAbx = 0xBD, kLdaAby = 0xB9, kPha = 0x48, kPla = 0x68,
                       kRts = 0x60, kJmp = 0x4C, kJmpInd = 0x6C, kJsr = 0x20, kStaZp = 0x85,
                       kStaAbs = 0x8D, kLdaIzy = 0xB1, kCmpImm = 0xC9, kInx = 0xE8, kIny = 0xC8,
                       kStxZp = 0x86, kStyZp = 0x84, kLdxImm = 0xA2, kLdyImm = 0xA0, kStxAbs = 0x8E,
                       kStyAbs = 0x8C, kDey = 0x88, kTay = 0xA8, kLdyZp = 0xA4, kCpyImm = 0xC0,
                       kRti = 0x40;
constexpr std::int32_t kTableMax = 128;
constexpr int kRoutineSteps = 64; // instructions looked at in a routine that reads after a call

// Why the image's own bytes make a program byte data (IndirectCode::claimed_).
constexpr std::uint8_t kBase = 1;      // a table an indexed load reads
constexpr std::uint8_t kAfterCall = 2; // a word after a call to a dispatcher
constexpr std::uint8_t kNoWord = 4;    // inside such a table, where no word of it starts
} // namespace

IndirectCode::IndirectCode(const Workspace &ws, Engine &eng)
    : ws_(ws), eng_(eng), window_(ws.game, ws.options.ReachabilityFirst == 1) {
    eng_.found.reset(0, 0);
}

std::uint8_t IndirectCode::byte(std::int32_t a) const {
    return window_(a);
}

std::int32_t IndirectCode::word(std::int32_t a) const {
    return byte(a) | byte(a + 1) << 8;
}

bool IndirectCode::inProgram(std::int32_t a) const {
    return a >= 0x8000 && a <= ws_.game.gameEnd;
}

bool IndirectCode::codeMarked(std::int32_t a) const {
    return inProgram(a) && eng_.codeAt(window_.index(a)) != ByteRole::Data;
}

// A place an entry may lead to: in the program, where an instruction may start, not inside an
// instruction the trace already walked. A JSR or JMP there needs no instruction right before
// it (it follows the table or data that holds the address, as a routine a call names may): its
// mark is taken back so the trace can go on.
bool IndirectCode::plausibleTarget(std::int32_t t) {
    if (!inProgram(t)) return false;
    const std::int32_t i = window_.index(t);
    if (eng_.codeAt(i) == ByteRole::Operand) return false;
    if (inRangeAndValid(ws_, eng_, t) == 1) return true;
    const std::uint8_t o = byte(t);
    const Flow f = flowOf(o);
    if (eng_.OpSizeTable[o] != 3 || (f != Flow::Call && f != Flow::Jump)) return false;
    const std::int32_t to = foldCpu(ws_.game, word(t + 1));
    const bool ram = ws_.options.NoCodeBelow8000 == 0 && to < 0x2000;
    if (to == t || (!ram && inRangeAndValid(ws_, eng_, to) != 1)) return false;
    eng_.setInvalidAt(i, 0);
    return true;
}

// Pulls the caller's return address: it begins with PLA before any PHA (a few bytes in), or
// calls such a routine among its first instructions.
bool IndirectCode::pullsReturn(std::int32_t routine) const {
    if (!inProgram(routine)) return false;
    if (checkForStackTrick(ws_, eng_, routine) == 1) return true;
    std::int32_t a = routine;
    for (int k = 0; k < 8 && inProgram(a); ++k) {
        const std::uint8_t o = byte(a);
        const int n = eng_.OpSizeTable[o];
        if (n == 0 || o == kPha || o == kPla || endsRoute(flowOf(o))) return false;
        if (o == kJsr && inProgram(word(a + 1)) && checkForStackTrick(ws_, eng_, word(a + 1)) == 1)
            return true;
        a += n;
    }
    return false;
}

// Moves its caller's return address on in the stack itself (TSX, then ADC #n stored back to
// $0101,X among its first instructions): the n bytes after the call are its arguments.
int IndirectCode::stackSkip(std::int32_t routine) const {
    constexpr std::uint8_t kTsx = 0xBA, kAdcImm = 0x69, kStaAbx = 0x9D;
    bool tsx = false;
    std::int32_t a = routine;
    for (int k = 0; k < 12 && inProgram(a); ++k) {
        const std::uint8_t o = byte(a);
        const int n = eng_.OpSizeTable[o];
        if (n == 0 || o == kPha || o == kPla || flowOf(o) != Flow::Next) return 0;
        if (o == kTsx) tsx = true;
        if (tsx && o == kAdcImm && byte(a + 2) == kStaAbx && word(a + 3) == 0x0101)
            return byte(a + 1) > 0 && byte(a + 1) <= 16 ? byte(a + 1) : 0;
        a += n;
    }
    return 0;
}

IndirectCode::Reader IndirectCode::readerOf(std::int32_t routine) {
    const auto c = readers_.find(routine);
    if (c != readers_.end()) return c->second;
    Reader r;
    const int skipped = stackSkip(routine);
    if (skipped > 0) {
        r.kind = ReaderKind::Fixed;
        r.length = skipped;
    } else if (pullsReturn(routine)) {
        // Straight through its bytes, branches not taken: a read through (zp),Y compared with
        // an immediate is a terminator check; an indirect jump before any RTS makes it a
        // dispatcher on the words after the call. Without either, and without a loop, the
        // reads at the Y values LDY #, INY and DEY give count the bytes it reads.
        bool reads = false, loops = false;
        constexpr int kUnknown = -1000;
        int y = kUnknown, least = 1000, most = kUnknown, limit = 0;
        std::int32_t a = routine;
        std::uint8_t last = 0;
        for (int k = 0; k < kRoutineSteps && inProgram(a); ++k) {
            const std::uint8_t o = byte(a);
            const int n = eng_.OpSizeTable[o];
            if (n == 0) break;
            if (o == kLdaIzy) {
                if (!reads) r.pointer = byte(a + 1);
                reads = true;
                if (y == kUnknown) loops = true; // a read at a Y it does not set
                least = std::min(least, y);
                most = std::max(most, y);
            }
            if (o == kLdyImm)
                y = byte(a + 1);
            else if (o == kIny && y != kUnknown)
                ++y;
            else if (o == kDey && y != kUnknown)
                --y;
            else if (o == kTay || o == kLdyZp)
                y = kUnknown;
            if (flowOf(o) == Flow::Branch && branchTarget(a, byte(a + 1)) <= a) loops = true;
            if (o == kCmpImm && last == kLdaIzy && r.terminator < 0) r.terminator = byte(a + 1);
            if (o == kCpyImm && reads) limit = byte(a + 1); // a loop over a count of bytes
            if (o == kJmpInd) {
                if (reads && r.terminator < 0) r.kind = ReaderKind::Words;
                break;
            }
            if (o == kRts || o == kJmp || flowOf(o) == Flow::ReturnFromInterrupt) {
                if (reads && r.terminator >= 0) {
                    r.kind = ReaderKind::Text;
                } else if (reads && !loops && most >= least && most - least < 16) {
                    r.kind = ReaderKind::Fixed;
                    r.length = most - least + 1;
                } else if (reads && loops && least >= 0 && limit > least && limit - least <= 16) {
                    r.kind = ReaderKind::Fixed;
                    r.length = limit - least;
                }
                break;
            }
            last = o;
            a += n;
        }
        if (r.kind == ReaderKind::None) {
            r.length = countedReads(routine);
            if (r.length > 0) r.kind = ReaderKind::Fixed;
        }
    }
    readers_[routine] = r;
    return r;
}

// Runs the routine on what it sets X and Y to itself (no memory), taking each branch by the
// flags its own steps and compares with immediates leave: the span of Y its reads through a
// zero-page pointer cover, when every branch up to its RTS could be decided. Calls are taken
// to keep X and Y.
int IndirectCode::countedReads(std::int32_t routine) const {
    constexpr int kUnknown = -1, kSteps = 2000;
    int x = kUnknown, y = kUnknown, least = 256, most = -1;
    bool flags = false, zero = false, negative = false, carry = false;
    auto result = [&](int v) {
        flags = v >= 0;
        zero = v == 0;
        negative = v >= 0x80;
    };
    auto step = [&](int &r, int by) {
        if (r == kUnknown) {
            flags = false;
            return;
        }
        r = (r + by) & 0xFF;
        result(r);
    };
    auto compare = [&](int r, int v) {
        flags = r != kUnknown;
        zero = r == v;
        carry = r >= v;
        negative = ((r - v) & 0x80) != 0;
    };
    std::int32_t a = routine;
    for (int k = 0; k < kSteps && inProgram(a); ++k) {
        const std::uint8_t o = byte(a), v = byte(a + 1);
        const int n = eng_.OpSizeTable[o];
        const Flow f = flowOf(o);
        if (n == 0) return 0;
        switch (o) {
        case kLdxImm:
            x = v, result(x);
            break;
        case kLdyImm:
            y = v, result(y);
            break;
        case kInx:
            step(x, 1);
            break;
        case kIny:
            step(y, 1);
            break;
        case 0xCA:
            step(x, -1);
            break; // DEX
        case kDey:
            step(y, -1);
            break;
        case 0xE0:
            compare(x, v);
            break; // CPX #
        case kCpyImm:
            compare(y, v);
            break;
        case kLdaIzy:
            if (y == kUnknown) return 0;
            least = std::min(least, y);
            most = std::max(most, y);
            flags = false;
            break;
        default: {
            const char *m = kOpcodes[o].mnemonic;
            // What leaves X, Y and the flags alone: stores, pushes, NOP.
            const bool keeps = (m[0] == 'S' && m[1] == 'T') || o == kPha || o == 0x08 || o == 0xEA;
            if (!keeps && f == Flow::Next) flags = false;
            if (o == 0xAA || o == 0xBA || o == 0xA6 || o == 0xAE || o == 0xB6 || o == 0xBE)
                x = kUnknown; // TAX, TSX, LDX from memory
            if (o == kTay || o == kLdyZp || o == 0xAC || o == 0xB4 || o == 0xBC) y = kUnknown;
        }
        }
        if (f == Flow::Branch) {
            if (!flags) return 0;
            bool taken = false;
            switch (o) {
            case 0xD0:
                taken = !zero;
                break;
            case 0xF0:
                taken = zero;
                break;
            case 0x90:
                taken = !carry;
                break;
            case 0xB0:
                taken = carry;
                break;
            case 0x10:
                taken = !negative;
                break;
            case 0x30:
                taken = negative;
                break;
            default:
                return 0;
            }
            a = taken ? branchTarget(a, v) : a + 2;
            continue;
        }
        if (f == Flow::Call) flags = false;
        if (f == Flow::Jump) {
            a = foldCpu(ws_.game, word(a + 1));
            continue;
        }
        if (f == Flow::Return) return most >= least && most - least < 64 ? most - least + 1 : 0;
        if (f != Flow::Next && f != Flow::Call) return 0;
        a += n;
    }
    return 0;
}

std::int32_t IndirectCode::afterCall(std::int32_t call, std::int32_t routine) {
    const Reader r = readerOf(routine);
    const std::int32_t first = call + 3;
    if (r.kind == ReaderKind::Words) {
        if (std::find(dispatches_.begin(), dispatches_.end(), first) == dispatches_.end())
            dispatches_.push_back(first);
        return kEnds;
    }
    if (r.kind != ReaderKind::Text && r.kind != ReaderKind::Fixed) return kReturns;
    // The caller set both bytes of the routine's pointer itself right before the call: the
    // routine reads from there (it pulls the return address only when no pointer is given).
    bool set[2] = {false, false};
    for (std::int32_t b = call - 24; b < call; ++b) {
        const std::uint8_t o = byte(b);
        if (codeMarked(b) && eng_.codeAt(window_.index(b)) == ByteRole::Start &&
            (o == kStaZp || o == kStxZp || o == kStyZp) && byte(b + 1) - r.pointer >= 0 &&
            byte(b + 1) - r.pointer <= 1)
            set[byte(b + 1) - r.pointer] = true;
    }
    if (set[0] && set[1]) return kReturns;
    auto keep = [&](std::int32_t end) {
        if (std::none_of(eng_.found.inlineData.begin(), eng_.found.inlineData.end(),
                         [&](const InlineData &d) { return d.start == first; }))
            eng_.found.inlineData.push_back({first, end, routine});
        return plausibleTarget(end + 1) ? end + 1 : kEnds;
    };
    if (r.kind == ReaderKind::Fixed)
        return inProgram(first + r.length) ? keep(first + r.length - 1) : kEnds;
    for (std::int32_t a = first; a < first + 256 && inProgram(a); ++a) {
        if (byte(a) != r.terminator) continue;
        return keep(a);
    }
    return kEnds;
}

bool IndirectCode::taken(std::int32_t a, bool withWords) const {
    for (std::size_t i = 0; i < eng_.found.tables.size(); ++i) {
        const FoundTable &t = eng_.found.tables[i];
        if (!withWords && single_[i]) continue;
        const std::int32_t width = t.hi < 0 ? 2 : 1;
        const std::int32_t span = t.count > 0 ? (t.count - 1) * t.stride + width : 0;
        if (a >= t.lo && a < t.lo + span) return true;
        if (t.hi >= 0 && a >= t.hi && a < t.hi + span) return true;
    }
    return false;
}

// A byte that cannot be part of a table that began before it: code, a place something jumps
// or branches to, a place listed code reads from, a byte of another table.
bool IndirectCode::bound(std::int32_t a) const {
    if (!inProgram(a) || codeMarked(a)) return true;
    if (eng_.labelAt(a) != LabelKind::None) return true;
    if (std::binary_search(reads_.begin(), reads_.end(), a)) return true;
    return taken(a);
}

void IndirectCode::addTable(TableKind kind, std::int32_t lo, std::int32_t hi,
                            std::vector<std::int32_t> &out, bool firstSkipped) {
    const bool split = kind == TableKind::Split || kind == TableKind::RtsSplit;
    const std::int32_t stride = split ? 1 : 2;
    for (std::size_t i = 0; i < eng_.found.tables.size(); ++i) {
        const FoundTable &t = eng_.found.tables[i];
        if (!single_[i] && (t.lo == lo || t.lo == lo + stride) &&
            (!split || t.hi == hi || t.hi == hi + 1))
            return;
    }
    FoundTable t;
    t.kind = kind;
    t.lo = lo;
    t.hi = split ? hi : -1;
    t.stride = stride;
    // Split tables: the low bytes run up to the high ones (or the high up to the low).
    const std::int32_t most =
        split ? std::min(kTableMax, (hi > lo ? hi - lo : lo - hi) - (firstSkipped ? 1 : 0))
              : kTableMax;
    if (!inProgram(lo) || !inProgram(t.hi < 0 ? lo + 1 : hi) || codeMarked(lo) ||
        codeMarked(t.hi < 0 ? lo + 1 : hi))
        return;
    eng_.found.tables.push_back(std::move(t));
    open_.push_back(most);
    single_.push_back(false);
    if (grow(eng_.found.tables.size() - 1, out)) return;
    eng_.found.tables.pop_back();
    open_.pop_back();
    single_.pop_back();
    // A first entry that leads nowhere is often one the program never takes (index 0 kept
    // for "nothing to do"): the table may start at the next one.
    if (!firstSkipped) addTable(kind, lo + stride, split ? hi + 1 : hi + 2, out, true);
}

// One more entry for table i, when the next one is still a table entry: the first bytes are
// named by the table's loads; past them, a bound ends it, and so does an entry whose target
// no instruction may start at or that lies where the table's own targets are. One entry a
// round: the next is read once the code the last one leads to is traced, so its labels and
// reads bound the table.
bool IndirectCode::grow(std::size_t i, std::vector<std::int32_t> &out) {
    FoundTable &t = eng_.found.tables[i];
    const std::int32_t k = t.count;
    if (k >= open_[i]) return false;
    const bool split = t.hi >= 0;
    const std::int32_t l = t.lo + k * t.stride;
    const std::int32_t h = split ? t.hi + k : l + 1;
    std::int32_t end = ws_.game.gameEnd + 1; // the table stops short of the code it leads to
    for (std::int32_t target : t.targets) {
        if (target > t.lo && target < end) end = target;
        if (split && target > t.hi && target < end) end = target;
    }
    const bool ends = l >= end || h >= end || (k > 0 && (bound(l) || bound(h)));
    const int adjust = t.kind == TableKind::RtsWords || t.kind == TableKind::RtsSplit ? 1 : 0;
    const std::int32_t target =
        ends ? -1 : foldCpu(ws_.game, ((byte(l) | byte(h) << 8) + adjust) & 0xFFFF);
    if (ends || !plausibleTarget(target)) {
        open_[i] = 0;
        return false;
    }
    t.targets.push_back(target);
    t.count = k + 1;
    out.push_back(target);
    return true;
}

bool IndirectCode::round(std::vector<std::int32_t> &targets) {
    const Game &g = ws_.game;
    const std::size_t known = records();
    // The listed code once through: its instruction starts, the ROM places its absolute
    // operands read, the pointers its indirect jumps go through and the table loads stored to
    // them.
    std::vector<std::int32_t> starts;
    std::vector<std::uint8_t> ops; // the opcode at each start
    starts.reserve(lastStarts_);
    ops.reserve(lastStarts_);
    reads_.clear();
    window_.roles(eng_, g.gameEnd, roles_);
    for (std::int32_t a = 0x8000; a <= g.gameEnd; ++a) {
        if (roles_[static_cast<std::size_t>(a - 0x8000)] != ByteRole::Start) continue;
        starts.push_back(a);
        const std::uint8_t o = byte(a);
        ops.push_back(o);
        const Mode m = kOpcodes[o].mode;
        // A store into ROM is a mapper register write, not a place the program keeps data.
        const bool store = kOpcodes[o].mnemonic[0] == 'S' && kOpcodes[o].mnemonic[1] == 'T';
        if ((m == Mode::Abs || m == Mode::Abx || m == Mode::Aby) && !hasWordTarget(flowOf(o)) &&
            !store) {
            const std::int32_t r = foldCpu(g, word(a + 1));
            if (inProgram(r)) reads_.push_back(r);
        }
        const int n = eng_.OpSizeTable[o];
        if (n > 1) a += n - 1;
    }
    std::sort(reads_.begin(), reads_.end());
    reads_.erase(std::unique(reads_.begin(), reads_.end()), reads_.end());

    struct Load {
        std::int32_t at, table, ptr;
        std::uint8_t index; // the load's opcode: indexed by X or Y
        bool stepped;       // INX/INY right before it
    };
    std::vector<Load> loads;
    std::vector<std::int32_t> pointers;
    const std::size_t before = eng_.found.tables.size();
    lastStarts_ = starts.size();
    // follows[k]: the instruction after start k follows it without a gap.
    std::vector<std::uint8_t> follows(starts.size(), 0);
    for (std::size_t k = 0; k + 1 < starts.size(); ++k)
        follows[k] = starts[k + 1] == starts[k] + eng_.OpSizeTable[ops[k]];
    auto op = [&](std::size_t k) { return k < starts.size() ? ops[k] : std::uint8_t{0}; };
    auto next = [&](std::size_t k) { return k < starts.size() && follows[k] != 0; };
    std::vector<RamByte> &built = built_;
    built.clear();
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::int32_t s = starts[k];
        const std::uint8_t o = ops[k];
        if (o == kJmpInd) pointers.push_back(word(s + 1));
        // LDA #v / STA ram (or X, or Y): one byte of code, or of a pointer, the program may
        // build in RAM.
        if (k > 0 && next(k - 1) &&
            ((o == kStaAbs && op(k - 1) == kLdaImm) || (o == kStxAbs && op(k - 1) == kLdxImm) ||
             (o == kStyAbs && op(k - 1) == kLdyImm)) &&
            word(s + 1) < 0x2000)
            built.push_back({s, word(s + 1), byte(starts[k - 1] + 1)});
        if (k > 0 && next(k - 1) &&
            ((o == kStaZp && op(k - 1) == kLdaImm) || (o == kStxZp && op(k - 1) == kLdxImm) ||
             (o == kStyZp && op(k - 1) == kLdyImm)))
            built.push_back({s, byte(s + 1), byte(starts[k - 1] + 1)});
        if ((o == kLdaAbx || o == kLdaAby) && next(k)) {
            const std::uint8_t st = op(k + 1);
            const std::int32_t ptr = st == kStaZp    ? byte(starts[k + 1] + 1)
                                     : st == kStaAbs ? word(starts[k + 1] + 1)
                                                     : -1;
            const bool stepped = k > 0 && next(k - 1) && (op(k - 1) == kInx || op(k - 1) == kIny);
            if (ptr >= 0) loads.push_back({s, foldCpu(g, word(s + 1)), ptr, o, stepped});
        }
        // LDA hi / PHA / LDA lo / PHA, then RTS or a jump on.
        if (o != kLdaImm && o != kLdaAbx && o != kLdaAby) continue;
        if (!(next(k) && op(k + 1) == kPha && next(k + 1) && op(k + 2) == o && next(k + 2) &&
              op(k + 3) == kPha))
            continue;
        const std::int32_t hiAt = s, loAt = starts[k + 2];
        if (o == kLdaImm) {
            const std::int32_t t =
                foldCpu(g, ((byte(hiAt + 1) << 8 | byte(loAt + 1)) + 1) & 0xFFFF);
            if (!plausibleTarget(t)) continue;
            if (std::none_of(eng_.found.pushed.begin(), eng_.found.pushed.end(),
                             [&](const PushedAddress &p) { return p.hiOperand == hiAt + 1; })) {
                eng_.found.pushed.push_back({hiAt + 1, loAt + 1, t});
                targets.push_back(t);
            }
            continue;
        }
        // A table pushed: the return follows right away, or a jump or call on (the routine
        // there ends in the RTS), with no other stack work in between.
        bool returns = false;
        for (std::size_t j = k + 4; j < k + 8 && j < starts.size() && next(j - 1); ++j) {
            const std::uint8_t f = op(j);
            if (f == kRts || f == kJmp) returns = true;
            if (returns || f == kPha || f == kPla || flowOf(f) != Flow::Next) break;
        }
        if (!returns) continue;
        const std::int32_t hiTable = foldCpu(g, word(hiAt + 1));
        const std::int32_t loTable = foldCpu(g, word(loAt + 1));
        if (hiTable == loTable + 1)
            addTable(TableKind::RtsWords, loTable, hiTable, targets);
        else
            addTable(TableKind::RtsSplit, loTable, hiTable, targets);
    }
    // JMP (ptr): a load stored to ptr and one stored to ptr+1, close together, same index.
    std::sort(pointers.begin(), pointers.end());
    pointers.erase(std::unique(pointers.begin(), pointers.end()), pointers.end());
    for (const Load &lo : loads) {
        if (!std::binary_search(pointers.begin(), pointers.end(), lo.ptr)) continue;
        for (const Load &hi : loads) {
            if (hi.ptr != lo.ptr + 1 || hi.index != lo.index || hi.at - lo.at > 16 ||
                lo.at - hi.at > 16)
                continue;
            if (hi.table == lo.table + 1 || (hi.table == lo.table && hi.stepped && hi.at > lo.at))
                addTable(TableKind::Words, lo.table, lo.table + 1, targets);
            else if (hi.table != lo.table)
                addTable(TableKind::Split, lo.table, hi.table, targets);
            break;
        }
    }
    // JMP abs built in RAM from immediates (the opcode and both address bytes stored close
    // together): where it jumps to is code.
    for (std::size_t k = 0; k < built.size(); ++k) {
        if (built[k].value != kJmp) continue;
        std::int32_t lo = -1, hi = -1;
        for (std::size_t j = k > 4 ? k - 4 : 0; j < built.size() && j < k + 5; ++j) {
            if (built[j].at - built[k].at > 24 || built[k].at - built[j].at > 24) continue;
            if (built[j].ram == built[k].ram + 1) lo = built[j].value;
            if (built[j].ram == built[k].ram + 2) hi = built[j].value;
        }
        if (lo < 0 || hi < 0) continue;
        const std::int32_t t = foldCpu(g, hi << 8 | lo);
        if (std::find(jumps_.begin(), jumps_.end(), t) != jumps_.end() || !plausibleTarget(t))
            continue;
        jumps_.push_back(t);
        targets.push_back(t);
    }
    pointersFromImmediates(pointers, targets);
    // The words after each call to a dispatcher.
    for (std::int32_t first : dispatches_)
        addTable(TableKind::Words, first, first + 1, targets);
    // The tables of earlier rounds, one entry on.
    const std::size_t added = eng_.found.tables.size() - before;
    for (std::size_t i = 0; i + added < eng_.found.tables.size(); ++i)
        grow(i, targets);

    // Only once the program's own data leads nowhere new: runs of JMPs, then words that lead
    // to what looks like a routine.
    if (records() == known) jumpRuns(targets);
    // Those right after the end of a route first: the code they lead to, once traced, keeps
    // the others from starting in its middle.
    if (records() == known) routineWords(targets, true);
    if (records() == known) routineWords(targets, false);

    dropCoveredWords();

    for (std::int32_t t : targets)
        eng_.setLabelAt(t, LabelKind::Jump);
    // Code copied to RAM is traced where it lies; its first byte keeps no label, since what
    // leads there names its RAM address.
    ramCopies(starts, targets);
    return records() != known;
}

// The value listed code last set pointer p (and p+1) to from immediates before address s, or
// -1.
std::int32_t IndirectCode::pointerBefore(std::int32_t p, std::int32_t s) const {
    std::int32_t lo = -1, hi = -1;
    for (const RamByte &b : built_) {
        if (b.at >= s) break;
        if (b.ram == p) lo = b.value;
        if (b.ram == p + 1) hi = b.value;
    }
    return lo < 0 || hi < 0 ? -1 : hi << 8 | lo;
}

// A loop that copies program bytes to RAM (LDA src,X / STA ram,X, or LDA (p),Y / STA (q),Y
// with both pointers set from immediates), and a call or jump of listed code into that RAM:
// the program bytes it copies from there on are code that runs in RAM. A count compared with
// an immediate right after the copy (CPX #n / CPY #n) bounds the block; else 256 bytes.
void IndirectCode::ramCopies(const std::vector<std::int32_t> &starts,
                             std::vector<std::int32_t> &out) {
    const Game &g = ws_.game;
    constexpr std::uint8_t kStaAbx = 0x9D, kStaAby = 0x99, kStaIzy = 0x91, kCpxImm = 0xE0;
    constexpr std::int32_t kRam = 0x0800, kBlock = 256;
    std::vector<RunsElsewhere> found;
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        const std::int32_t s = starts[k];
        const std::uint8_t o = byte(s), st = byte(starts[k + 1]);
        std::int32_t src = -1, dst = -1, length = kBlock;
        if (((o == kLdaAbx && st == kStaAbx) || (o == kLdaAby && st == kStaAby)) &&
            starts[k + 1] == s + 3) {
            src = foldCpu(g, word(s + 1));
            dst = word(s + 4);
            for (std::size_t j = k + 2; j < k + 6 && j < starts.size(); ++j)
                if (byte(starts[j]) == (o == kLdaAbx ? kCpxImm : kCpyImm) &&
                    byte(starts[j] + 1) > 0)
                    length = byte(starts[j] + 1);
        } else if (o == kLdaIzy && st == kStaIzy && starts[k + 1] == s + 2) {
            src = pointerBefore(byte(s + 1), s);
            dst = pointerBefore(byte(s + 3), s);
        }
        if (src < 0 || dst < 0 || dst >= kRam || !inProgram(src)) continue;
        const std::int32_t end = std::min(src + length - 1, g.gameEnd);
        found.push_back({src, end, dst});
    }
    if (found.empty()) return;
    for (const std::int32_t a : starts) {
        const std::uint8_t o = byte(a);
        if (o != kJsr && o != kJmp) continue;
        const std::int32_t t = word(a + 1);
        for (const RunsElsewhere &c : found) {
            if (t < c.runAt || t > c.runAt + (c.end - c.start)) continue;
            const std::int32_t e = c.start + (t - c.runAt);
            if (codeMarked(e) || inRangeAndValid(ws_, eng_, e) != 1 ||
                std::find(ramEntries_.begin(), ramEntries_.end(), e) != ramEntries_.end())
                continue;
            ramEntries_.push_back(e);
            out.push_back(e);
            auto &copies = eng_.found.copies;
            if (std::none_of(copies.begin(), copies.end(), [&](const RunsElsewhere &x) {
                    return x.start == c.start && x.runAt == c.runAt;
                }))
                copies.push_back(c);
            break;
        }
    }
}

// A word routineWords took on its own gives way to a table the program's code reads that
// grew over it (the table's entry leads to the same place or, read in step, elsewhere).
void IndirectCode::dropCoveredWords() {
    std::vector<FoundTable> &tables = eng_.found.tables;
    if (std::find(single_.begin(), single_.end(), true) == single_.end()) return;
    // The bytes the other tables hold, as taken() finds them, marked once: a game with hundreds
    // of one-word tables would otherwise compare each with every table.
    constexpr std::int32_t kPlaces = 0x10000 + 2 * kTableMax + 2;
    std::vector<bool> held(static_cast<std::size_t>(kPlaces), false);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const FoundTable &t = tables[i];
        if (single_[i]) continue;
        const std::int32_t width = t.hi < 0 ? 2 : 1;
        const std::int32_t span = t.count > 0 ? (t.count - 1) * t.stride + width : 0;
        for (std::int32_t b : {t.lo, t.hi})
            for (std::int32_t k = 0; b >= 0 && k < span && b + k < kPlaces; ++k)
                held[static_cast<std::size_t>(b + k)] = true;
    }
    auto heldAt = [&](std::int32_t a) {
        return a >= 0 && a < kPlaces && held[static_cast<std::size_t>(a)];
    };
    for (std::size_t i = tables.size(); i-- > 0;) {
        if (!single_[i] || !(heldAt(tables[i].lo) || heldAt(tables[i].lo + 1))) continue;
        tables.erase(tables.begin() + static_cast<std::ptrdiff_t>(i));
        open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(i));
        single_.erase(single_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// JMP (ptr) where listed code sets both pointer bytes from immediates close together
// (LDA #<target / STA ptr / LDA #>target / STA ptr+1, in either order): the target is code.
void IndirectCode::pointersFromImmediates(const std::vector<std::int32_t> &pointers,
                                          std::vector<std::int32_t> &out) {
    for (std::size_t k = 0; k < built_.size(); ++k) {
        const RamByte &lo = built_[k];
        if (!std::binary_search(pointers.begin(), pointers.end(), lo.ram)) continue;
        for (std::size_t j = k > 4 ? k - 4 : 0; j < built_.size() && j < k + 5; ++j) {
            const RamByte &hi = built_[j];
            if (hi.ram != lo.ram + 1 || hi.at - lo.at > 24 || lo.at - hi.at > 24) continue;
            const std::int32_t t = foldCpu(ws_.game, hi.value << 8 | lo.value);
            // The same pointer may be an argument to a routine that reads through it: the
            // place must read as a routine too.
            if (std::find(setPointers_.begin(), setPointers_.end(), t) != setPointers_.end() ||
                claimedData(t) ||
                !(eng_.codeAt(window_.index(t)) == ByteRole::Start ||
                  (inProgram(t) && !codeMarked(t) && looksLikeRoutine(t))) ||
                !plausibleTarget(t))
                break;
            setPointers_.push_back(t);
            out.push_back(t);
            break;
        }
    }
}

// Three or more JMP abs one after the other where nothing listed lies, each to a place an
// instruction may start: a table of jumps the program calls into at computed places. Each JMP
// is code.
void IndirectCode::jumpRuns(std::vector<std::int32_t> &out) {
    const Game &g = ws_.game;
    auto isJump = [&](std::int32_t a) {
        if (a + 2 > g.gameEnd || byte(a) != kJmp || codeMarked(a) || codeMarked(a + 1) ||
            codeMarked(a + 2))
            return false;
        const std::int32_t t = foldCpu(g, word(a + 1));
        return inRangeAndValid(ws_, eng_, a) == 1 && inProgram(t) &&
               inRangeAndValid(ws_, eng_, t) == 1 &&
               eng_.codeAt(window_.index(t)) != ByteRole::Operand;
    };
    for (std::int32_t a = 0x8000; a + 8 <= g.gameEnd; ++a) {
        if (!isJump(a) || !isJump(a + 3) || !isJump(a + 6)) continue;
        std::int32_t e = a;
        for (; isJump(e); e += 3)
            if (std::find(jumpRuns_.begin(), jumpRuns_.end(), e) == jumpRuns_.end()) {
                jumpRuns_.push_back(e);
                out.push_back(e);
            }
        a = e - 1;
    }
}

// Whether the bytes at t read as a routine: every path from t, branches both ways, ends in a
// return, a jump or a BRK, or joins listed code at an instruction's first byte, over valid
// opcodes only; and it calls or jumps to a routine already listed, runs into a labelled place
// of listed code, or runs long enough without a BRK. Data seldom does all of that.
bool IndirectCode::looksLikeRoutine(std::int32_t t) {
    const Game &g = ws_.game;
    constexpr int kSteps = 160, kAlone = 5;
    std::vector<std::int32_t> todo{t}, seen;
    int steps = 0;
    bool known = false, breaks = false, joins = false;
    while (!todo.empty()) {
        std::int32_t a = todo.back();
        todo.pop_back();
        for (;;) {
            if (!inProgram(a)) return false;
            const ByteRole role = eng_.codeAt(window_.index(a));
            if (role == ByteRole::Start) {
                joins = joins || (a != t && eng_.labelAt(a) != LabelKind::None);
                break;
            }
            if (role == ByteRole::Operand) return false;
            if (std::find(seen.begin(), seen.end(), a) != seen.end()) break;
            if (++steps > kSteps || inRangeAndValid(ws_, eng_, a) != 1) return false;
            seen.push_back(a);
            const std::uint8_t o = byte(a);
            const int n = eng_.OpSizeTable[o];
            const Flow f = flowOf(o);
            if (n == 0 || a + n - 1 > g.gameEnd) return false;
            if (f == Flow::Break) {
                breaks = true;
                break;
            }
            for (int k = 1; k < n; ++k)
                if (codeMarked(a + k)) return false;
            // Nor does it run over a place listed code reads.
            for (int k = 0; k < n; ++k)
                if (std::binary_search(reads_.begin(), reads_.end(), a + k)) return false;
            const std::int32_t w = n == 3 ? foldCpu(g, word(a + 1)) : -1;
            const bool toRoutine = w >= 0 && hasWordTarget(f) && inProgram(w) &&
                                   eng_.codeAt(window_.index(w)) == ByteRole::Start &&
                                   eng_.labelAt(w) == LabelKind::Jump;
            if (f == Flow::Branch) {
                todo.push_back(branchTarget(a, byte(a + 1)));
            } else if (f == Flow::Call) {
                known = known || toRoutine;
                // What follows a call to a routine that reads it is data: a fixed count is
                // stepped over, anything else ends the path.
                const Reader r = inProgram(w) ? readerOf(w) : Reader{};
                if (r.kind == ReaderKind::Fixed) {
                    a += n + r.length;
                    continue;
                }
                if (r.kind != ReaderKind::None) break;
            } else if (f == Flow::Jump) {
                known = known || toRoutine;
                break;
            } else if (endsRoute(f)) {
                break;
            }
            a += n;
        }
    }
    return (known && steps >= 3) || (joins && steps >= 2) || (!breaks && steps >= kAlone);
}

// Right after what ends a route (RTS, RTI, a JMP): where a routine of its own may begin, not
// the middle of the code before it.
bool IndirectCode::afterRouteEnd(std::int32_t t) const {
    const std::uint8_t b1 = byte(t - 1), b3 = byte(t - 3);
    return b1 == kRts || b1 == kRti || b3 == kJmp || b3 == kJmpInd;
}

// An instruction that may start one or two bytes before t would run over it.
bool IndirectCode::covered(std::int32_t t) const {
    for (std::int32_t k = 1; k <= 2; ++k)
        if (eng_.OpSizeTable[byte(t - k)] > k && inRangeAndValid(ws_, eng_, t - k) == 1)
            return true;
    return false;
}

// Whether the image's own bytes name t as data, listed or not: the base of an indexed load
// that is pushed or stored (a table there, not a routine; unless afterCalls) or a word after
// a call to a dispatcher.
bool IndirectCode::claimedData(std::int32_t t, bool afterCalls) {
    const Game &g = ws_.game;
    if (claimed_.empty()) {
        claimed_.assign(static_cast<std::size_t>(g.gameEnd - 0x8000 + 1), 0);
        auto claim = [&](std::int32_t a, std::uint8_t why) {
            if (inProgram(a)) claimed_[static_cast<std::size_t>(a - 0x8000)] |= why;
        };
        for (std::int32_t a = 0x8000; a + 2 <= g.gameEnd; ++a) {
            const std::uint8_t o = byte(a);
            const Mode m = kOpcodes[o].mode;
            const std::int32_t w = foldCpu(g, word(a + 1));
            const std::uint8_t then = byte(a + 3);
            if ((m == Mode::Abx || m == Mode::Aby) && flowOf(o) == Flow::Next &&
                (then == kPha || then == kStaZp || then == kStaAbs)) {
                claim(w, kBase);
                // The same load of the other half close after it: the whole table, words while
                // they lead into the program, or two runs of bytes as far apart as they lie.
                for (std::int32_t b = a + 4; b <= a + 10; ++b) {
                    if (byte(b) != o) continue;
                    const std::int32_t w2 = foldCpu(g, word(b + 1)), lo = std::min(w, w2);
                    if (w2 == w + 1 || w == w2 + 1) {
                        for (std::int32_t k = 0; k < 64 && inProgram(foldCpu(g, word(lo + 2 * k)));
                             ++k) {
                            claim(lo + 2 * k, kBase);
                            claim(lo + 2 * k + 1, kBase | kNoWord);
                        }
                    } else if (w2 != w && std::abs(w2 - w) <= 128) {
                        for (std::int32_t k = 0; k < std::abs(w2 - w); ++k) {
                            claim(w + k, kBase | kNoWord);
                            claim(w2 + k, kBase | kNoWord);
                        }
                    }
                    break;
                }
            }
            if (o == kJsr && inProgram(w) && (stackSkip(w) > 0 || pullsReturn(w)) &&
                readerOf(w).kind == ReaderKind::Words)
                for (std::int32_t k = 3; k < 3 + 2 * 16; ++k)
                    claim(a + k, kAfterCall);
        }
    }
    return inProgram(t) && (claimed_[static_cast<std::size_t>(t - 0x8000)] &
                            (afterCalls ? kAfterCall : kBase | kAfterCall)) != 0;
}

// Whether no word may start at a: the high byte of an entry of a table of words the image's
// own loads read (a word there would straddle two entries), or a byte of a split table.
bool IndirectCode::noWordAt(std::int32_t a) {
    claimedData(a);
    return inProgram(a) && (claimed_[static_cast<std::size_t>(a - 0x8000)] & kNoWord) != 0;
}

// Words in unlisted bytes that lead to unlisted places which look like routines (records of
// a test list, a handler kept beside its name): each such word is a table of one entry.
void IndirectCode::routineWords(std::vector<std::int32_t> &out, bool strict) {
    const Game &g = ws_.game;
    const std::size_t size = static_cast<std::size_t>(g.gameEnd - 0x8000 + 1);
    std::vector<bool> tried(size, false), inTable(size + 1, false);
    for (const FoundTable &t : eng_.found.tables) {
        const std::int32_t width = t.hi < 0 ? 2 : 1;
        const std::int32_t span = t.count > 0 ? (t.count - 1) * t.stride + width : 0;
        for (std::int32_t b : {t.lo, t.hi})
            for (std::int32_t k = 0; b >= 0x8000 && k < span && b + k <= g.gameEnd; ++k)
                inTable[static_cast<std::size_t>(b + k - 0x8000)] = true;
    }
    for (std::int32_t a = 0x8000; a < g.gameEnd - 6; ++a) {
        const std::size_t i = static_cast<std::size_t>(a - 0x8000);
        if (codeMarked(a) || codeMarked(a + 1) || inTable[i] || inTable[i + 1] ||
            claimedData(a, true) || noWordAt(a))
            continue;
        const std::int32_t t = foldCpu(g, word(a));
        if (!inProgram(t) || codeMarked(t) || t == a || t == a + 1 ||
            !(afterRouteEnd(t) || (!strict && !covered(t))))
            continue;
        if (tried[static_cast<std::size_t>(t - 0x8000)] || claimedData(t)) continue;
        tried[static_cast<std::size_t>(t - 0x8000)] = true;
        if (!looksLikeRoutine(t)) continue;
        FoundTable f;
        f.kind = TableKind::Words;
        f.lo = a;
        f.count = 1;
        f.targets.push_back(t);
        eng_.found.tables.push_back(std::move(f));
        open_.push_back(1);
        single_.push_back(true);
        inTable[i] = inTable[i + 1] = true;
        out.push_back(t);
    }
}

// How many tables, entries and pushed addresses have been found: it grows with every finding.
std::size_t IndirectCode::records() const {
    std::size_t n = eng_.found.pushed.size() + jumps_.size() + setPointers_.size() +
                    jumpRuns_.size() + ramEntries_.size();
    for (const FoundTable &t : eng_.found.tables)
        n += 1 + static_cast<std::size_t>(t.count);
    return n;
}

void IndirectCode::markLikelyStarts() {
    const Game &g = ws_.game;
    auto mark = [&](std::int32_t t) {
        t = foldCpu(g, t & 0xFFFF);
        if (inProgram(t)) eng_.callTargets.set(t, 1);
    };
    // The words of a table at lo (high bytes at hi, or lo+1), while they lead into the program.
    auto table = [&](std::int32_t lo, std::int32_t hi, int stride, int adjust) {
        lo = foldCpu(g, lo);
        hi = foldCpu(g, hi);
        for (std::int32_t k = 0; k < kTableMax / 2; ++k) {
            const std::int32_t l = lo + k * stride, h = hi + k * (stride == 2 ? 2 : 1);
            if (!inProgram(l) || !inProgram(h)) return;
            const std::int32_t t = foldCpu(g, ((byte(l) | byte(h) << 8) + adjust) & 0xFFFF);
            if (!inProgram(t)) return;
            mark(t);
        }
    };
    for (std::int32_t a = 0x8000; a <= g.gameEnd; ++a) {
        const std::uint8_t o = byte(a);
        if (o == kJsr) {
            const std::int32_t routine = foldCpu(g, word(a + 1));
            if (!inProgram(routine) || (stackSkip(routine) == 0 && !pullsReturn(routine))) continue;
            const Reader r = readerOf(routine);
            if (r.kind == ReaderKind::Words) table(a + 3, a + 4, 2, 0);
            if (r.kind == ReaderKind::Fixed) mark(a + 3 + r.length);
            if (r.kind != ReaderKind::Text) continue;
            for (std::int32_t e = a + 3; e < a + 3 + 256 && inProgram(e); ++e)
                if (byte(e) == r.terminator) {
                    mark(e + 1);
                    break;
                }
            continue;
        }
        // LDA hi / PHA / LDA lo / PHA: a pushed address, or a table pushed (RTS follows).
        if ((o != kLdaImm && o != kLdaAbx && o != kLdaAby) ||
            byte(a + (o == kLdaImm ? 2 : 3)) != kPha)
            continue;
        const std::int32_t n = o == kLdaImm ? 2 : 3;
        if (byte(a + n + 1) != o || byte(a + 2 * n + 1) != kPha) continue;
        if (o == kLdaImm) {
            mark((byte(a + 1) << 8 | byte(a + n + 2)) + 1);
            continue;
        }
        const std::int32_t hi = word(a + 1), lo = word(a + n + 2);
        if (hi == lo + 1)
            table(lo, hi, 2, 1);
        else
            table(lo, hi, 1, 1);
    }
}

void keepFoundInWindow(Engine &eng, ByteModel &m) {
    const ByteModel &f = eng.found;
    // Where they lead is a jump target, as a JMP there would make it.
    auto label = [&](std::int32_t t) {
        eng.setLabelAt(t, mergeLabel(eng.labelAt(t), LabelKind::Jump));
    };
    for (const FoundTable &t : f.tables)
        for (std::int32_t target : t.targets)
            label(target);
    for (const PushedAddress &p : f.pushed)
        label(p.target);
    for (const FoundTable &t : f.tables)
        if (m.holds(t.lo)) m.tables.push_back(t);
    for (const PushedAddress &p : f.pushed)
        if (m.holds(p.hiOperand)) m.pushed.push_back(p);
    for (const InlineData &d : f.inlineData)
        if (m.holds(d.start)) m.inlineData.push_back(d);
    for (const RunsElsewhere &c : f.copies)
        if (m.holds(c.start)) m.copies.push_back(c);
    std::sort(m.tables.begin(), m.tables.end(),
              [](const FoundTable &a, const FoundTable &b) { return a.lo < b.lo; });
    std::sort(m.pushed.begin(), m.pushed.end(), [](const PushedAddress &a, const PushedAddress &b) {
        return a.hiOperand < b.hiOperand;
    });
    std::sort(m.inlineData.begin(), m.inlineData.end(),
              [](const InlineData &a, const InlineData &b) { return a.start < b.start; });
}

} // namespace orvane

namespace orvane {

void foundTargetsOutside(const WholeRomAnalysis &rom, const BankAnalysis &b,
                         std::vector<EntryPoint> &out) {
    auto add = [&](std::int32_t t) {
        if (t < 0x8000 || t > 0xFFFF || b.holds(t)) return;
        out.push_back({t, fixedBankAt(rom.layout, t, b.bank), b.bank});
    };
    for (const FoundTable &t : b.model.tables)
        for (std::int32_t target : t.targets)
            add(target);
    for (const PushedAddress &p : b.model.pushed)
        add(p.target);
}

void labelFoundTargets(WholeRomAnalysis &rom) {
    std::vector<std::pair<std::int32_t, std::int32_t>> at; // bank, address
    for (const BankAnalysis &b : rom.banks) {
        auto add = [&](std::int32_t t) {
            const std::int32_t tb = rom.targetBank(b.bank, t);
            if (tb >= 0) at.emplace_back(tb, t);
        };
        for (const FoundTable &t : b.model.tables)
            for (std::int32_t target : t.targets)
                add(target);
        for (const PushedAddress &p : b.model.pushed)
            add(p.target);
    }
    for (const auto &[bank, t] : at)
        rom.banks[static_cast<std::size_t>(bank)].model.addLabel(t, LabelKind::Jump);
}

} // namespace orvane
