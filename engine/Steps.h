// The engine's inner steps, shared between its source files and its tests; other folders use
// engine/Disassembly.h. Every step takes the address it works on as an argument; none moves
// the engine's curAddr.
#pragma once

#include "engine/Disassembly.h"
#include "engine/Engine.h"
#include "engine/OpcodeTable.h"
#include "engine/PlainWindow.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvane {

// Opcode sizes and address stepping.
/// A one-page game is held at $8000-$BFFF: fold $C000-$FFFF onto it; other games unchanged.
inline std::int32_t foldCpu(const Game &g, std::int32_t addr) {
    return (g.prgPages == 1 && addr >= 0xC000) ? addr - 0x4000 : addr;
}
/// The operand word of the instruction whose opcode is at CPU address opcodeAddr, folded.
/// Each operand byte is translated on its own, so a word across $BFFF/$C000 of a mapper-2 game
/// reads its high byte from the fixed bank.
inline std::int32_t retAddr16(const Game &g, std::int32_t opcodeAddr) {
    const std::int32_t low = g.rom(g.retRomIndex(opcodeAddr + 1));
    const std::int32_t high = g.rom(g.retRomIndex(opcodeAddr + 2));
    return foldCpu(g, high * 256 + low);
}

/// The size of an instruction a code/data log saw run: the run's own size, or the documented
/// one where the settings make the value no instruction (SED as invalid).
inline int loggedSize(const Engine &eng, std::uint8_t o) {
    return eng.OpSizeTable[o] != 0 ? eng.OpSizeTable[o] : sizeOfMode(kOpcodes[o].mode);
}

// Validity scan.
/// 1 when an instruction may start at CPU address wAddr.
int inRangeAndValid(const Workspace &ws, const Engine &eng, std::int32_t wAddr);
/// One validity step at wAddr; tells whether it marked a position that was not marked before.
bool scanPosValid(const Workspace &ws, Engine &eng, std::int32_t wAddr);
/// The eight descending validity passes over the program area.
void runValidityPasses(Workspace &ws, Engine &eng);

// Decoder.
/// Decodes the instruction at CPU address s: listing appends its text to out (and changes no
/// map but the branch labels it names), otherwise CodeMap is marked as the linear scan's.
/// Returns the address of the instruction's last byte.
std::int32_t decodeAt(Workspace &ws, Engine &eng, const DecodeStyle &style, std::int32_t s,
                      bool listing, bool withComments, std::string &out);

// Operand formatting.
/// The operand texts, each with the separator before it, appended to out.
void appendImmediateData8(const Workspace &ws, const std::string &sep, std::int32_t wAddr,
                          std::string &out);
void appendZPD(const Workspace &ws, const std::string &sep, std::int32_t wAddr, std::string &out);
/// Zero page indexed with xy ('X' or 'Y').
void appendZPindexed(const Workspace &ws, const std::string &sep, std::int32_t wAddr, char xy,
                     std::string &out);
void appendIndirectPreX(const Workspace &ws, const std::string &sep, std::int32_t wAddr,
                        std::string &out);
void appendIndirectPostY(const Workspace &ws, const std::string &sep, std::int32_t wAddr,
                         std::string &out);
void appendAbs(const Workspace &ws, const std::string &sep, std::int32_t wAddr16, std::string &out);

// Comments.
/// toRet with the name of the hardware register at wAddr appended, or unchanged.
std::string commentRegisters(const Workspace &ws, std::int32_t wAddr, const std::string &toRet);
/// Comment of the branch at branchAddr to addrFull.
std::string retBranchComment(const Workspace &ws, const DecodeStyle &style, std::int32_t branchAddr,
                             std::int32_t addrFull);
/// The same comment appended to out.
void appendBranchComment(const Workspace &ws, const DecodeStyle &style, std::int32_t branchAddr,
                         std::int32_t addrFull, std::string &out);

// Trace and linear scan.
/// 1 when the byte at CPU address wAddr ends or diverts a route (branch, JSR, JMP, RTS).
int testForBranch(const Workspace &ws, std::int32_t wAddr);
/// 1 when the subroutine at addr pulls from the stack before pushing.
int checkForStackTrick(const Workspace &ws, const Engine &eng, std::int32_t addr);
/// Follows every route from the vectors. Returns 1 when abandoned.
int procTrace(Workspace &ws, Engine &eng);
void procLinearScan(Workspace &ws, Engine &eng);

// Code reached through the program's data (reachability first): tables of addresses, pushed
// return addresses, inline data after calls. What it finds goes into eng.found.
class IndirectCode {
  public:
    static constexpr std::int32_t kReturns = -1; // the call comes back right after itself
    static constexpr std::int32_t kEnds = -2;    // it never comes back after itself

    /// Empties eng.found for a new trace.
    IndirectCode(const Workspace &ws, Engine &eng);
    /// Where a route goes on after the JSR at `call` to `routine`: kReturns, kEnds (the words
    /// after it are a dispatcher's table, read in the next round), or the first byte after
    /// the data the routine reads through its return address.
    std::int32_t afterCall(std::int32_t call, std::int32_t routine);
    /// One walk over the code marked so far: appends the targets of the tables and pushed
    /// addresses not found before (each table grows by one entry a round), each labelled as a
    /// jump target. Tells whether it found anything new.
    bool round(std::vector<std::int32_t> &targets);
    /// Before the validity passes: marks in eng.callTargets the places the image's tables,
    /// pushed addresses and inline data after calls seem to lead to, so a JSR or JMP there
    /// needs no instruction right before it (as at a place a JSR names).
    void markLikelyStarts();

  private:
    enum class ReaderKind { None, Words, Text, Fixed };
    struct Reader {
        ReaderKind kind = ReaderKind::None;
        std::int32_t terminator = -1;
        std::int32_t pointer = -1; // the zero-page pointer it reads through
        std::int32_t length = 0;   // Fixed: the bytes it reads
    };
    std::uint8_t byte(std::int32_t a) const;
    std::int32_t word(std::int32_t a) const;
    bool inProgram(std::int32_t a) const;
    bool codeMarked(std::int32_t a) const;
    bool plausibleTarget(std::int32_t t);
    bool pullsReturn(std::int32_t routine) const;
    int stackSkip(std::int32_t routine) const;
    int countedReads(std::int32_t routine) const;
    Reader readerOf(std::int32_t routine);
    /// Whether a table holds byte a; the words routineWords took only when withWords.
    bool taken(std::int32_t a, bool withWords = false) const;
    void dropCoveredWords();
    bool bound(std::int32_t a) const;
    void addTable(TableKind kind, std::int32_t lo, std::int32_t hi, std::vector<std::int32_t> &out,
                  bool firstSkipped = false);
    bool grow(std::size_t i, std::vector<std::int32_t> &out);
    std::size_t records() const;
    void pointersFromImmediates(const std::vector<std::int32_t> &pointers,
                                std::vector<std::int32_t> &out);
    void jumpRuns(std::vector<std::int32_t> &out);
    void routineWords(std::vector<std::int32_t> &out, bool strict);
    bool looksLikeRoutine(std::int32_t t);
    bool afterRouteEnd(std::int32_t t) const;
    bool covered(std::int32_t t) const;
    bool claimedData(std::int32_t t, bool afterCalls = false);
    bool noWordAt(std::int32_t a);
    std::int32_t pointerBefore(std::int32_t p, std::int32_t s) const;
    void ramCopies(const std::vector<std::int32_t> &starts, std::vector<std::int32_t> &out);

    const Workspace &ws_;
    Engine &eng_;
    PlainWindow window_;
    std::map<std::int32_t, Reader> readers_;
    std::vector<std::int32_t> dispatches_;  // first byte after each call to a dispatcher
    std::vector<std::int32_t> jumps_;       // targets of JMPs built in RAM
    std::vector<std::int32_t> setPointers_; // targets of pointers set from immediates
    std::vector<std::int32_t> jumpRuns_;    // first byte of each JMP in a run of them
    std::vector<std::int32_t> ramEntries_;  // where code copied to RAM is entered, in the program
    struct RamByte {
        std::int32_t at, ram;
        std::uint8_t value;
    };
    std::vector<RamByte> built_;        // immediates stored to RAM by listed code, in order
    std::vector<bool> single_;          // per table of eng.found: a word routineWords took
    std::vector<std::uint8_t> claimed_; // per program byte: why the image's bytes make it data
    std::vector<std::int32_t> reads_;   // program places listed code reads, sorted
    std::vector<std::int32_t> open_;    // per table of eng.found: entries it may still grow to
    std::size_t lastStarts_ = 0;        // instruction starts the last round walked
    std::vector<ByteRole> roles_;       // the window's code marks as the round found them
};
/// Copies what eng.found holds inside m's window into m, in address order; the places they lead
/// to get jump labels in LabelMap.
void keepFoundInWindow(Engine &eng, ByteModel &m);

// The listing rule.
/// The label a listed instruction at s with flow `flow` gives its target t (None: no label).
LabelKind listedReferenceLabel(Flow flow, std::int32_t s, std::int32_t t, const Options &opt);
/// What listing the instruction at CPU address s settles: the label of its target in
/// LabelMap, and after a call to a stack-trick routine the next byte made invalid. Returns that
/// byte's address, or -1.
std::int32_t noteListedInstruction(const Workspace &ws, Engine &eng, std::int32_t s);
/// Walks CPU addresses first..last as the line pass lists them and writes the role of every
/// byte into m (labels of the listed references go into LabelMap).
void settleListedRoles(const Workspace &ws, Engine &eng, std::int32_t first, std::int32_t last,
                       ByteModel &m);
/// settleListedRoles into eng.model, then the labels of LabelMap into it.
void settleListing(const Workspace &ws, Engine &eng, std::int32_t first, std::int32_t last);
/// Makes m the engine's model, its labels the LabelMap.
void loadModel(Engine &eng, const ByteModel &m);

// Driver, labels and writers.
/// The start every job that analyses the game shares: the run's symbols and opcode sizes,
/// the path checks, then "Reading input file". Returns 1 when the checks refused the job.
int startListingJob(Workspace &ws, Engine &eng);
/// The analysis part of procProcess: entry guards, validity passes, trace (or linear scan),
/// the vector bytes as data. dropInvalidEntries: entry points where the validity scan lets no
/// instruction start are dropped before the trace (entry points that are only guesses).
/// Returns 1 when the run stops without output (reported, engine cleaned up).
int procAnalyse(Workspace &ws, Engine &eng, bool dropInvalidEntries);
/// The line pass over CPU addresses first..last: one listing line per instruction or data byte,
/// as eng.model lists them.
void procLinePass(Workspace &ws, Engine &eng, std::int32_t first, std::int32_t last);
/// -1 no label, -2/-3/-4 Reset/NMI/IRQ vector target, else the line's address.
std::int32_t IsALabel(const Workspace &ws, const Engine &eng, std::int32_t wPos);
/// The label a vector gives its target, after the prefix, for IsALabel's -2, -3 and -4.
const char *vectorLabel(std::int32_t r);
/// Writes the listing file. Returns 1 when it could not be written (reported).
int procWrite(Workspace &ws, Engine &eng);
/// Appends the listing lines the line pass left in eng, with address and label columns and
/// blank lines, to out (CR LF ended).
void procWriteLines(Workspace &ws, Engine &eng, std::string &out);
/// Writes out as the listing file (temporary file, then renamed) and posts the completion
/// lines. Returns 1 when it could not be written (reported).
int procWriteFile(Workspace &ws, Engine &eng, const std::string &out);

} // namespace orvane
