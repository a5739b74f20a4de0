// The options window's live preview, as plain functions of the settings record so it can be
// checked without widgets.
#pragma once

#include "core/Options.h"

#include <array>
#include <string>
#include <vector>

namespace orvane::ui {

inline constexpr int kPreviewBufferLines = 20;
inline constexpr int kPreviewLines = 8;
inline constexpr int kPreviewMaxOffset = 2;

/// The sample program laid out as the listing would be: kPreviewBufferLines lines, tabs kept.
std::vector<std::string> composePreview(const Options &o);
/// Replaces every tab with spaces up to the next multiple of tabSize (at least one space).
std::string expandTabs(const std::string &line, int tabSize);
/// The eight shown lines: buffer lines offset .. offset + 7 with tabs expanded.
std::array<std::string, kPreviewLines> previewLines(const Options &o, int offset);

} // namespace orvane::ui
