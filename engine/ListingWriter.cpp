// procWrite: the listing file, with address and label columns and blank lines.
#include "core/FileIo.h"
#include "core/Hex.h"
#include "core/Paths.h"
#include "engine/ListingLayout.h"
#include "engine/OpcodeTable.h"
#include "engine/Steps.h"
#include "engine/TextAppend.h"

#include <algorithm>
#include <cstdio>

namespace orvane {

namespace {

void putLine(std::string &out, std::string_view text) {
    out.append(text.data(), text.size());
    out.push_back('\r');
    out.push_back('\n');
}

// Comments of label files for the bytes of line i, one line each, before the line.
void putComments(std::string &out, const Options &opt, const Engine &eng, std::int32_t i) {
    const std::int32_t a = eng.lineAddrAt(i);
    const std::int32_t next = i + 1 < eng.lineCount ? eng.lineAddrAt(i + 1) : a + 1;
    const auto &comments = eng.outside.comments;
    for (auto c = comments.lower_bound(a); c != comments.end() && c->first < next; ++c) {
        std::size_t pos = 0;
        while (pos <= c->second.size()) {
            std::size_t eol = c->second.find('\n', pos);
            if (eol == std::string::npos) eol = c->second.size();
            putLine(out, opt.commCoreSymb + " " + c->second.substr(pos, eol - pos));
            pos = eol + 1;
        }
    }
}

// Code copied to RAM and run there: where its program bytes begin, the RAM they run at.
void putRunAddress(std::string &out, const Options &opt, const Engine &eng, std::int32_t i) {
    const std::int32_t a = eng.lineAddrAt(i);
    const std::int32_t next = i + 1 < eng.lineCount ? eng.lineAddrAt(i + 1) : a + 1;
    for (const RunsElsewhere &c : eng.model.copies) {
        if (c.start < a || c.start >= next) continue;
        char text[96];
        std::snprintf(text, sizeof text, " Copied to RAM: $%04X-$%04X runs at $%04X-$%04X",
                      static_cast<unsigned>(c.start), static_cast<unsigned>(c.end),
                      static_cast<unsigned>(c.runAt),
                      static_cast<unsigned>(c.runAt + (c.end - c.start)));
        putLine(out, opt.commCoreSymb + text);
    }
}

} // namespace

int labelColumnWidth(const Options &opt, bool leadTab) {
    const bool sameLine = opt.UseLabels == 1 && opt.valSeperateLines == 0;
    std::string addrSample;
    if (opt.valIncludeAddress == 1)
        addrSample = sameLine ? std::string("8000: ") : "8000:" + opt.cTab;
    const std::string labelSample =
        sameLine ? opt.labelAsterix + "LBL_XXXX" + opt.labelColon + opt.cTab : std::string();
    return retTrueSize((leadTab ? opt.cTab : std::string()) + addrSample + labelSample,
                       opt.TabSize);
}

const char *vectorLabel(std::int32_t r) {
    switch (r) {
    case -2:
        return "vRST";
    case -3:
        return "vNMI";
    default:
        return "vIRQ";
    }
}

void procWriteLines(Workspace &ws, Engine &eng, std::string &out) {
    const Game &g = ws.game;
    Options &opt = ws.options;
    const ListingNames *names = eng.names;
    const std::int32_t offset = displayOffset(ws);
    const bool sameLine = opt.UseLabels == 1 && opt.valSeperateLines == 0;
    const std::string leadTab =
        (opt.valIncludeAddress == 0 && !sameLine && opt.valTabNonLabels == 1) ? opt.cTab
                                                                              : std::string();
    const int W = labelColumnWidth(opt, !leadTab.empty());
    // Alignment of unlabelled lines: 0 none, 1 tabs up to the labelled column, 2 one tab.
    int mode = (sameLine || !leadTab.empty()) ? 1 : 0;
    if (mode == 1 && opt.valAssumeSimpleEditor == 0) mode = 2;

    const std::size_t need =
        out.size() + eng.lineTextBytes() + static_cast<std::size_t>(eng.lineCount) * 24 + 4096;
    // Banked listings append bank after bank: grow by doubling, not by each bank's size.
    if (out.capacity() < need) out.reserve(std::max(need, out.capacity() * 2));
    std::string labelField;
    std::string addrField;
    bool blank = true; // the first line never gets a blank line before it
    for (std::int32_t i = 0; i < eng.lineCount; ++i) {
        const std::int32_t a = eng.lineAddrAt(i);
        const std::int32_t d = a + offset;
        labelField.clear();
        addrField.clear();
        bool labelHere = false;
        if (opt.UseLabels == 1) {
            const std::int32_t r = IsALabel(ws, eng, i);
            if (r <= -2) {
                const std::string *own = outsideName(eng, a);
                const std::string name = opt.labelAsterix +
                                         (own ? *own : opt.labelPrefix + vectorLabel(r)) +
                                         opt.labelColon;
                if (sameLine) {
                    labelField = name + opt.cTab;
                    labelHere = true;
                } else {
                    putLine(out, name);
                }
                if (!blank && opt.BlankWithLabel == 1) putLine(out, "");
            } else if (r >= 0) {
                if (opt.BlankWithLabel == 1 && !blank &&
                    (eng.model.label(r) == LabelKind::Jump || opt.NoBlankWithBranchLabel == 0))
                    putLine(out, "");
                std::string &name = labelField;
                put(name, opt.labelAsterix);
                const std::string *own = outsideName(eng, a);
                if (own) {
                    put(name, *own);
                } else {
                    put(name, opt.labelPrefix);
                    if (names)
                        names->appendLabel(name, a, opt.inOpAddrLen);
                    else
                        appendHex(name, d, opt.inOpAddrLen);
                }
                put(name, opt.labelColon);
                put(name, opt.codeSeparator());
                if (sameLine) {
                    labelHere = true;
                } else {
                    putLine(out, name);
                    name.clear();
                }
            }
        }
        blank = false;
        if (opt.valIncludeAddress == 1) {
            if (names)
                names->appendAddress(addrField, a, opt.addrLen);
            else
                appendHex(addrField, d, opt.addrLen);
            addrField.push_back(':');
            if (sameLine)
                addrField.push_back(' ');
            else
                put(addrField, opt.cTab);
        }

        if (!eng.outside.comments.empty()) putComments(out, opt, eng, i);
        if (!eng.model.copies.empty()) putRunAddress(out, opt, eng, i);
        if (labelHere) {
            put(out, leadTab);
            put(out, addrField);
            put(out, labelField);
        } else if (mode == 1) {
            put(out, extendTo(addrField, W, opt.TabSize));
        } else if (mode == 2) {
            put(out, extendOnce(addrField, W));
        } else {
            put(out, addrField);
        }
        putLine(out, eng.lineTextAt(i));

        const std::int32_t ai = g.retRomIndex(a);
        if (eng.model.at(a).mark != ByteRole::Data) {
            const Flow flow = flowOf(g.rom(ai));
            // The last line has no next line, so nothing follows it that a branch could target.
            bool nextIsTarget = false;
            if (i + 1 < eng.lineCount) {
                const std::int32_t n = eng.branchLabelAt(eng.lineAddrAt(i + 1));
                nextIsTarget = n != -1 && n >= a;
            }
            const bool suppress = opt.valNoBlankIfBeforeBranch == 1 && nextIsTarget;
            if (opt.valBlankWithRTS == 1 &&
                (flow == Flow::Return || flow == Flow::ReturnFromInterrupt) && !suppress) {
                putLine(out, "");
                blank = true;
            }
            if (opt.BlankWithJMP == 1 && !blank &&
                (flow == Flow::Jump || flow == Flow::IndirectJump) && !suppress) {
                putLine(out, "");
                blank = true;
            }
        }
    }
}

int procWriteFile(Workspace &ws, Engine &eng, const std::string &out) {
    Options &opt = ws.options;
    const std::string path = opt.outPathText + opt.asmFileName + addExt(opt.asmFileExt);
    // A game kept under its listing's name (game.txt) would be replaced by its own listing.
    if (sameFile(path, ws.txtInPathAndFln)) {
        ws.updateStatus("Attempt failed: The listing would replace the game file.");
        ws.enableGo(true);
        procCleanUp(ws, eng, 1);
        return 1;
    }
    if (!writeNewFile(path, out)) {
        ws.updateStatus("Attempt failed: Cannot write the listing file.");
        ws.enableGo(true);
        procCleanUp(ws, eng, 1);
        return 1;
    }
    ws.updateStatus("Complete. ");
    ws.updateStatus(dec(eng.labelsReferenced) + " labels referenced. ", 1);
    if (eng.linearFallback == 1) ws.updateStatus("At least 1 error encountered.", 1);
    ws.enableGo(true);
    procCleanUp(ws, eng, 1);
    return 0;
}

int procWrite(Workspace &ws, Engine &eng) {
    eng.scanBottom = 0x8000;
    std::string out;
    if (ws.options.valIncludeHeader == 1) procWriteHeader(ws, out);
    procWriteLines(ws, eng, out);
    return procWriteFile(ws, eng, out);
}

} // namespace orvane
