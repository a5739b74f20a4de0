// Header analysis, the cleaning dialog and the cleaning itself on an arbitrary file, then the
// byte editor over the same file: each may change only its own bytes, and only on success.
#include "core/Workspace.h"
#include "engine/Engine.h"
#include "fuzz/FuzzInput.h"
#include "maintenance/ByteEditor.h"
#include "maintenance/HeaderAnalysis.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using orvane::fuzz::check;
using orvane::fuzz::readBack;

// True when a and b differ only inside [from, to).
bool sameOutside(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b,
                 std::size_t from, std::size_t to) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((i < from || i >= to) && a[i] != b[i]) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace orvane;
    fuzz::Reader in(data, size);
    const std::uint8_t how = in.byte();
    std::string typed;
    for (int n = in.byte() & 15; n > 0; --n)
        typed += static_cast<char>(in.byte());
    std::uint8_t edits[4];
    for (std::uint8_t &e : edits)
        e = in.byte();

    Workspace ws;
    ws.pathStyle = PathStyle::Posix;
    ws.options.AllowAttempt = (how >> 4) & 1;
    ws.txtInPathAndFln = fuzz::writeScratch("clean.nes", in.rest(), in.restSize());
    const std::vector<std::uint8_t> original(in.rest(), in.rest() + in.restSize());

    AnalysisView view;
    const int analysed = analyse(ws, view);
    check(analysed == 1 || original.empty() || view.shown);

    // The dialog, as frmClean would be driven.
    CleanDialogModel dlg;
    dlg.Form_Load(ws.game.mapper);
    if (how & 1) dlg.optSetManual_Click();
    dlg.txtUserDefinedMapper_Change(typed);
    const bool closed = dlg.cmdContinue_Click();
    int mapper = -1;
    check(closed == (dlg.cleanType != 2 || manualMapper(dlg.txtUserDefinedMapper, mapper)));
    if (how & 2) dlg.cmdCancel_Click();

    CleanStatus st = cmdClean_Click(ws);
    if (st == CleanStatus::NeedsChoice) st = cmdClean_Click(ws, dlg.choice());
    const std::vector<std::uint8_t> cleaned = readBack(ws.txtInPathAndFln);
    if (st == CleanStatus::Cleaned) {
        check(sameOutside(original, cleaned, 6, 16));
        check(cleaned[7] & 0x0F ? false : true);
        for (std::size_t i = 8; i < 16; ++i)
            check(cleaned[i] == 0);
    } else {
        check(cleaned == original);
    }

    if (how & 4) {
        auto eng = std::make_unique<Engine>();
        ByteEditor ed(ws, *eng);
        if (ed.Form_Load() != 1) {
            for (int k = 0; k < 4; ++k) {
                switch (edits[k] & 7) {
                case 0:
                    ed.cmdNextOp_Click();
                    break;
                case 1:
                    ed.cmdDecPos_Click();
                    break;
                case 2:
                    ed.cmdIncPos_Click();
                    break;
                case 3:
                    ed.cmdUsevRst_Click();
                    break;
                default: {
                    const int box = edits[k] >> 4;
                    char hex[3];
                    std::snprintf(hex, sizeof hex, "%02X", edits[(k + 1) & 3]);
                    ed.txt1stByte_Change(box, (edits[k] & 8) ? std::string(hex) : typed);
                    ed.txt1stByte_LostFocus(box);
                }
                }
                check(ed.editPos() >= ws.game.prgBase && ed.editPos() <= ByteEditor::kTop);
            }
            ed.txtStartPos_Change(typed);
            ed.cmdList_Click();
            check(ed.editPos() >= ws.game.prgBase && ed.editPos() <= ByteEditor::kTop);
            const int saved = ed.cmdWriteNes_Click();
            const std::vector<std::uint8_t> now = readBack(ws.txtInPathAndFln);
            const std::size_t prgFrom = static_cast<std::size_t>(ws.game.prgFileOffset());
            const std::size_t prgTo = prgFrom + static_cast<std::size_t>(ws.game.prgPages) * 16384;
            check(saved == 1 ? now == cleaned : sameOutside(cleaned, now, prgFrom, prgTo));
            ed.cmdReturn_Click();
        }
    }
    return 0;
}
