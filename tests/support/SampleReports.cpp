/*
 * Builds the quota samples that tests share, as JSON text and as model objects.
 */
#include "SampleReports.h"

namespace larchwell::testing {

std::string sampleReportJson(const std::string& session) {
    std::string body =
        R"({"user":"alice","space":{"used":50,"soft":100,"quota":200,"status":"ok"})";
    // The session goes in as raw JSON, so it must be a valid value itself: {"a":1} gives
    // ,"session":{"a":1} before the closing brace.
    if (!session.empty())
        body += R"(,"session":)" + session;
    return body + "}";
}

Dimension dimension(double used, double soft, double hard, Status status) {
    return {used, soft, hard, std::string(rawValue(status))};
}

Dimension dimension(std::optional<double> used, std::optional<double> soft,
                    std::optional<double> hard, std::optional<std::string> status) {
    return {used, soft, hard, std::move(status)};
}

Quota bothDimensions() {
    Quota quota;
    quota.user = "alice";
    quota.space = dimension(42e9, 100e9, 120e9, Status::ok);
    quota.objects = dimension(91'000, 100'000, 120'000, Status::approachSoft);
    return quota;
}

Quota pastSoftLimit() {
    Quota quota = bothDimensions();
    // Replaces space alone; 110e9 lies between the soft 100e9 and the hard 120e9, which matches
    // the status given.
    quota.space = dimension(110e9, 100e9, 120e9, Status::soft);
    return quota;
}

} // namespace larchwell::testing
