// The engine's inner steps, shared between its source files and its tests.
#pragma once

#include "engine/Engine.h"

#include <cstdint>
#include <string>

namespace orvane {

// Opcode sizes and address stepping.
/// Image index of curAddr.
std::int32_t cpc(const Workspace &ws, const Engine &eng);
/// A one-page game is held at $8000-$BFFF: fold $C000-$FFFF onto it; other games unchanged.
std::int32_t foldCpu(const Game &g, std::int32_t addr);
/// Operand word after the opcode at curAddr; moves curAddr onto its high byte.
std::int32_t retAddr16(const Workspace &ws, Engine &eng);
/// The same word without moving curAddr.
std::int32_t retAddr16noInc(const Workspace &ws, const Engine &eng);
/// The operand word of the instruction whose opcode is at CPU address opcodeAddr.
std::int32_t retAddr16At(const Workspace &ws, const Engine &eng, std::int32_t opcodeAddr);
/// 1 when an instruction may start at CPU address wAddr.
int inRangeAndValid(const Workspace &ws, const Engine &eng, std::int32_t wAddr);
/// procScanPosValid and procScanPos for a game already bound to the engine (hot loops).
/// scanPosValid tells whether it marked a position that was not marked before.
bool scanPosValid(Workspace &ws, Engine &eng, std::int32_t wAddr);
void scanPos(Workspace &ws, Engine &eng, std::int32_t wAddr, int scanType, int withComments);

// Hex text for hot paths: the same text as retHexByte(b, 2) and retHexLong(v, width).
void appendHexByte(std::string &out, std::uint8_t b);
void appendHex(std::string &out, std::int32_t v, int width);

// Operand formatting.
/// A branch offset byte as a signed value, -128..127.
inline std::int16_t retTrueVal(std::uint8_t wByte) {
    return static_cast<std::int16_t>(wByte <= 127 ? wByte : wByte - 256);
}
std::string formatImmediateData8(const Workspace &ws, std::int32_t wAddr);
std::string formatZPD(const Workspace &ws, std::int32_t wAddr);
std::string formatZPindexedWithX(const Workspace &ws, std::int32_t wAddr);
std::string formatZPindexedWithY(const Workspace &ws, std::int32_t wAddr);
std::string formatIndirectPreX(const Workspace &ws, std::int32_t wAddr);
std::string formatIndirectPostY(const Workspace &ws, std::int32_t wAddr);
std::string formatAbs(const Workspace &ws, std::int32_t wAddr16);

// Comments.
/// toRet with the name of the hardware register at wAddr appended, or unchanged.
std::string commentRegisters(const Workspace &ws, std::int32_t wAddr, const std::string &toRet);
/// The same comment added to line in place.
void appendRegisterComment(const Workspace &ws, std::int32_t wAddr, std::string &line);
/// Comment of a branch to addrFull; curAddr stands on the branch's offset byte.
std::string retBranchComment(const Workspace &ws, const Engine &eng, std::int32_t addrFull);

// Trace and linear scan.
/// 1 when the byte at CPU address wAddr ends or diverts a route (branch, JSR, JMP, RTS).
int testForBranch(const Workspace &ws, std::int32_t wAddr);
/// 1 when the subroutine at addr pulls from the stack before pushing.
int checkForStackTrick(const Workspace &ws, const Engine &eng, std::int32_t addr);
/// Follows every route from the vectors. Returns 1 when abandoned.
int procTrace(Workspace &ws, Engine &eng);
void procLinearScan(Workspace &ws, Engine &eng);

// Driver, labels and writers.
/// The eight descending validity passes over the program area (the game must be bound).
void runValidityPasses(Workspace &ws, Engine &eng);
/// Analysis and line pass. Returns 1 when the run stops without output.
int procProcess(Workspace &ws, Engine &eng);
/// Display offset of the listing: $4000 for a one-page game shown at $C000.
std::int32_t retDisplayOffset(const Workspace &ws);
/// -1 no label, -2/-3/-4 Reset/NMI/IRQ vector target, else the line's address.
std::int32_t IsALabel(const Workspace &ws, const Engine &eng, std::int32_t wPos);
/// Writes the listing file. Returns 1 when it could not be written (reported).
int procWrite(Workspace &ws, Engine &eng);
/// Appends the header block, CR LF ended lines, to out.
void procWriteHeader(Workspace &ws, std::string &out);

} // namespace orvane
