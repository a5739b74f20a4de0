#include "fuzz/FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace orvane::fuzz {

const std::string &scratchDir() {
    static const std::string dir = [] {
        std::string t = "/tmp/orvane-fuzz-XXXXXX";
        if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
        return t + "/";
    }();
    return dir;
}

std::string writeScratch(const std::string &name, const std::uint8_t *data, std::size_t size) {
    const std::string path = scratchDir() + name;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

} // namespace orvane::fuzz
