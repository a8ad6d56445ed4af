/*
 * Checks the text shown for a QuotaError and the way the outcome of a transfer becomes either a
 * Quota or a QuotaError. Both run from tables, and expected texts are built through L, so the
 * checks follow the string catalogue. The parse table also fixes precedence: a transport error is
 * judged before the status, and the status before the body. The last two tests look closer at
 * decoded bodies, once an empty object and once a field of the wrong type.
 */
#include "QuotaError.h"

#include "Localization.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <variant>

namespace larchwell {
namespace {

using Kind = QuotaError::Kind;

// A non-empty payload is expected between U+2068 and U+2069, the Unicode marks that isolate a run
// of text so that its direction cannot disturb the sentence around it. An empty payload gets no
// marks.
TEST(QuotaErrorDescription, LooksUpTheKeyOfEachCase) {
    struct Row {
        QuotaError error;
        std::string expected;
    };
    const Row rows[] = {
        {QuotaError::http(503), L("error.http", 503)},
        {QuotaError::http(-1), L("error.http", -1)},
        {QuotaError::network("Connection refused"),
         L("error.network", "\u2068Connection refused\u2069")},
        {QuotaError::network(""), L("error.network", "")},
        // A payload is an argument, never a format of its own.
        {QuotaError::decode("\"space.used\" is %@ %d"),
         L("error.decode", "\u2068\"space.used\" is %@ %d\u2069")},
        {QuotaError::decode(""), L("error.decode", "")},
        {QuotaError::of(Kind::badURL), L("error.bad_url")},
        {QuotaError::of(Kind::insecureURL), L("error.insecure_url")},
        {QuotaError::of(Kind::notConfigured), L("error.not_configured")},
        {QuotaError::of(Kind::keychainDenied), L("error.keychain_denied")},
        {QuotaError::of(Kind::fileServerOutOfDomain), L("error.file_server_domain")},
        {QuotaError::of(Kind::unauthorized), L("error.unauthorized")},
        {QuotaError::of(Kind::redirect), L("error.redirect")},
        {QuotaError::of(Kind::emptyResponse), L("error.empty_body")},
        {QuotaError::of(Kind::keychainLocked), L("error.keychain_locked")},
        {QuotaError::of(Kind::keychainNoAnswer), L("error.keychain_no_answer")},
        {QuotaError::of(Kind::cancelled), ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.error.description(), row.expected) << static_cast<int>(row.error.kind);
}

// One row: the inputs of parse and the outcome they must give. An absent status is not the same as
// zero: without one the result is emptyResponse, while 0 gives http(0).
struct ParseCase {
    const char* name;
    std::optional<std::string> body;
    std::optional<long> status;
    std::optional<TransportError> error;
    // A failure, or a report with this user.
    std::variant<QuotaError, std::optional<std::string>> expected;
};

TEST(ParseAnswer, FirstMatchingRuleWins) {
    const std::string report = R"({"user":"alice"})";
    const TransportError cancelled{true, "cancelled"};
    // The third member is left at its default; the row that sets it to true expects insecureURL in
    // place of the network error.
    const TransportError refused{false, "Connection refused"};
    // Rows with several inputs set prove the order of the rules: the report with 200 gives a
    // Quota, but adding `refused` turns it into a network error. Neighbouring numbers fix the
    // ranges: 300 and 399 are redirects, 199 and 400 plain http errors, and 201 and 204 show that
    // being in the 2xx range is not enough.
    const ParseCase cases[] = {
        {"cancelled transport", std::nullopt, std::nullopt, cancelled,
         QuotaError::of(Kind::cancelled)},
        {"cancellation beats a good answer", report, 200, cancelled,
         QuotaError::of(Kind::cancelled)},
        {"transport error", std::nullopt, std::nullopt, refused,
         QuotaError::network("Connection refused")},
        {"transport error beats a good answer", report, 200, refused,
         QuotaError::network("Connection refused")},
        {"transport error beats a 401", std::nullopt, 401, refused,
         QuotaError::network("Connection refused")},
        {"empty transport text", std::nullopt, std::nullopt, TransportError{false, ""},
         QuotaError::network("")},
        {"plain HTTP to a peer that is not loopback", std::nullopt, std::nullopt,
         TransportError{false, "Couldn't connect to server", true},
         QuotaError::of(Kind::insecureURL)},
        {"no response", std::nullopt, std::nullopt, std::nullopt,
         QuotaError::of(Kind::emptyResponse)},
        {"no response with a body", report, std::nullopt, std::nullopt,
         QuotaError::of(Kind::emptyResponse)},
        {"200 without body", std::nullopt, 200, std::nullopt, QuotaError::of(Kind::emptyResponse)},
        {"200 with empty body", "", 200, std::nullopt, QuotaError::of(Kind::emptyResponse)},
        {"200 with a report", report, 200, std::nullopt, std::optional<std::string>("alice")},
        {"200 with an empty object", "{}", 200, std::nullopt, std::optional<std::string>()},
        {"204 with empty body", "", 204, std::nullopt, QuotaError::http(204)},
        {"201 with a report", report, 201, std::nullopt, QuotaError::http(201)},
        {"401", std::nullopt, 401, std::nullopt, QuotaError::of(Kind::unauthorized)},
        {"401 with a report", report, 401, std::nullopt, QuotaError::of(Kind::unauthorized)},
        {"300", std::nullopt, 300, std::nullopt, QuotaError::of(Kind::redirect)},
        {"302", "", 302, std::nullopt, QuotaError::of(Kind::redirect)},
        {"399", std::nullopt, 399, std::nullopt, QuotaError::of(Kind::redirect)},
        {"400", std::nullopt, 400, std::nullopt, QuotaError::http(400)},
        {"199", std::nullopt, 199, std::nullopt, QuotaError::http(199)},
        {"100", std::nullopt, 100, std::nullopt, QuotaError::http(100)},
        {"403", report, 403, std::nullopt, QuotaError::http(403)},
        {"503", "oops", 503, std::nullopt, QuotaError::http(503)},
        {"zero", std::nullopt, 0, std::nullopt, QuotaError::http(0)},
    };
    for (const auto& c : cases) {
        const FetchResult result = parse(TransportAnswer{c.body, c.status, c.error});
        if (const auto* failure = std::get_if<QuotaError>(&c.expected)) {
            const auto* error = std::get_if<QuotaError>(&result);
            // Ends the whole test, not just this row, because the next check dereferences the
            // pointer.
            ASSERT_NE(error, nullptr) << c.name << ": unexpected report";
            EXPECT_EQ(*error, *failure) << c.name << ": got kind " << static_cast<int>(error->kind)
                                        << " code " << error->statusCode;
        } else {
            const auto* quota = std::get_if<Quota>(&result);
            // The streamed text is evaluated only when the assertion fails, so std::get does not
            // throw on rows that did yield a Quota.
            ASSERT_NE(quota, nullptr)
                << c.name << ": " << std::get<QuotaError>(result).description();
            // Compares optionals: the row for {} demands an absent user, not an empty string.
            EXPECT_EQ(quota->user, std::get<std::optional<std::string>>(c.expected)) << c.name;
        }
    }
}

TEST(ParseAnswer, EmptyObjectIsAnEmptyReport) {
    const FetchResult result = parse(std::string("{}"), 200, std::nullopt);
    const auto* quota = std::get_if<Quota>(&result);
    ASSERT_NE(quota, nullptr);
    EXPECT_FALSE(quota->user || quota->pool || quota->space || quota->objects || quota->status ||
                 quota->session);
}

TEST(ParseAnswer, BadReportCarriesTheDecodersDescription) {
    const std::string body = R"({"space":{"used":"1024"}})";
    const FetchResult result = parse(body, 200, std::nullopt);
    const auto* error = std::get_if<QuotaError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, Kind::decode);
    // Compares with what decodeQuota says about the same body, so the decoder's wording may change
    // freely; only the path of the bad field is spelled out below.
    EXPECT_EQ(error->detail, std::get<DecodeError>(decodeQuota(body)).description);
    EXPECT_NE(error->detail.find("space.used"), std::string::npos) << error->detail;
    EXPECT_EQ(error->description(), L("error.decode", "\u2068" + error->detail + "\u2069"));
}

} // namespace
} // namespace larchwell
