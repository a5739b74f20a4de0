#include "fuzz/FuzzInput.h"

#include "core/FileIo.h"
#include "core/SettingsTable.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace orvane::fuzz {

const std::string &scratchDir() {
    // Never destroyed, so the exit handler below can still read it.
    static const std::string *dir = [] {
        std::string t = "/tmp/orvane-fuzz-XXXXXX";
        if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
        const std::string *d = new std::string(t + "/");
        // Every replay run of the test suite makes one; leave nothing behind.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratchDir(), ec);
        });
        return d;
    }();
    return *dir;
}

void applySettings(Reader &in, Options &o) {
    static const std::vector<std::string> names = settableOptionNames();
    std::string err;
    for (const std::string &name : names) {
        if (name.size() > 8 && name.compare(name.size() - 8, 8, "FileName") == 0) continue;
        if (name.size() > 7 && name.compare(name.size() - 7, 7, "FileExt") == 0) continue;
        const std::uint8_t b = in.byte();
        if (name == "labelPrefix" || name == "textDB" || name == "commCoreSymb") {
            if (b & 0x80) {
                std::string t;
                for (int n = (b & 7); n > 0; --n)
                    t += static_cast<char>(in.byte());
                setOptionByName(o, name, t, err);
            }
            continue;
        }
        if (!setOptionByName(o, name, std::to_string(b % 16), err))
            setOptionByName(o, name, std::to_string(b & 1), err);
    }
}

std::string writeScratch(const std::string &name, const std::uint8_t *data, std::size_t size) {
    const std::string path = scratchDir() + name;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

std::vector<std::uint8_t> readBack(const std::string &path) {
    std::vector<std::uint8_t> out;
    if (!readFile(path, out)) out.clear();
    return out;
}

} // namespace orvane::fuzz
