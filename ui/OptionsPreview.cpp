#include "ui/OptionsPreview.h"

#include "core/GreyRules.h"
#include "core/Hex.h"
#include "engine/ListingLayout.h"
#include "engine/OpcodeTable.h"

namespace orvane::ui {

namespace {

struct SampleEntry {
    std::uint8_t bytes[3];
    int size; // as the opcode size table holds it before any run ($FF is no instruction)
    const char *mnemonic;
    const char *operand;
};

// Entry n sits at $BFFF + n. Entry 0's operand depends on the label settings; the data
// entries build their text from textDB.
constexpr SampleEntry kSample[10] = {
    {{0x4C, 0x00, 0x80}, 3, "JMP", ""}, {{0x9D, 0x12, 0x40}, 3, "STA", "$4012,X"},
    {{0xD8, 0, 0}, 1, "CLD", ""},       {{0xEC, 0x10, 0x00}, 3, "CPX", "$0010"},
    {{0x60, 0, 0}, 1, "RTS", ""},       {{0x8C, 0x8C, 0x8C}, 3, "STY", "$8C8C"},
    {{0x00, 0, 0}, 1, "BRK", ""},       {{0xFF, 0, 0}, 0, nullptr, ""},
    {{0xFF, 0, 0}, 0, nullptr, ""},     {{0xFF, 0, 0}, 0, nullptr, ""},
};

} // namespace

std::vector<std::string> composePreview(const Options &o) {
    std::vector<std::string> buf(kPreviewBufferLines);

    const std::string sep = o.codeSeparator();
    const bool sameLineLabels = o.UseLabels == 1 && o.valSeperateLines == 0;
    const bool blankBeforeLabel =
        shownState(o.BlankWithLabel, ruleApplies(GreyRule::BeforeLabel, o)) == 1;
    const bool tabIn = shownState(o.valTabNonLabels, ruleApplies(GreyRule::TabNonLabels, o)) == 1;
    const std::string leadTab = tabIn ? "\t" : "";

    const int w = labelColumnWidth(o, tabIn);
    const bool alignMode = sameLineLabels || tabIn;

    const std::string label = o.labelAsterix + o.labelPrefix + "C000" + o.labelColon + "\t";

    int line = 0;
    for (int n = 0; n < 10 && line < kPreviewBufferLines; ++n) {
        const SampleEntry &e = kSample[n];
        const std::int32_t addr = 0xBFFF + n;

        bool labelHere = false;
        if (n == 1 && o.UseLabels == 1) {
            if (sameLineLabels)
                labelHere = true;
            else
                buf[line++] = label;
        }

        std::string addrField;
        if (o.valIncludeAddress == 1)
            addrField = retHexLong(addr, o.addrLen) + (sameLineLabels ? ": " : ":\t");

        std::string hexField;
        if (o.IncludeOpVal == 1) {
            hexField = retHexByte(e.bytes[0], 2);
            if (o.DataWithOp == 1) {
                hexField += e.size >= 2 ? " " + retHexByte(e.bytes[1], 2) : "   ";
                hexField += e.size == 3 ? " " + retHexByte(e.bytes[2], 2) : "   ";
            }
            hexField += ": ";
        }

        std::string mnemonic = e.mnemonic ? e.mnemonic : o.textDB + sep + "$" + "FF";
        std::string operand = e.operand;
        if (n == 0) {
            if (o.UseLabels == 1)
                operand = o.labelPrefix + (o.valVectorsAsLabels != 0 ? "vRST" : "8000");
            else
                operand = "$8000";
        }

        std::string text;
        if (labelHere) {
            text = leadTab + addrField + label + hexField;
        } else {
            if (alignMode) extendToSpaces(addrField, w);
            text = addrField + hexField;
        }
        text += mnemonic + sep + operand + sep;
        if (line < kPreviewBufferLines) buf[line] = text;

        if (n == 0 && blankBeforeLabel)
            ++line;
        else if (o.valBlankWithRTS == 1 && flowOf(e.bytes[0]) == Flow::Return)
            ++line;
        else if (o.BlankWithJMP == 1 &&
                 (flowOf(e.bytes[0]) == Flow::Jump || flowOf(e.bytes[0]) == Flow::IndirectJump))
            ++line;
        ++line;
    }
    return buf;
}

std::string expandTabs(const std::string &line, int tabSize) {
    if (tabSize < 1) tabSize = 1;
    std::string out;
    for (char c : line) {
        if (c != '\t') {
            out += c;
            continue;
        }
        out += ' ';
        while (out.size() % static_cast<std::size_t>(tabSize) != 0)
            out += ' ';
    }
    return out;
}

std::array<std::string, kPreviewLines> previewLines(const Options &o, int offset) {
    if (offset < 0) offset = 0;
    if (offset > kPreviewMaxOffset) offset = kPreviewMaxOffset;
    const std::vector<std::string> buf = composePreview(o);
    std::array<std::string, kPreviewLines> shown;
    for (int k = 0; k < kPreviewLines; ++k)
        shown[static_cast<std::size_t>(k)] =
            expandTabs(buf[static_cast<std::size_t>(offset + k)], o.TabSize);
    return shown;
}

} // namespace orvane::ui
