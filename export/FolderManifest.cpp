#include "export/FolderManifest.h"

#include "core/FileIo.h"

#include <cstdio>

namespace orvane {

const char *const FolderManifest::kFileName = ".nes-orvane-export";

namespace {

std::string fingerprintOf(const std::uint8_t *data, std::size_t size) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 0x100000001B3ULL;
    char text[48];
    std::snprintf(text, sizeof text, "%zu:%016llx", size, static_cast<unsigned long long>(h));
    return text;
}

bool plainName(const std::string &name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name != FolderManifest::kFileName;
}

} // namespace

std::string fingerprint(const std::string &bytes) {
    return fingerprintOf(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
}

std::string fingerprintOfFile(const std::string &path) {
    std::vector<std::uint8_t> bytes;
    if (!readFile(path, bytes)) return {};
    return fingerprintOf(bytes.data(), bytes.size());
}

FolderManifest FolderManifest::read(const std::string &dir) {
    FolderManifest m;
    std::vector<std::uint8_t> bytes;
    if (fileLength(dir + kFileName) < 0 || !readFile(dir + kFileName, bytes)) return m;
    const std::string text(bytes.begin(), bytes.end());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        const std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        const std::size_t gap = line.find(' ');
        if (line.empty() || line[0] == '#' || gap == std::string::npos) continue;
        const std::string name = line.substr(gap + 1);
        if (plainName(name)) m.files[name] = line.substr(0, gap);
    }
    return m;
}

std::string FolderManifest::text() const {
    std::string t = "# Files NES Orvane's export wrote here (size:hash name); the next export "
                    "replaces or removes only these, and only while they are unchanged.\n";
    for (const auto &[name, print] : files)
        t += print + " " + name + "\n";
    return t;
}

} // namespace orvane
