#pragma once
// The quota report as the service sends it, its status vocabulary and the usage computation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace larchwell {

// One measured quantity: bytes for space, counts for files.
struct Dimension {
    std::optional<double> used;
    std::optional<double> soft;  // the soft limit
    std::optional<double> quota; // the hard limit
    std::optional<std::string> status;
};

// A bearer token handed out by the service; expiresAt 0 means no expiry given.
struct SessionInfo {
    std::string token;
    std::int64_t expiresAt = 0;
    std::int64_t ttlSeconds = 0;
};

// The decoded report; every field is optional.
struct Quota {
    std::optional<std::string> user;
    std::optional<std::string> pool;
    std::optional<Dimension> space;
    std::optional<Dimension> objects;
    std::optional<std::string> status;
    std::optional<SessionInfo> session;
};

// Why a body is not a report, in plain words (which key, which type, where).
struct DecodeError {
    std::string description;
};

// Decodes a response body; never throws, whatever the bytes.
std::variant<Quota, DecodeError> decodeQuota(std::string_view body);

// The service's statuses, least severe first; comparisons follow this order.
enum class Status { ok, approachSoft, soft, approachHard, hard };

// Exact, case-sensitive match of the service's raw strings.
std::optional<Status> statusFromRawValue(std::string_view raw);
std::string_view rawValue(Status status);
// Absent dimension, absent status or an unknown string all read as ok.
Status readStatus(const std::optional<Dimension>& dimension);
// Localised label of the status.
std::string label(Status status);

// A colour in the sRGB space, components 0...1.
struct SRGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const SRGBColor&) const = default;
};
SRGBColor color(Status status);

// Consumption against the soft limit, or against the hard limit once the soft one is reached.
struct Usage {
    double percent = 0;  // 100 = at the limit; not clamped
    bool ofHard = false; // measured against the hard limit
};
std::optional<Usage> usagePercent(const std::optional<Dimension>& dimension);

// What the status item's title shows of a report: the more severe of the two dimensions'
// statuses, and the larger of their percentages (none when neither has one).
Status worstStatus(const Quota& quota);
std::optional<double> topPercent(const Quota& quota);

} // namespace larchwell
