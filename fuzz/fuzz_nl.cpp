// The FCEUX name list reader over arbitrary text, under each kind of file name.
#include "fuzz/LabelChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const char *const names[8] = {"game.nes.0.nl",   "game.nes.1.nl", "game.nes.7.nl",
                                         "game.nes.ram.nl", "labels.nl",     "game.nes.A.nl",
                                         "game.nes.3.nl",   "game.nes.2.nl"};
    orvane::fuzz::checkLabelInput(names, 8, data, size);
    return 0;
}
