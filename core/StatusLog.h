// The status log: the one channel through which every job reports.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace orvane {

class StatusLog {
  public:
    static constexpr int kHistory = 11; // lines kept; index 0 is the newest

    /// Posts a new line (append == 0) or adds text to the newest line; then notifies.
    void updateStatus(const std::string &thisStr, int append = 0);

    /// The line `age` posts back (0 = newest); empty beyond what was kept.
    const std::string &line(int age) const;
    /// Number of lines posted since start-up (not capped).
    long posted() const { return posted_; }

    /// Called after every post; `appended` tells whether the newest line grew or a new one began.
    using Listener = std::function<void(const StatusLog &, bool appended)>;
    void setListener(Listener l) { listener_ = std::move(l); }

  private:
    std::array<std::string, kHistory> history_{};
    long posted_ = 0;
    Listener listener_;
};

} // namespace orvane
