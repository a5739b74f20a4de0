// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace orvane::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    /// The directory, with a final "/".
    const std::string &dir() const { return dir_; }
    /// A path inside the directory.
    std::string path(const std::string &name) const { return dir_ + name; }

  private:
    std::string dir_;
};

/// Names of the entries directly inside a folder.
std::set<std::string> filesIn(const std::string &dir);

/// The shared test ROMs folder, or "" when it is not there.
std::string romsDir();

/// File names of the games (.nes) in the shared test ROMs folder, sorted; none when it is not
/// there.
std::vector<std::string> corpusGames();

} // namespace orvane::test
