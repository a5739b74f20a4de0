// What other folders use of the engine's steps: one run's analysis and line pass, the
// listing's display offset, the opcode sizes the settings choose, one instruction as a listing
// line shows it, the header block and the register comments. The steps themselves stay
// private to engine/ (Steps.h).
#pragma once

#include "engine/Engine.h"

#include <cstdint>
#include <string>

namespace orvane {

/// How the decoder spells an instruction: the listing pass takes it from the run's settings,
/// the byte editor makes its own, so neither has to change the other's state.
struct DecodeStyle {
    std::string sep;                // between mnemonic and operand
    std::int32_t displayOffset = 0; // added to shown targets in $8000-$FFFF (addToThisPos)

    /// A branch, call or jump target as the listing shows it: the display offset moves only
    /// targets in the program window; RAM and I/O addresses are shown as they are.
    std::int32_t shown(std::int32_t target) const {
        return target >= 0x8000 && target <= 0xFFFF ? target + displayOffset : target;
    }
};

/// Sets the two sizes that follow settings: BRK 1 or 2 bytes, SED 1 byte or not an instruction.
/// Tells whether either size changed.
bool setOpSizesFromSettings(Engine &eng, const Options &opt);

/// Analysis and line pass. Returns 1 when the run stops without output.
int procProcess(Workspace &ws, Engine &eng);
/// Display offset of the listing: $4000 for a one-page game shown at $C000.
std::int32_t displayOffset(const Workspace &ws);

/// The instruction at CPU address s as a listing line shows it, without comments, appended to
/// out (nothing where no instruction may start), after settling what listing it settles (the
/// label of its target, a stack-trick argument). Returns the address of its last byte.
std::int32_t decodeListed(Workspace &ws, Engine &eng, const DecodeStyle &style, std::int32_t s,
                          std::string &out);

/// Appends the header block, CR LF ended lines, to out, indented as the listing's lines.
void procWriteHeader(Workspace &ws, std::string &out);
/// The same with each line after `indent`.
void writeHeaderBlock(Workspace &ws, const std::string &indent, std::string &out);
/// The header block's comment on each of the 16 header bytes ("" for none), as it writes them
/// after the comment symbol; sets the game's mapper and page counts from the header.
std::array<std::string, 16> headerByteComments(Workspace &ws);
/// The name of the hardware register at wAddr appended to line as a comment, or nothing.
void appendRegisterComment(const Workspace &ws, std::int32_t wAddr, std::string &line);
/// The same after the comment symbol `commSymb`.
void appendRegisterComment(const std::string &commSymb, std::int32_t wAddr, std::string &line);

} // namespace orvane
