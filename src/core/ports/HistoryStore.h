#pragma once
// Port: where the usage history is kept. Used from one queue only; every call returns what
// came of it, and a history that cannot be written costs only itself.

#include "HistorySample.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace larchwell {

class HistoryStore {
  public:
    virtual ~HistoryStore() = default;
    // Adds one sample of `user`; false when the history could not keep it.
    virtual bool record(const std::string& user, const HistorySample& sample) = 0;
    // The samples of `user` taken after `since`, oldest first; empty when none can be read.
    virtual std::vector<HistorySample> samplesSince(const std::string& user,
                                                    std::int64_t since) = 0;
    // Drops what the thinning rule lets go at `now`; false when the history could not be read
    // or written.
    virtual bool thin(std::int64_t now) = 0;
    // When the forecast's notification was last sent; none when never, or unreadable.
    virtual std::optional<std::int64_t> forecastNoticeSentAt() = 0;
    // Remembers that the forecast's notification was sent at `at`; false when it could not.
    virtual bool setForecastNoticeSentAt(std::int64_t at) = 0;
    // Deletes the history; a later record starts a new one. False when something stays.
    virtual bool erase() = 0;
};

} // namespace larchwell
