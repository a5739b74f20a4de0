// Writes one generated banked test game and its truth file, for looking at by hand:
//   make_banked_game MAPPER BANKS SEED OUTDIR [NAME] [indirect] [data]
// "indirect" adds code reached through tables, pushed return addresses and inline data; "data"
// adds data read through pointers set from immediates and from tables of data addresses.
#include "tests/support/BankedGame.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: make_banked_game MAPPER BANKS SEED OUTDIR [NAME] [indirect] [data]\n");
        return 2;
    }
    orvane::test::BankedGamePlan plan;
    plan.mapper = std::stoi(argv[1]);
    plan.banks = std::stoi(argv[2]);
    plan.seed = std::stoull(argv[3]);
    std::string dir = argv[4];
    if (dir.empty() || dir.back() != '/') dir += '/';
    if (argc > 5) plan.name = argv[5];
    if (argc > 6) plan.indirect = std::string(argv[6]) == "indirect";
    if (argc > 7) plan.dataPointers = std::string(argv[7]) == "data";
    const std::string error = orvane::test::makeBankedGame(plan, dir);
    if (!error.empty()) {
        std::fprintf(stderr, "Error: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s%s.nes\n", dir.c_str(), plan.name.c_str());
    return 0;
}
