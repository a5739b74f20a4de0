// Verification of an exported folder: the folder's own build recipe run with ca65 and ld65,
// its built files kept in a scratch folder, and the result compared with the game file byte
// for byte.
#pragma once

#include "export/BuildRecipe.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

/// The absolute path of an executable found on PATH, or "" when there is none.
std::string findTool(const std::string &name);

struct BuildCheck {
    enum class Outcome { Identical, Differs, ToolFailed };
    Outcome outcome = Outcome::ToolFailed;
    long long bytes = 0;            // length of the game file
    long long firstDifference = -1; // file offset (Differs)
    std::string message;            // the tool's first error line (ToolFailed)
};

/// The assembler and linker a verification runs.
class Toolchain {
  public:
    Toolchain(std::string assembler, std::string linker)
        : assembler_(std::move(assembler)), linker_(std::move(linker)) {}
    /// ca65 and ld65 as PATH finds them.
    static Toolchain cc65();

    /// What is not installed: "ca65 and ld65", "ca65", "ld65", or "" when both are.
    std::string missing() const;

    /// Runs the recipe in the folder dir (with a final separator) as its Makefile does, the
    /// built files going to a scratch folder made inside dir and removed again (also when
    /// SIGINT or SIGTERM ends the process meanwhile), and compares the target with `game`.
    BuildCheck buildAndCompare(const std::string &dir, const BuildRecipe &recipe,
                               const std::vector<std::uint8_t> &game) const;

  private:
    std::string assembler_, linker_;
};

/// Builds the one-module folder <dir><name>.s with <dir><name>.cfg (and <name>.chr when it is
/// there) with these tools, and compares the linked file with `game`.
BuildCheck buildAndCompare(const std::string &dir, const std::string &name,
                           const std::vector<std::uint8_t> &game, const std::string &ca65,
                           const std::string &ld65);

} // namespace orvane
