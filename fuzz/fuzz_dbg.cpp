// The ld65 debug file reader over arbitrary text.
#include "fuzz/LabelChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const char *const name = "game.dbg";
    orvane::fuzz::checkLabelInput(&name, 1, data, size);
    return 0;
}
