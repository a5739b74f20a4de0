// The decoder: one instruction, as listing text or as CodeMap marks.
#include "core/Hex.h"
#include "engine/OpcodeTable.h"
#include "engine/Steps.h"
#include "engine/TextAppend.h"

namespace orvane {

namespace {

// Mnemonics are three letters, or empty for a value that is not an instruction.
void putMnemonic(std::string &out, const char *m) {
    for (; *m; ++m)
        out.push_back(*m);
}

// Marks the instruction at CPU address s as the linear scan's. Each operand byte's index comes
// from retRomIndex(s + k), not index + k, so the marks follow the CPU address fold. A size of 0
// marks that one byte Data and nothing else.
void markCode(const Workspace &ws, Engine &eng, std::int32_t s) {
    const Game &g = ws.game;
    const std::int32_t a = g.retRomIndex(s);
    const int n = eng.OpSizeTable[g.rom(a)];
    if (n == 0) {
        eng.setCodeAt(a, ByteRole::Data, Provenance::LinearScan);
        return;
    }
    eng.setCodeAt(a, ByteRole::Start, Provenance::LinearScan);
    for (int k = 1; k < n; ++k)
        eng.setCodeAt(g.retRomIndex(s + k), ByteRole::Operand, Provenance::LinearScan);
}

// A named RAM or register operand: its number in the operand text becomes the name.
void nameOperandFrom(std::string &buf, std::size_t from, const Engine &eng, std::int32_t addr,
                     const std::string &number) {
    const std::string *name = outsideName(eng, addr);
    // Only addresses below $8000 are renamed, even when a name exists for a higher one.
    if (!name || addr >= 0x8000) return;
    // The search starts at `from`, the buffer length before the operand was appended, so the
    // mnemonic cannot match. Only the first match is replaced, and a number that does not appear
    // leaves the text unchanged.
    const std::size_t at = buf.find(number, from);
    if (at != std::string::npos) buf.replace(at, number.size(), *name);
}

// A call or jump target: its label (a name from a label file first), or with labels off (or no
// one label naming it in a banked listing) the plain address.
void appendTargetName(std::string &buf, const Engine &eng, const Options &opt,
                      const DecodeStyle &style, std::int32_t t) {
    // With labels on, a name from outside wins. Otherwise the label prefix goes in first and is
    // cut back to `mark` when the naming hook finds no one label. Example: t $8123 with display
    // offset $4000 and no hook gives the prefix, then C123.
    if (opt.UseLabels == 1) {
        if (const std::string *name = outsideName(eng, t)) {
            buf += *name;
            return;
        }
        const std::size_t mark = buf.size();
        put(buf, opt.labelPrefix);
        if (!eng.names) {
            appendHex(buf, style.shown(t), 4);
            return;
        }
        if (eng.names->appendTarget(buf, t, 4)) return;
        buf.resize(mark);
    }
    // Reached with labels off, or after a failed hook lookup: the address symbol and four hex
    // digits of the shown target.
    put(buf, opt.addr16symb);
    appendHex(buf, style.shown(t), 4);
}

} // namespace

// The style is rebuilt from the current separator and addToThisPos on each call. Only scanType 1
// notes the listed instruction first; any other value takes the marking path.
void procScanPos(Workspace &ws, Engine &eng, std::int32_t wAddr, int scanType, int withComments) {
    if (wAddr > 0) eng.curAddr = wAddr;
    const DecodeStyle style{ws.options.codeSeparator(), eng.addToThisPos};
    if (scanType == 1) noteListedInstruction(ws, eng, eng.curAddr);
    eng.curAddr =
        decodeAt(ws, eng, style, eng.curAddr, scanType == 1, withComments == 1, eng.lineBuf);
}

// Same as procScanPos with scanType 1, but into the caller's buffer and without comments, so
// lineBuf and curAddr are left alone.
std::int32_t decodeListed(Workspace &ws, Engine &eng, const DecodeStyle &style, std::int32_t s,
                          std::string &out) {
    noteListedInstruction(ws, eng, s);
    return decodeAt(ws, eng, style, s, true, false, out);
}

std::int32_t decodeAt(Workspace &ws, Engine &eng, const DecodeStyle &style, std::int32_t s,
                      bool listing, bool withComments, std::string &buf) {
    const Game &g = ws.game;
    const Options &opt = ws.options;
    const std::string &sep = style.sep;
    const std::int32_t a = g.retRomIndex(s);
    // An address past the program end is made invalid first, so it falls into the data case below.
    if (s > g.gameEnd) eng.setInvalidAt(a, 1);
    // At an invalid start the byte is marked Data by the validity scan and nothing is appended. s
    // itself comes back as the last byte, in listing mode too.
    if (eng.invalidAt(a) == 1) {
        eng.setCodeAt(a, ByteRole::Data, Provenance::ValidityScan);
        return s;
    }
    const std::uint8_t o = g.rom(a);
    const OpInfo &info = kOpcodes[o];
    std::int32_t last = s; // the instruction's last byte

    const Flow flow = info.flow;
    // The second byte is an offset that branchTarget turns into the target. The analysis path
    // merges a Branch label into whatever label the target already has.
    if (flow == Flow::Branch) {
        const std::uint8_t off = g.rom(g.retRomIndex(s + 1));
        const std::int32_t t = branchTarget(s, off);
        last = s + 1;
        if (!listing) eng.setLabelAt(t, mergeLabel(eng.labelAt(t), LabelKind::Branch));
        if (listing) {
            putMnemonic(buf, info.mnemonic);
            put(buf, sep);
            bool named = false;
            if (opt.BranchToLabels == 1 && opt.UseLabels == 1) {
                const std::size_t mark = buf.size();
                const std::string *own = outsideName(eng, t);
                if (own) {
                    buf += *own;
                    named = true;
                } else if (!eng.names) {
                    put(buf, opt.labelPrefix);
                    appendHex(buf, style.shown(t), 4);
                    named = true;
                } else {
                    buf += opt.labelPrefix;
                    named = eng.names->appendTarget(buf, t, 4);
                    if (!named) buf.resize(mark);
                }
                // Only a target that got label text in this line is flagged in branchLabelMap.
                if (named) eng.setBranchLabelAt(t);
            }
            // Without a label the raw offset byte is shown, not the target: an offset of FE
            // appears as hSymb followed by FE.
            if (!named) {
                put(buf, opt.hSymb);
                appendHexByte(buf, off);
            }
            if (withComments) {
                appendBranchComment(ws, style, s, t, buf);
                // The opcode at the target itself is looked up, so a branch onto a return
                // instruction is noted.
                if (flowOf(g.rom(g.retRomIndex(t))) == Flow::Return) buf += " (Return)";
            }
        }
    } else if (flow == Flow::Call) {
        const std::int32_t t = retAddr16(g, s);
        last = s + 2;
        // A call sets the target's label to Jump outright; unlike the branch case, it is not
        // merged with an earlier kind.
        if (!listing) eng.setLabelAt(t, LabelKind::Jump);
        if (listing) {
            putMnemonic(buf, info.mnemonic);
            put(buf, sep);
            appendTargetName(buf, eng, opt, style, t);
        }
    } else if (flow == Flow::Return || flow == Flow::ReturnFromInterrupt) {
        // One byte: last stays s, and no separator or operand follows.
        if (listing) putMnemonic(buf, info.mnemonic);
    } else if (flow == Flow::Jump) {
        const std::int32_t t = retAddr16(g, s);
        last = s + 2;
        // A jump to its own address may have its target replaced by toSelfString. With labels and
        // comments on, it also gets a note.
        const bool toSelf = t == s;
        if (listing) {
            const bool here = toSelf && opt.valRepJMPtoSelf == 1;
            putMnemonic(buf, info.mnemonic);
            put(buf, sep);
            if (opt.UseLabels == 1) {
                if (here)
                    put(buf, opt.toSelfString);
                else
                    appendTargetName(buf, eng, opt, style, t);
                if (toSelf && withComments) {
                    put(buf, opt.commSymb);
                    buf += " Wait for interrupt";
                }
            } else {
                // With labels off, neither the self-jump text nor the note is written, only the
                // shown target.
                put(buf, opt.addr16symb);
                appendHex(buf, style.shown(t), 4);
            }
        }
    } else if (flow == Flow::IndirectJump) { // the pointer is shown, not followed
        // The pointer is printed with inOpAddrLen digits, inside parentheses, and without the
        // display offset.
        const std::int32_t p = retAddr16(g, s);
        last = s + 2;
        if (listing) {
            putMnemonic(buf, info.mnemonic);
            put(buf, sep);
            buf += '(';
            put(buf, opt.addr16symb);
            appendHex(buf, p, opt.inOpAddrLen);
            buf += ')';
        }
    } else {
        const int n = eng.OpSizeTable[o];
        if (!listing) {
            // On the analysis path last comes from the size table alone, so a size of 0 or 1
            // leaves it at s.
            if (n > 1) last = s + n - 1;
        } else {
            // Text depends on the opcode value only; an undefined one appends nothing.
            const std::int32_t operand = s + 1;
            // On the listing path a two-byte size ends at the operand. Three-byte sizes move last
            // only in the absolute modes below.
            if (n == 2) last = operand;
            putMnemonic(buf, info.mnemonic);
            switch (info.mode) {
            case Mode::None:
                break;
            case Mode::Imp:
                // A BRK counts two bytes only when the settings made it so; its second byte is
                // then shown as a zero-page operand.
                if (flow == Flow::Break && n == 2) appendZPD(ws, sep, operand, buf);
                break;
            case Mode::Acc:
                if (o == 0x6A)
                    buf += " A"; // ROR A keeps its space whatever the separator is
                else {
                    put(buf, sep);
                    buf += 'A';
                }
                break;
            case Mode::Imm:
                appendImmediateData8(ws, sep, operand, buf);
                break;
            case Mode::Zp:
            case Mode::Zpx:
            case Mode::Zpy:
            case Mode::Izx:
            case Mode::Izy: {
                // `from` marks where the operand text starts, for the name search below.
                const std::size_t from = buf.size();
                if (info.mode == Mode::Zp)
                    appendZPD(ws, sep, operand, buf);
                else if (info.mode == Mode::Zpx || info.mode == Mode::Zpy)
                    appendZPindexed(ws, sep, operand, info.mode == Mode::Zpx ? 'X' : 'Y', buf);
                else if (info.mode == Mode::Izx)
                    appendIndirectPreX(ws, sep, operand, buf);
                else
                    appendIndirectPostY(ws, sep, operand, buf);
                if (opt.UseLabels == 1 && !eng.outside.names.empty()) {
                    const std::uint8_t zp = g.rom(g.retRomIndex(operand));
                    const bool indirect = info.mode == Mode::Izx || info.mode == Mode::Izy;
                    // The number is rebuilt the way the operand is expected to be spelled: hSymb
                    // for the indirect modes, zpPrefix for the direct ones. For example, zp 10
                    // becomes that prefix plus 10, and only an exact match is renamed.
                    std::string number = indirect ? opt.hSymb : opt.zpPrefix;
                    appendHexByte(number, zp);
                    nameOperandFrom(buf, from, eng, zp, number);
                }
                break;
            }
            case Mode::Abs:
            case Mode::Abx:
            case Mode::Aby: {
                // The absolute modes are the three-byte case: last is the operand's high byte.
                last = s + 2;
                const std::int32_t w = retAddr16(g, s);
                const std::size_t from = buf.size();
                appendAbs(ws, sep, w, buf);
                if (opt.UseLabels == 1 && !eng.outside.names.empty()) {
                    std::string number = opt.addr16symb;
                    appendHex(number, w, opt.inOpAddrLen);
                    nameOperandFrom(buf, from, eng, w, number);
                }
                // The index register is appended after renaming, so the name search never sees it.
                if (info.mode != Mode::Abs) {
                    put(buf, opt.withxySep);
                    buf += info.mode == Mode::Abx ? 'X' : 'Y';
                }
                break;
            }
            case Mode::Ind:
            case Mode::Rel:
                break; // handled above
            }
        }
    }
    // Only the analysis path marks CodeMap, and only after a valid start. markCode takes its
    // length from OpSizeTable, not from last.
    if (!listing) markCode(ws, eng, s);
    return last;
}

} // namespace orvane
