#pragma once
// The reports the tests show: as the service words them and as the client holds them.

#include "Models.h"

#include <optional>
#include <string>

namespace larchwell::testing {

// Alice's report as the service words it: 50 bytes used of a soft limit of 100 and a hard one
// of 200, status ok; with `session`, a token block, added when it is not empty.
std::string sampleReportJson(const std::string& session = {});

Dimension dimension(double used, double soft, double hard, Status status);
// Any part may be missing; the status as the service words it.
Dimension dimension(std::optional<double> used, std::optional<double> soft,
                    std::optional<double> hard, std::optional<std::string> status = {});

// Alice in the gigabytes: space ok at 42 GB of 100 (soft) and 120 (hard), files near the soft
// limit at 91,000 of 100,000 and 120,000.
Quota bothDimensions();
// The same with space past its soft limit: 110 GB.
Quota pastSoftLimit();

} // namespace larchwell::testing
