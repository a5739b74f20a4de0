// The whole-ROM analysis's banks as the judge needs them: each bank's byte model at its window.
#pragma once

#include "engine/ByteModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::test {

struct BankModel {
    std::int32_t bank = 0;
    std::int32_t windowStart = 0;
    std::int64_t fileOffset = 0;
    std::int64_t size = 0;
    ByteModel model;
};

/// Analyses every bank of the game at `path` as the whole-ROM listing does; false when refused.
bool analyseBanks(const std::string &path, std::vector<BankModel> &out);

} // namespace orvane::test
