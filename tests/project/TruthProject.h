// A project for a generated banked game, written from its truth: the places the whole-ROM test
// checks, kept apart from the project types (the engine's whole-ROM header has a type of the
// same name as one of them).
#pragma once

#include "tests/support/BankedGame.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvane {
struct Project;
}

namespace orvane::test {

struct TruthProject {
    std::shared_ptr<const Project> project;
    std::vector<std::pair<int, int>> entries;    // bank, address
    std::vector<std::pair<int, int>> placements; // bank, window
    std::pair<int, int> named{-1, -1};           // the one label: bank, address
    std::string name;
};

/// Each switchable bank is placed where it was assembled but the first, placed at the other
/// window of an 8 KB bank; every routine of the other banks reached only through a jump table
/// is an entry point; the first entry point is named. The project passes its checks
/// for the game at gamePath, or `error` says why not.
bool truthProject(const std::string &gamePath, const BankedGameTruth &truth, TruthProject &out,
                  std::string &error);

} // namespace orvane::test
