// The project file reader and the da65 info file reader over arbitrary text. The first byte
// chooses the reader; whatever either accepts must write out and read back unchanged.
#include "fuzz/FuzzInput.h"
#include "project/InfoFile.h"
#include "project/ProjectFile.h"

#include <string>
#include <vector>

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Reader in(data, size);
    const bool info = in.flag();
    const std::string text(reinterpret_cast<const char *>(in.rest()), in.restSize());
    std::vector<std::string> problems, notes;
    Project p;
    if (!info) {
        if (!parseProjectText(text, p, problems)) {
            fuzz::check(!problems.empty());
            return 0;
        }
        const std::string written = projectText(p);
        Project back;
        fuzz::check(parseProjectText(written, back, problems));
        fuzz::check(projectText(back) == written);
        return 0;
    }
    InfoTarget target;
    if (!parseInfoText(text, target, p, problems, notes)) {
        fuzz::check(!problems.empty());
        return 0;
    }
    notes.clear();
    const std::string written = infoText(p, target, notes);
    Project back;
    fuzz::check(parseInfoText(written, target, back, problems, notes));
    // Entries left out or changed on the way out (named in the notes) cannot come back.
    if (notes.empty()) fuzz::check(projectText(back) == projectText(p));
    return 0;
}
