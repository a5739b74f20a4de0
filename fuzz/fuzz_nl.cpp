// The FCEUX name list reader over arbitrary text, under each kind of file name.
#include "fuzz/LabelChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvane::fuzz::Reader in(data, size);
    const std::uint8_t pick = in.byte();
    static const char *const names[] = {"game.nes.0.nl",   "game.nes.1.nl", "game.nes.7.nl",
                                        "game.nes.ram.nl", "labels.nl",     "game.nes.A.nl",
                                        "game.nes.3.nl",   "game.nes.2.nl"};
    orvane::fuzz::checkLabelFile(names[pick >> 5], in.rest(), in.restSize(),
                                 orvane::fuzz::labelShape(pick));
    return 0;
}
