/*
 * Builds a project for a generated banked game from that game's known truth and records the places
 * it holds, so the whole-ROM test can compare them. Switchable banks are placed at their own
 * windows, except the first, which is moved to the other 8 KB window. Table routines of the other
 * banks become entry points, and the first of them is named. The project must pass
 * checkProjectForGame before it is handed out.
 */
#include "tests/project/TruthProject.h"

#include "project/ProjectFile.h"

namespace orvane::test {

bool truthProject(const std::string &gamePath, const BankedGameTruth &truth, TruthProject &out,
                  std::string &error) {
    auto p = std::make_shared<Project>();
    if (!readGameIdentity(gamePath, p->game, error)) return false;
    // The first switchable bank goes to its other window; the routines of every other bank
    // are entry points.
    int moved = -1;
    for (int b = 0; b < truth.banks; ++b) {
        const int w = truth.window[static_cast<std::size_t>(b)];
        // Banks at C000 or above are the fixed banks and get no placement.
        if (w >= 0xC000) continue; // the fixed banks
        ProjectBank pb;
        pb.bank = b;
        pb.window = w;
        if (moved < 0) {
            moved = b;
            // The first switchable bank is moved: 8000 becomes A000, and any other window becomes
            // 8000.
            pb.window = w == 0x8000 ? 0xA000 : 0x8000;
        }
        p->banks.push_back(pb);
        out.placements.emplace_back(b, pb.window);
    }
    for (const TruthEntry &e : truth.entries) {
        // The moved bank's routines are left out.
        if (e.kind != "table" || e.bank == moved) continue;
        ProjectEntry pe;
        pe.at = {e.bank, e.addr};
        p->entries.push_back(pe);
        out.entries.emplace_back(e.bank, e.addr);
    }
    if (p->entries.empty() || moved < 0) {
        error = "the game has no table routine, or no switchable bank";
        return false;
    }
    ProjectLabel l;
    l.at = p->entries.front().at;
    l.name = out.name = "FromTheTable";
    p->labels.push_back(l);
    out.named = {l.at.bank, l.at.addr};
    std::string note;
    std::vector<std::string> problems;
    // The last problem is used as the error, or "refused" when none was given.
    if (!checkProjectForGame(gamePath, *p, note, problems)) {
        error = problems.empty() ? "refused" : problems.back();
        return false;
    }
    out.project = std::move(p);
    return true;
}

} // namespace orvane::test
