#pragma once
// A history in memory, with a switch that makes every write fail as a full disk would.

#include "HistoryStore.h"

#include <utility>
#include <vector>

namespace larchwell::testing {

class FakeHistoryStore final : public HistoryStore {
  public:
    bool record(const std::string& user, const HistorySample& sample) override;
    std::vector<HistorySample> samplesSince(const std::string& user, std::int64_t since) override;
    bool thin(std::int64_t now) override;
    std::optional<std::int64_t> forecastNoticeSentAt() override;
    bool setForecastNoticeSentAt(std::int64_t at) override;
    bool erase() override;

    std::vector<std::pair<std::string, HistorySample>> rows;
    std::optional<std::int64_t> noticeSentAt;
    bool failWrites = false;
    int thinnings = 0;
    int erasures = 0;
};

} // namespace larchwell::testing
