#include "maintenance/HeaderAnalysis.h"

#include "core/FileIo.h"
#include "core/Hex.h"
#include "core/UndoJournal.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace orvane {

const char *const kCleanWarning =
    "Warning: The second half of byte 7 was greater than 0 (and the type of header pollution "
    "was not recognized). This could be because the mapper is actually greater than 16 or it "
    "could be because of garbage data. Since most common games use mapper 1-16, the latter is "
    "more likely. If you want to be sure, check the Bigass NES Mapper List (by Fennick).";
const char *const kMapperOutOfRange = "The mapper must be a number from 0 to 255.";

std::string willBecome(std::uint8_t mapper) {
    return "Will become mapper " + dec(mapper & 0x0F);
}

namespace {

// "Tol", the start of the "Tollbeck!" signature one dumping tool left in bytes 7-15.
bool hasKnownSignature(const std::array<std::uint8_t, 33> &h) {
    return h[7] == 0x54 && h[8] == 0x6F && h[9] == 0x6C;
}

// The number a text starts with, as a double; false when it starts with none.
bool leadingNumber(const std::string &text, double &value) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::string num;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) num += text[i++];
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        num += text[i++];
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        num += text[i++];
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            num += text[i++];
            digits = true;
        }
    }
    if (!digits) return false;
    value = std::strtod(num.c_str(), nullptr);
    return std::isfinite(value);
}

} // namespace

bool isHeaderDirty(const Game &g) {
    // NES 2.0 keeps submapper, memory sizes and timing in these bytes: they are not junk.
    if (g.isNes20()) return false;
    const auto &h = g.NesHeader;
    if (h[7] & 0x0F) return true;
    for (int i = 8; i <= 15; ++i)
        if (h[static_cast<std::size_t>(i)] != 0) return true;
    return false;
}

int analyse(Workspace &ws, AnalysisView &view) {
    if (ws.txtInPathAndFln.size() <= 3) return 0;
    // A missing or empty game is left as it is: nothing to show, nothing to report.
    if (fileLength(ws.txtInPathAndFln) <= 0) return 0;
    if (procReadHeader(ws, 0) == 1) {
        ws.updateStatus("Analysis failed: File too small.");
        return 1;
    }
    const Game &g = ws.game;
    view.lblDispMapper = dec(g.mapper);
    // The page names the mappers the program is made for (one or two PRG pages, no bank
    // switching of code). Mapper 2 switches PRG banks, so it is "Not Supported" here even
    // though the loader takes it for a try.
    view.lblDispMapperSupported =
        (g.mapper == 0 || g.mapper == 3) ? "(Supported)" : "(Not Supported)";
    view.lblDispPRG = dec(static_cast<long long>(g.prgPages) * 16) + "k";
    view.lblDispCHR = dec(static_cast<long long>(g.chrPages) * 8) + "k";
    view.lblDispEmbedded = g.chrPages < 1 ? "(Embedded)" : "";
    const bool dirty = isHeaderDirty(g);
    view.lblDispDirty = dirty ? "Y" : "N";
    view.cmdCleanEnabled = dirty;
    view.lblDispResetVector = "$" + retHexLong(g.resetVector, 4);
    view.lblDispIRQVector = "$" + retHexLong(g.irqVector, 4);
    view.lblDispNMIVector = "$" + retHexLong(g.nmiVector, 4);
    view.shown = true;
    return 0;
}

CleanStatus cmdClean_Click(Workspace &ws, const CleanChoice &choice) {
    const std::string &path = ws.txtInPathAndFln;
    // The header is read again: the file may have changed since it was analysed.
    if (fileLength(path) <= 0) {
        ws.updateStatus("Attempt failed: NES game not found.");
        return CleanStatus::Refused;
    }
    if (procReadHeader(ws, 1) == 1) return CleanStatus::Refused;
    Game &g = ws.game;
    if (!isHeaderDirty(g)) {
        ws.updateStatus("Header does not need cleaning. No actions taken.");
        return CleanStatus::Refused;
    }

    const std::uint8_t oldMapper = g.mapper;
    std::uint8_t newMapper = oldMapper;
    if ((g.NesHeader[7] & 0x0F) != 0) {
        if (hasKnownSignature(g.NesHeader)) {
            newMapper = oldMapper & 0x0F;
        } else if (choice.cleanType == 0) {
            return CleanStatus::Cancelled;
        } else if (choice.cleanType == 1) {
            newMapper = oldMapper & 0x0F;
        } else if (choice.cleanType == 2) {
            if (choice.mapper < 0 || choice.mapper > 255) {
                ws.updateStatus(std::string("Attempt failed: ") + kMapperOutOfRange);
                return CleanStatus::Refused;
            }
            newMapper = static_cast<std::uint8_t>(choice.mapper);
        } else {
            return CleanStatus::NeedsChoice;
        }
    }

    std::array<std::uint8_t, 10> bytes{}; // file bytes 6-15
    bytes[0] = static_cast<std::uint8_t>((g.NesHeader[6] & 0x0F) | ((newMapper & 0x0F) << 4));
    bytes[1] = static_cast<std::uint8_t>(newMapper & 0xF0);
    if (procWriteGame(ws, path, "clean header", 6, bytes.data(), bytes.size()) == 1)
        return CleanStatus::Refused;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        g.NesHeader[6 + i] = bytes[i];
    g.mapper = g.headerMapper();

    if (newMapper == oldMapper)
        ws.updateStatus("Cleaning complete.");
    else
        ws.updateStatus("Cleaning complete. Mapper changed to " + dec(newMapper) + ".");
    return CleanStatus::Cleaned;
}

void CleanDialogModel::Form_Load(std::uint8_t mapper) {
    cleanType = 1;
    txtUserDefinedMapper = "0";
    lblWillBecome = willBecome(mapper);
    refusal.clear();
    chosenMapper = 0;
}

void CleanDialogModel::txtUserDefinedMapper_Change(const std::string &typed) {
    txtUserDefinedMapper = leadingNumberText(typed);
}

bool CleanDialogModel::cmdContinue_Click() {
    refusal.clear();
    if (cleanType == 2 && !manualMapper(txtUserDefinedMapper, chosenMapper)) {
        refusal = kMapperOutOfRange;
        return false;
    }
    return true;
}

std::string leadingNumberText(const std::string &text) {
    double v = 0;
    if (!leadingNumber(text, v)) return "0";
    // Plain digits, never an exponent: the box must read back as the same number.
    char buf[400];
    std::snprintf(buf, sizeof buf, v == std::trunc(v) ? "%.0f" : "%.15f", v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return (s == "-0") ? "0" : s;
}

bool manualMapperChoice(double number, CleanChoice &choice) {
    // The default rounding mode sends halves to the even neighbour.
    const double r = std::nearbyint(number);
    if (!(r >= 0 && r <= 255)) return false;
    choice = {2, static_cast<int>(r)};
    return true;
}

bool manualMapper(const std::string &text, int &mapper) {
    double v = 0;
    if (!leadingNumber(text, v)) v = 0;
    CleanChoice c;
    if (!manualMapperChoice(v, c)) return false;
    mapper = c.mapper;
    return true;
}

} // namespace orvane
