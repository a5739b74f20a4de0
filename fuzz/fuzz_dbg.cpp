// The ld65 debug file reader over arbitrary text.
#include "fuzz/LabelChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvane::fuzz::Reader in(data, size);
    const std::uint8_t pick = in.byte();
    orvane::fuzz::checkLabelFile("game.dbg", in.rest(), in.restSize(),
                                 orvane::fuzz::labelShape(pick));
    return 0;
}
