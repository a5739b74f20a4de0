// The path and file-name rules in both styles.
#include "core/Paths.h"
#include "fuzz/FuzzInput.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    orvane::fuzz::Reader in(data, size);
    const int minChars = in.byte() % 6;
    const std::string s(reinterpret_cast<const char *>(in.rest()), in.restSize());
    for (orvane::PathStyle style : {orvane::PathStyle::Windows, orvane::PathStyle::Posix}) {
        const std::string p = orvane::retProperPathAndFln(s, minChars, style);
        orvane::retPath(s, style);
        orvane::retNameNoExt(s, style);
        orvane::deriveFromInPath(s, 1, 1, style);
        // An accepted path must be accepted again unchanged.
        if (p != "x" && orvane::retProperPathAndFln(p, minChars, style) != p) __builtin_trap();
    }
    orvane::retProperFln(s, 1);
    orvane::retProperExt(s);
    orvane::alphaNumeric(s, minChars % 3, 1);
    return 0;
}
