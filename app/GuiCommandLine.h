// The words the window program takes: `nes-orvane [GAME]`, its help and its version. Kept apart
// from Qt so help and version are answered before a window or a display is needed.
#pragma once

#include <string>
#include <vector>

namespace orvane::gui {

struct CommandLine {
    enum class Action { Open, Help, Version, Refuse };
    Action action = Action::Open;
    std::string game; // Open: the game to load; empty for none
    std::string text; // Help, Version: what to print; Refuse: the reason
};

/// Reads the program's words (without the program's own name): -h or --help and --version
/// answer alone, "--" makes the next word GAME even when it starts with "-", and anything else
/// that starts with "-" or a second GAME is refused.
CommandLine readCommandLine(const std::vector<std::string> &words);

} // namespace orvane::gui
