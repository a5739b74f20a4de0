// The Analysis page's logic: what the iNES header says, whether it carries junk, and the
// cleaning that rewrites header bytes 6-15. No widgets: the window shows these values.
#pragma once

#include "core/Workspace.h"

#include <cstdint>
#include <string>

namespace orvane {

/// The texts of the Analysis page's value labels, as `analyse` fills them.
struct AnalysisView {
    bool shown = false;                 // set once a game was analysed into these texts
    std::string lblDispMapper;          // mapper in decimal, "81"
    std::string lblDispMapperSupported; // "(Supported)" or "(Not Supported)"
    std::string lblDispPRG;             // "32k"
    std::string lblDispCHR;             // "8k", "0k"
    std::string lblDispEmbedded;        // "(Embedded)" without CHR pages, else ""
    std::string lblDispDirty;           // "Y" or "N" (beside "Needs Cleaning:")
    bool cmdCleanEnabled = false;       // "Clean" is enabled exactly when the header is dirty
    std::string lblDispNMIVector;       // "$C000"
    std::string lblDispResetVector;     // "$C004"
    std::string lblDispIRQVector;       // "$0000"
};

/// True when header bytes 8-15 or bits 0-3 of byte 7 carry junk; an NES 2.0 header is never dirty.
bool isHeaderDirty(const Game &g);

/// Reads the header of the input game and fills `view`. Returns 1 when the file is too small
/// ("Analysis failed: File too small." posted); 0 otherwise. A path of 3 characters or fewer,
/// or a missing or empty game, leaves `view` unchanged and posts nothing.
int analyse(Workspace &ws, AnalysisView &view);

/// What a cleaning run came to.
enum class CleanStatus {
    Cleaned,     // bytes 6-15 rewritten, "Cleaning complete." posted
    NeedsChoice, // byte 7's low half is junk of an unknown kind: ask through frmClean, then call
                 // again
    Cancelled,   // the user cancelled frmClean: nothing written, nothing posted
    Refused,     // nothing written; the reason was posted
};

/// The answer of frmClean: `cleanType` 1 strips byte 7's low half, 2 sets `mapper`,
/// 0 cancels, -1 means nobody was asked yet.
struct CleanChoice {
    int cleanType = -1;
    int mapper = 0; // used with cleanType 2; must be 0-255
};

/// The "Clean" button. Reads the header again, then either cleans (the recognised signature
/// and a clean byte 7 need no choice), or returns NeedsChoice so the caller can show frmClean
/// and call again with its answer. Only file bytes 6-15 are ever written.
CleanStatus cmdClean_Click(Workspace &ws, const CleanChoice &choice = {});

/// frmClean's warning text (`Label1`).
extern const char *const kCleanWarning;
/// Why a typed mapper was refused: it does not fit the mapper byte.
extern const char *const kMapperOutOfRange;

/// frmClean without widgets: the window mirrors these fields and calls the handlers.
struct CleanDialogModel {
    int cleanType = 1;                      // 1 strip, 2 manual, 0 cancelled
    std::string txtUserDefinedMapper = "0"; // the manual mapper box, always a number
    std::string lblWillBecome;              // "Will become mapper N", fixed when the dialog opens
    std::string refusal;                    // shown when Continue was refused, else ""
    int chosenMapper = 0;                   // the manual mapper once Continue was accepted

    /// Resets the choices for a game of mapper `mapper`.
    void Form_Load(std::uint8_t mapper);
    /// "Strip the second half of byte 7" selected.
    void optStripByte7_Click() { cleanType = 1; }
    /// "Set to mapper..." selected.
    void optSetManual_Click() { cleanType = 2; }
    /// Keeps only the number the typed text starts with ("0" when none).
    void txtUserDefinedMapper_Change(const std::string &typed);
    /// "Continue Cleaning": true closes the dialog; false keeps it open with `refusal` set.
    bool cmdContinue_Click();
    /// "Cancel".
    void cmdCancel_Click() { cleanType = 0; }
    /// The answer to pass to cmdClean_Click.
    CleanChoice choice() const { return {cleanType, chosenMapper}; }
};

/// "Will become mapper N": the mapper stripping byte 7's low half would leave.
std::string willBecome(std::uint8_t mapper);
/// The choice "Set to mapper..." with the number `number` rounded to the nearest whole number
/// (a half to the even neighbour); false when it lies outside 0-255.
bool manualMapperChoice(double number, CleanChoice &choice);

/// The number a text starts with, in decimal ("12abc" gives "12", "abc" gives "0").
std::string leadingNumberText(const std::string &text);
/// The box's number rounded to the nearest whole number (a half to the even neighbour);
/// false when it lies outside 0-255.
bool manualMapper(const std::string &text, int &mapper);

} // namespace orvane
