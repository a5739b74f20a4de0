#include "app/GuiCommandLine.h"

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "0.0.0"
#endif

namespace orvane::gui {

namespace {

const char kHelp[] =
    "Usage: nes-orvane [OPTION] [GAME]\n"
    "NES Orvane: disassemble NES games, extract and insert CHR graphics, analyse and clean iNES\n"
    "headers, peek and poke program bytes, in one window. GAME, an iNES game file, is put into\n"
    "the input field as if chosen with the game dialog.\n"
    "\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n"
    "  --           take the next word as GAME even when it starts with '-'\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are taken too. The same jobs without a window:\n"
    "nes-orvane-cli --help.\n";

} // namespace

CommandLine readCommandLine(const std::vector<std::string> &words) {
    CommandLine c;
    bool optionsEnded = false;
    for (const std::string &w : words) {
        if (!optionsEnded && (w == "-h" || w == "--help"))
            return {CommandLine::Action::Help, "", kHelp};
        if (!optionsEnded && w == "--version")
            return {CommandLine::Action::Version, "",
                    std::string("nes-orvane ") + ORVANE_VERSION + "\n"};
        if (c.action == CommandLine::Action::Refuse) continue; // help may still come
        if (!optionsEnded && w == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && w.size() > 1 && w[0] == '-') {
            c.action = CommandLine::Action::Refuse;
            c.text = "unknown option '" + w + "' (a game whose name starts with '-': -- " + w + ")";
        } else if (!c.game.empty()) {
            c.action = CommandLine::Action::Refuse;
            c.text = "one GAME at most, got '" + c.game + "' and '" + w + "'";
        } else {
            c.game = w;
        }
    }
    if (c.action == CommandLine::Action::Refuse) c.game.clear();
    return c;
}

} // namespace orvane::gui
