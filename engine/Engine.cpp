#include "engine/Engine.h"
#include "engine/Parts.h"

#include <algorithm>

namespace orvane {

namespace {
constexpr std::size_t kImageSize = static_cast<std::size_t>(Game::kRomHigh - Game::kRomLow + 1);
constexpr std::size_t kLines = static_cast<std::size_t>(Engine::kLineMax + 1);
} // namespace

Engine::Engine()
    : InvalidMap(kImageSize, 0), CodeMap(kImageSize, 0),
      LabelMap(static_cast<std::size_t>(kLabelHigh + 1), 0),
      branchLabelMap(static_cast<std::size_t>(kBranchHigh - kBranchLow + 1), 0), lineAddr(kLines, 0),
      lineStart_(kLines + 1, 0) {
    // A 32 KB program gives at most 32768 lines of a few dozen characters.
    lineChars_.reserve(1u << 20);
    procSetOpSize(*this);
}

std::string_view Engine::lineTextAt(std::int32_t i) const {
    if (i < 0 || i >= linesStored_) return {};
    const std::size_t b = lineStart_[static_cast<std::size_t>(i)];
    const std::size_t e = lineStart_[static_cast<std::size_t>(i) + 1];
    return std::string_view(lineChars_).substr(b, e - b);
}

void Engine::setLineText(std::int32_t i, const std::string &text) {
    if (i < 0 || i > kLineMax || i > linesStored_) return;
    lineChars_.resize(lineStart_[static_cast<std::size_t>(i)]);
    lineChars_ += text;
    linesStored_ = i + 1;
    lineStart_[static_cast<std::size_t>(i) + 1] = static_cast<std::uint32_t>(lineChars_.size());
}

void Engine::appendLineText(std::int32_t i, const std::string &text) {
    if (i < 0 || i != linesStored_ - 1) return;
    lineChars_ += text;
    lineStart_[static_cast<std::size_t>(i) + 1] = static_cast<std::uint32_t>(lineChars_.size());
}

void Engine::clearInvalidMap() { std::fill(InvalidMap.begin(), InvalidMap.end(), 0); }
void Engine::clearCodeMap() { std::fill(CodeMap.begin(), CodeMap.end(), 0); }
void Engine::clearLabelMap() { std::fill(LabelMap.begin(), LabelMap.end(), 0); }
void Engine::clearBranchLabelMap() { std::fill(branchLabelMap.begin(), branchLabelMap.end(), 0); }
void Engine::clearLineAddr() { std::fill(lineAddr.begin(), lineAddr.end(), 0); }

void procCleanUp(Workspace &ws, Engine &eng, int partOrFull) {
    if (partOrFull == 1) {
        eng.traceFailed = 0;
        eng.firstLabelPosition = -1;
        eng.labelsReferenced = 0;
        eng.linearFallback = 0;
        ws.game.clearImage();
        eng.clearInvalidMap();
    }
    eng.curAddr = 0;
    eng.lineIdx = 0;
    eng.lineCount = 0;
    eng.clearLineAddr();
    eng.clearLabelMap();
    eng.clearBranchLabelMap();
}

} // namespace orvane
