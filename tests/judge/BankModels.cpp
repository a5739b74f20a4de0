#include "tests/judge/BankModels.h"

#include "engine/Disassembly.h"
#include "engine/WholeRom.h"
#include "tests/engine/EngineRig.h"

namespace orvane::test {

bool analyseBanks(const std::string &path, std::vector<BankModel> &out) {
    EngineRig r;
    r.ws.txtInPathAndFln = path;
    r.ws.options.setSymbols();
    setOpSizesFromSettings(r.eng, r.ws.options);
    WholeRomAnalysis rom;
    if (analyseWholeRom(r.ws, r.eng, rom) != 0) return false;
    out.clear();
    for (const BankAnalysis &b : rom.banks)
        out.push_back(
            {b.bank, b.start(), b.fileOffset, static_cast<std::int64_t>(b.bytes.size()), b.model});
    return true;
}

} // namespace orvane::test
