/*
 * Sets up the bounded tables and the default opcode sizes, and keeps every listing line in one
 * character buffer, with line i running from lineStart_[i] to lineStart_[i + 1]. Lines are written
 * in order. procCleanUp resets the cursors, lines and label maps; a full clean-up also resets the
 * trace flags, image, InvalidMap and found records.
 */
#include "engine/Engine.h"
#include "engine/Steps.h"

namespace orvane {

Engine::Engine()
    : InvalidMap(Game::kRomLow, Game::kRomHigh), CodeMap(Game::kRomLow, Game::kRomHigh),
      LabelMap(0, kLabelHigh), branchLabelMap(kBranchLow, kBranchHigh), lineAddr(0, kLineMax),
      lineStart_(0, kLineMax + 1) {
    // A 32 KB program gives at most 32768 lines of a few dozen characters.
    lineChars_.reserve(1u << 20);
    procSetOpSize(*this);
}

void Engine::setLineText(std::int32_t i, std::string_view text) {
    if (i < 0 || i > kLineMax || i > linesStored_) return;
    const std::size_t start = lineStart_[i];
    // Rewriting an earlier line cuts off every line after it: with 5 lines stored, setLineText(2,
    // t) leaves 3.
    if (lineChars_.size() != start) lineChars_.resize(start);
    lineChars_.append(text.data(), text.size());
    linesStored_ = i + 1;
    lineStart_.set(i + 1, static_cast<std::uint32_t>(lineChars_.size()));
}

void Engine::appendLineText(std::int32_t i, std::string_view text) {
    // Any index other than the last stored line is ignored.
    if (i < 0 || i != linesStored_ - 1) return;
    lineChars_.append(text.data(), text.size());
    lineStart_.set(i + 1, static_cast<std::uint32_t>(lineChars_.size()));
}

void Engine::clearInvalidMap() {
    InvalidMap.clear();
}
void Engine::clearCodeMap() {
    CodeMap.clear();
}
void Engine::clearLabelMap() {
    LabelMap.clear();
}
void Engine::clearBranchLabelMap() {
    branchLabelMap.clear();
}
void Engine::clearLineAddr() {
    lineAddr.clear();
}

void procCleanUp(Workspace &ws, Engine &eng, int partOrFull) {
    // Only 1 means full; any other value does the partial reset.
    if (partOrFull == 1) {
        eng.traceFailed = 0;
        eng.firstLabelPosition = -1;
        eng.labelsReferenced = 0;
        eng.linearFallback = 0;
        ws.game.clearImage();
        eng.clearInvalidMap();
        eng.found.reset(0, 0);
    }
    eng.curAddr = 0;
    eng.lineIdx = 0;
    eng.lineCount = 0;
    eng.clearLineAddr();
    eng.clearLabelMap();
    eng.clearBranchLabelMap();
}

} // namespace orvane
