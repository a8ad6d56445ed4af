#include "Models.h"

#include "Localization.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace larchwell {

namespace {

using nlohmann::json;

// A report is three levels deep; the limit only keeps hostile nesting from costing memory and
// time. Common JSON decoders stop at the same depth, so deep unknown keys fare as they would there.
constexpr int maxNesting = 512;

// Thrown while reading the parsed document, caught in decodeQuota.
struct Mismatch {
    std::string description;
};

std::string typeName(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return "a number";
    case json::value_t::string:
        return "a string";
    case json::value_t::array:
        return "an array";
    case json::value_t::object:
        return "an object";
    case json::value_t::binary:
    case json::value_t::discarded:
        break;
    }
    return "not a JSON value";
}

// Puts the quoted path in front, so callers pass only the rest of the sentence: "session" with
// lacks "token" reads: "session" lacks "token".
[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw Mismatch{"\"" + path + "\" " + what};
}

[[noreturn]] void wrongType(const std::string& path, const json& value, const char* expected) {
    fail(path, "is " + typeName(value) + ", expected " + expected);
}

// The present, non-null value of `key`, or nullptr.
const json* member(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// `key` finds the value and `path` only names it in a failure, so a nested field is looked up as
// "status" but reported as "space.status".
std::optional<std::string> optionalString(const json& object, const char* key,
                                          const std::string& path) {
    const json* value = member(object, key);
    if (value == nullptr)
        return std::nullopt;
    if (!value->is_string())
        wrongType(path, *value, "a string");
    return value->get<std::string>();
}

std::optional<double> optionalDouble(const json& object, const char* key, const std::string& path) {
    const json* value = member(object, key);
    if (value == nullptr)
        return std::nullopt;
    if (!value->is_number())
        wrongType(path, *value, "a number");
    // Integers are accepted here as well; one beyond 2^53 may be rounded to the nearest double.
    return value->get<double>();
}

// Looks the key up directly instead of through member(), so an explicit null counts as a wrong
// type, not as a missing key.
std::int64_t requiredInteger(const json& object, const char* key, const std::string& parent) {
    const auto found = object.find(key);
    if (found == object.end())
        fail(parent, std::string("lacks \"") + key + "\"");
    const std::string path = parent + "." + key;
    const json& value = *found;
    // is_number_integer() is true for unsigned values too. The parser stores literals without a
    // minus sign as unsigned, so this branch takes the negative ones.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        // 9223372036854775807 passes; 9223372036854775808 fits the unsigned type but would turn
        // negative in the cast below.
        if (value.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(path, "is out of range for a 64-bit integer");
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_float()) {
        // Integer literals too long for 64 bits reach us as floating point.
        const double number = value.get<double>();
        // 2^63 is exact as a double, so the comparison is too: 1e20 is reported as out of range,
        // while 12.0 and 1.5 go on to the message about a fraction or exponent.
        if (std::trunc(number) == number && std::fabs(number) >= 0x1p63)
            fail(path, "is out of range for a 64-bit integer");
        fail(path, "has a fraction or exponent, expected an integer");
    }
    wrongType(path, value, "an integer");
}

// An empty object gives a Dimension with no fields set, which differs from an absent or null one;
// a field of the wrong type fails the whole report.
std::optional<Dimension> optionalDimension(const json& object, const char* key) {
    const json* value = member(object, key);
    if (value == nullptr)
        return std::nullopt;
    const std::string path = key;
    if (!value->is_object())
        wrongType(path, *value, "an object");
    Dimension dimension;
    dimension.used = optionalDouble(*value, "used", path + ".used");
    dimension.soft = optionalDouble(*value, "soft", path + ".soft");
    dimension.quota = optionalDouble(*value, "quota", path + ".quota");
    dimension.status = optionalString(*value, "status", path + ".status");
    return dimension;
}

// A token goes into a request header, where no control character can travel: such a token could
// never be sent, and holding on to it would fail every later poll.
bool canTravel(std::string_view token) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(token.data());
    const auto length = static_cast<int32_t>(token.size());
    for (int32_t offset = 0; offset < length;) {
        UChar32 c;
        U8_NEXT(bytes, offset, length, c);
        // U8_NEXT moves the offset on and yields a negative value for malformed UTF-8. The control
        // characters met here come from JSON escapes such as \n, since the parser rejects raw ones
        // inside a string.
        if (c < 0 || u_charType(c) == U_CONTROL_CHAR)
            return false;
    }
    return true;
}

std::optional<SessionInfo> optionalSession(const json& object) {
    const json* value = member(object, "session");
    if (value == nullptr)
        return std::nullopt;
    if (!value->is_object())
        wrongType("session", *value, "an object");
    SessionInfo session;
    const auto token = value->find("token");
    if (token == value->end())
        fail("session", "lacks \"token\"");
    if (!token->is_string())
        wrongType("session.token", *token, "a string");
    session.token = token->get<std::string>();
    session.expiresAt = requiredInteger(*value, "expires_at", "session");
    session.ttlSeconds = requiredInteger(*value, "ttl_seconds", "session");
    // Comes after both integers are read, so a malformed expires_at still fails the report. An
    // unusable token costs only the session; the rest of the quota is kept.
    if (!canTravel(session.token))
        return std::nullopt;
    return session;
}

Quota readQuota(const json& document) {
    if (!document.is_object())
        throw Mismatch{"the answer is " + typeName(document) + ", expected an object"};
    Quota quota;
    quota.user = optionalString(document, "user", "user");
    quota.pool = optionalString(document, "pool", "pool");
    quota.space = optionalDimension(document, "space");
    quota.objects = optionalDimension(document, "objects");
    quota.status = optionalString(document, "status", "status");
    quota.session = optionalSession(document);
    return quota;
}

DecodeError notJSON(std::size_t byte) {
    return {"the answer is not valid JSON (at byte " + std::to_string(byte) + ")"};
}

// Indexed by the numeric value of Status, so the order must match the enum: index 3 is
// "approach_hard" and Status::approachHard. A new status needs its string at the same position.
constexpr std::array<std::string_view, 5> rawValues = {"ok", "approach_soft", "soft",
                                                       "approach_hard", "hard"};

} // namespace

std::variant<Quota, DecodeError> decodeQuota(std::string_view body) {
    bool tooDeep = false;
    // A container past the limit is dropped as it opens, with all it holds, so the tree never
    // grows deep; refusing only opening events keeps to the parser's plain discarding path.
    const json::parser_callback_t limitNesting = [&tooDeep](int depth, json::parse_event_t event,
                                                            json&) {
        if ((event == json::parse_event_t::object_start ||
             event == json::parse_event_t::array_start) &&
            depth >= maxNesting) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    // The parser takes a NUL byte for the end of the input and would ignore what follows; in
    // JSON text a raw NUL is never valid.
    if (const auto nul = body.find('\0'); nul != std::string_view::npos)
        return notJSON(nul + 1);
    // Nesting never goes deeper than the number of brackets that open: with fewer than the
    // limit (a report has four), the parser needs no callback, which costs it a call per token.
    const auto opening =
        std::count_if(body.begin(), body.end(), [](char c) { return c == '{' || c == '['; });
    try {
        const json document = opening < maxNesting
                                  ? json::parse(body.begin(), body.end())
                                  : json::parse(body.begin(), body.end(), limitNesting);
        if (tooDeep)
            return DecodeError{"the answer nests deeper than " + std::to_string(maxNesting) +
                               " levels"};
        return readQuota(document);
    } catch (const json::parse_error& error) {
        return notJSON(error.byte);
    } catch (const Mismatch& mismatch) {
        return DecodeError{mismatch.description};
    } catch (const json::out_of_range&) {
        // The parser refuses a number literal beyond the range of a double.
        return DecodeError{"the answer holds a number too large to represent"};
    }
}

std::optional<Status> statusFromRawValue(std::string_view raw) {
    for (std::size_t index = 0; index < rawValues.size(); ++index) {
        if (rawValues[index] == raw)
            return static_cast<Status>(index);
    }
    return std::nullopt;
}

std::string_view rawValue(Status status) {
    return rawValues[static_cast<std::size_t>(status)];
}

Status readStatus(const std::optional<Dimension>& dimension) {
    if (!dimension || !dimension->status)
        return Status::ok;
    // A status string missing from the table falls back to ok, so a word newly used by the service
    // does not fail the report.
    return statusFromRawValue(*dimension->status).value_or(Status::ok);
}

std::string label(Status status) {
    // The raw string doubles as the end of the lookup key, for example "status.approach_soft", so
    // renaming an entry in rawValues also changes the key.
    return L("status." + std::string(rawValue(status)));
}

SRGBColor color(Status status) {
    switch (status) {
    case Status::ok:
        return {0.18, 0.76, 0.49, 1.0};
    case Status::approachSoft:
        return {0.9, 0.65, 0.04, 1.0};
    case Status::soft:
        return {1.0, 0.47, 0.0, 1.0};
    case Status::approachHard:
        return {0.88, 0.11, 0.14, 1.0};
    case Status::hard:
        return {0.75, 0.11, 0.16, 1.0};
    }
    // Reached only by a value outside the enumerators, which gets the colour of ok.
    return {0.18, 0.76, 0.49, 1.0};
}

// Picks the limit to measure against. With soft 80 and hard 100, a use of 60 gives 75 percent of
// soft, and a use of 90 gives 90 percent of hard. The figure can therefore drop as use grows: just
// under 100 at 79.9, then 80 at 80.
std::optional<Usage> usagePercent(const std::optional<Dimension>& dimension) {
    if (!dimension || !dimension->used)
        return std::nullopt;
    const double used = *dimension->used;
    // A limit of zero or less counts as not set, which also keeps the divisions below from
    // dividing by zero.
    const bool softCounts = dimension->soft && *dimension->soft > 0;
    const bool hardCounts = dimension->quota && *dimension->quota > 0;
    // Strictly less: use equal to the soft limit is already measured against the hard one.
    if (softCounts && used < *dimension->soft)
        return Usage{used * 100 / *dimension->soft, false};
    if (hardCounts)
        return Usage{used * 100 / *dimension->quota, true};
    // Only a soft limit exists and it has been reached, so the result is 100 or more: 90 of 80
    // gives 112.5.
    if (softCounts)
        return Usage{used * 100 / *dimension->soft, false};
    return std::nullopt;
}

Status worstStatus(const Quota& quota) {
    return std::max(readStatus(quota.space), readStatus(quota.objects));
}

std::optional<double> topPercent(const Quota& quota) {
    std::optional<double> top;
    for (const auto& usage : {usagePercent(quota.space), usagePercent(quota.objects)})
        if (usage && (!top || usage->percent > *top))
            top = usage->percent;
    return top;
}

} // namespace larchwell
