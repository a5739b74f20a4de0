// analyse, clean, peek and poke: the Analysis page, the cleaning dialog and the byte editor
// without windows.
#include "app/Cli.h"

#include "maintenance/HeaderAnalysis.h"

#include <cstdio>

namespace orvane::cli {

namespace {
const char kGameNotFound[] = "Attempt failed: NES game not found.";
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
    } else if (job.mapper != -1) {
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

int cmdPeek(Job &) { return usageError("peek is not built yet"); }
int cmdPoke(Job &) { return usageError("poke is not built yet"); }

} // namespace orvane::cli
