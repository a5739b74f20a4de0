#include "core/StatusLog.h"

namespace orvane {

void StatusLog::updateStatus(const std::string &thisStr, int append) {
    const bool appended = append != 0;
    if (!appended) {
        for (int i = kHistory - 2; i >= 0; --i)
            history_[i + 1] = history_[i];
        history_[0] = thisStr;
        ++posted_;
    } else {
        history_[0] += thisStr;
    }
    if (listener_) listener_(*this, appended);
}

const std::string &StatusLog::line(int age) const {
    static const std::string kEmpty;
    if (age < 0 || age >= kHistory) return kEmpty;
    return history_[static_cast<size_t>(age)];
}

} // namespace orvane
