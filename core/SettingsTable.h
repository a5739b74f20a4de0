// Setting fields of the settings record by their own names, with the windows' acceptance rules.
#pragma once

#include "core/Options.h"

#include <string>
#include <vector>

namespace orvane {

/// Sets one field by name. On refusal returns false and `error` names the valid choices.
bool setOptionByName(Options &o, const std::string &name, const std::string &value,
                     std::string &error);
/// What the `settings` listing shows of one field.
struct SettingInfo {
    std::string name, defaultValue, allowed, control;
};
/// Every settable field with its default, its allowed values and the control that shows it.
std::vector<SettingInfo> settingsInfo();
/// Every name setOptionByName takes, in the record's order.
std::vector<std::string> settableOptionNames();

} // namespace orvane
