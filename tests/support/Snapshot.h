// Every file and folder under a directory with the bytes of each file, to show that a job
// left them as they were.
#pragma once

#include "tests/support/RomBuilder.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvane::test {

/// Relative path -> the file's bytes, "<folder>" or "<other>"; empty when `dir` is missing.
inline std::map<std::string, std::string> snapshot(const std::string &dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> all;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string rel = fs::relative(it->path(), dir).string();
        if (it->is_directory()) {
            all[rel] = "<folder>";
        } else if (!it->is_regular_file()) {
            all[rel] = "<other>";
        } else {
            const std::vector<std::uint8_t> b = readAll(it->path().string());
            all[rel] = std::string(b.begin(), b.end());
        }
    }
    return all;
}

using Snapshot = std::map<std::string, std::string>;

/// The paths that differ between two snapshots, one a line ("" when none does), so a failure
/// names the files instead of printing their bytes.
inline std::string differences(const Snapshot &before, const Snapshot &after) {
    std::string d;
    for (const auto &[path, bytes] : before) {
        const auto it = after.find(path);
        if (it == after.end())
            d += "removed: " + path + "\n";
        else if (it->second != bytes)
            d += "changed: " + path + "\n";
    }
    for (const auto &[path, bytes] : after)
        if (!before.count(path)) d += "added: " + path + "\n";
    return d;
}

} // namespace orvane::test
