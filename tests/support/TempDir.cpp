#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace orvane::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only files or folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(dir_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
}

std::set<std::string> filesIn(const std::string &dir) {
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

std::string romsDir() {
    const char *env = std::getenv("ORVANE_ROMS_DIR");
    std::string d = env && *env ? env : ORVANE_ROMS_DIR;
    std::error_code ec;
    return std::filesystem::is_directory(d, ec) ? d + "/" : std::string();
}

std::vector<std::string> corpusGames() {
    std::vector<std::string> games;
    const std::string dir = romsDir();
    if (dir.empty()) return games;
    for (const std::string &n : filesIn(dir))
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".nes") == 0) games.push_back(n);
    return games; // filesIn gives them sorted
}

} // namespace orvane::test
