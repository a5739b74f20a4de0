// analyse, clean, peek and poke: the Analysis page, the cleaning dialog and the byte editor
// without windows.
#include "app/Cli.h"

#include "core/Hex.h"
#include "engine/Engine.h"
#include "maintenance/ByteEditor.h"
#include "maintenance/HeaderAnalysis.h"

#include <cstdio>

namespace orvane::cli {

namespace {
const char kGameNotFound[] = "Attempt failed: NES game not found.";

// Puts ADDRESS into the start box and lists it, as a user would; 2 when "List" stays disabled.
int listAt(ByteEditor &ed, const Workspace &ws, const std::string &address) {
    ed.txtStartPos_Change(address);
    if (!ed.cmdListEnabled())
        return usageError("ADDRESS must be 1 to 4 hex digits from " +
                          retHexLong(ws.game.prgBase, 4) + " to FFF9 for this game, got '" +
                          address + "'");
    ed.cmdList_Click();
    return 0;
}
} // namespace

int cmdAnalyse(Job &job) {
    Workspace &ws = job.ws;
    AnalysisView v;
    if (analyse(ws, v) == 1) return 1;
    if (!v.shown) {
        // The page would simply stay as it was; a script needs to hear why nothing came.
        ws.updateStatus(kGameNotFound);
        return 1;
    }
    std::printf("Mapper: %s %s\n", v.lblDispMapper.c_str(), v.lblDispMapperSupported.c_str());
    std::printf("PRG Size: %s\n", v.lblDispPRG.c_str());
    if (v.lblDispEmbedded.empty())
        std::printf("CHR Size: %s\n", v.lblDispCHR.c_str());
    else
        std::printf("CHR Size: %s %s\n", v.lblDispCHR.c_str(), v.lblDispEmbedded.c_str());
    std::printf("Needs Cleaning: %s\n", v.lblDispDirty.c_str());
    std::printf("NMI: %s\n", v.lblDispNMIVector.c_str());
    std::printf("Reset: %s\n", v.lblDispResetVector.c_str());
    std::printf("BRK/IRQ: %s\n", v.lblDispIRQVector.c_str());
    return 0;
}

int cmdClean(Job &job) {
    Workspace &ws = job.ws;
    CleanChoice choice; // no choice: the dialog's question is printed instead
    if (job.stripByte7) {
        choice.cleanType = 1;
    } else if (job.mapperGiven) {
        CleanDialogModel dialog;
        dialog.Form_Load(0);
        dialog.optSetManual_Click();
        dialog.txtUserDefinedMapper_Change(std::to_string(job.mapper));
        if (!dialog.cmdContinue_Click()) return usageError(dialog.refusal);
        choice = dialog.choice();
    }
    switch (cmdClean_Click(ws, choice)) {
    case CleanStatus::Cleaned:
        return 0;
    case CleanStatus::NeedsChoice: {
        CleanDialogModel dialog;
        dialog.Form_Load(ws.game.mapper);
        ws.updateStatus(kCleanWarning);
        ws.updateStatus(dialog.lblWillBecome);
        return 1;
    }
    case CleanStatus::Cancelled:
    case CleanStatus::Refused:
        break;
    }
    return 1;
}

int cmdPeek(Job &job) {
    Workspace &ws = job.ws;
    Engine eng;
    ByteEditor ed(ws, eng);
    if (ed.Form_Load() == 1) return 1;
    if (!job.address.empty())
        if (int rc = listAt(ed, ws, job.address); rc != 0) return rc;
    // Through the status log, so a loader warning stays above the view.
    for (int k = 0; k < ByteEditor::kBytes; ++k)
        ws.updateStatus(ed.lblPos(k) + ": " + ed.txt1stByte(k));
    ws.updateStatus("Instruction: " + ed.txtListInstr());
    ed.cmdReturn_Click();
    return 0;
}

int cmdPoke(Job &job) {
    Workspace &ws = job.ws;
    for (const std::string &b : job.bytes) {
        std::string t = b;
        if (t.size() != 2 || isHexString(t) != 1)
            return usageError("HEXBYTE must be two hex digits, got '" + b + "'");
    }
    Engine eng;
    ByteEditor ed(ws, eng);
    if (ed.Form_Load() == 1) return 1;
    if (int rc = listAt(ed, ws, job.address); rc != 0) return rc;
    const std::int32_t first = ed.editPos();
    const std::int32_t count = static_cast<std::int32_t>(job.bytes.size());
    if (first + count - 1 > 0xFFFF) return usageError("the bytes run past $FFFF");
    // Twelve boxes at a time, typed in and left as a user would.
    for (std::int32_t j = 0; j < count; ++j) {
        const std::int32_t addr = first + j;
        if (addr < ed.editPos() || addr >= ed.editPos() + ByteEditor::kBytes)
            listAt(ed, ws, retHexLong(addr < ByteEditor::kTop ? addr : ByteEditor::kTop, 4));
        const int n = static_cast<int>(addr - ed.editPos());
        ed.txt1stByte_Change(n, job.bytes[static_cast<std::size_t>(j)]);
        ed.txt1stByte_LostFocus(n);
    }
    const int rc = ed.cmdWriteNes_Click();
    ed.cmdReturn_Click();
    return rc;
}

} // namespace orvane::cli
