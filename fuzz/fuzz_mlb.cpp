// The Mesen label file reader over arbitrary text.
#include "fuzz/LabelChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const char *const name = "game.mlb";
    orvane::fuzz::checkLabelInput(&name, 1, data, size);
    return 0;
}
