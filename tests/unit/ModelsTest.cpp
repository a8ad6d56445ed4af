/*
 * Tests the quota report from JSON text to the values shown to the user: decoding, the percentage
 * of a limit in use, and the status words with their labels and colours. decodeQuota returns
 * either a Quota or a DecodeError, and the tables cover both sides, with summary flattening a
 * decoded report into one line for comparison. Decoding carries status strings as they come; their
 * meaning is settled later by readStatus and statusFromRawValue. Most cases are table rows, so a
 * new rule usually needs just one more row.
 */
#include "Models.h"

#include "Localization.h"

#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>

namespace larchwell {
namespace {

// One line per report, so a table row states every field it expects and a mismatch reads plainly.
template <typename T> std::string show(const std::optional<T>& value) {
    // A dash marks an absent value, while an empty string prints as nothing. The two stay distinct
    // in a row: an empty token shows as "{ 9223372036854775807 ...".
    if (!value)
        return "-";
    // A plain stream prints doubles with six significant digits, which is why 18446744073709551615
    // is expected as 1.84467e+19 and 2048.5 appears in full.
    std::ostringstream out;
    out << *value;
    return out.str();
}

// Overload resolution prefers this plain function to the template for a Dimension. A dimension
// that is present but empty prints as "{- - - -}", an absent one as "-".
std::string show(const std::optional<Dimension>& dimension) {
    if (!dimension)
        return "-";
    return "{" + show(dimension->used) + " " + show(dimension->soft) + " " +
           show(dimension->quota) + " " + show(dimension->status) + "}";
}

std::string summary(const Quota& quota) {
    std::string session = "-";
    // The three session fields have no dash form, because a session that lacks one of them is a
    // decoding error and not a partial session.
    if (quota.session)
        session = "{" + quota.session->token + " " + std::to_string(quota.session->expiresAt) +
                  " " + std::to_string(quota.session->ttlSeconds) + "}";
    return "user=" + show(quota.user) + " pool=" + show(quota.pool) +
           " space=" + show(quota.space) + " objects=" + show(quota.objects) +
           " status=" + show(quota.status) + " session=" + session;
}

// What summary gives for a report with nothing in it. It must change along with summary whenever a
// field is added there.
constexpr const char* allAbsent = "user=- pool=- space=- objects=- status=- session=-";

struct GoodCase {
    const char* name;
    std::string body;
    std::string expected;
};

TEST(DecodeQuota, AcceptsWellFormedReports) {
    // The rules behind these rows: null reads the same as a missing key for the optional fields,
    // unknown keys are skipped at every level, the later of two duplicate keys wins, and limits
    // may be negative or fractional. A status is carried as written, so "HARD" is accepted here
    // and not judged.
    const GoodCase cases[] = {
        {"empty object", "{}", allAbsent},
        {"full report",
         R"({"user":"alice","pool":"home","status":"soft",
             "space":{"used":1536,"soft":2048.5,"quota":4096,"status":"approach_soft"},
             "objects":{"used":10,"soft":100,"quota":200,"status":"ok"},
             "session":{"token":"t0k","expires_at":1700000000,"ttl_seconds":3600}})",
         "user=alice pool=home space={1536 2048.5 4096 approach_soft} objects={10 100 200 ok} "
         "status=soft session={t0k 1700000000 3600}"},
        {"nulls read as absent",
         R"({"user":null,"pool":null,"space":null,"objects":null,"status":null,"session":null})",
         allAbsent},
        {"null fields inside a dimension",
         R"({"space":{"used":null,"soft":null,"quota":null,"status":null}})",
         "user=- pool=- space={- - - -} objects=- status=- session=-"},
        {"empty dimension", R"({"space":{}})",
         "user=- pool=- space={- - - -} objects=- status=- session=-"},
        {"unknown keys at every level",
         R"({"extra":[1,{"a":null}],"space":{"used":1,"unit":"B"},
             "session":{"token":"t","expires_at":0,"ttl_seconds":0,"scope":["read"]}})",
         "user=- pool=- space={1 - - -} objects=- status=- session={t 0 0}"},
        {"fractional, exponent, negative and huge unsigned doubles",
         R"({"space":{"used":1.5e3,"soft":-0.25,"quota":18446744073709551615}})",
         "user=- pool=- space={1500 -0.25 1.84467e+19 -} objects=- status=- session=-"},
        {"64-bit integer extremes",
         R"({"session":{"token":"","expires_at":9223372036854775807,
             "ttl_seconds":-9223372036854775808}})",
         "user=- pool=- space=- objects=- status=- "
         "session={ 9223372036854775807 -9223372036854775808}"},
        {"unknown status strings are carried", R"({"status":"weird","space":{"status":"HARD"}})",
         "user=- pool=- space={- - - HARD} objects=- status=weird session=-"},
        {"escapes and surrounding white space", " \n{\"user\":\"al\\u00e9 \\\"x\\\"\"}\t",
         "user=alé \"x\" pool=- space=- objects=- status=- session=-"},
        {"later duplicate key wins", R"({"user":"a","user":"b"})",
         "user=b pool=- space=- objects=- status=- session=-"},
        {"moderate nesting under an unknown key",
         "{\"deep\":" + std::string(200, '[') + std::string(200, ']') + ",\"user\":\"u\"}",
         "user=u pool=- space=- objects=- status=- session=-"},
    };
    for (const auto& c : cases) {
        const auto result = decodeQuota(c.body);
        const auto* quota = std::get_if<Quota>(&result);
        if (quota == nullptr) {
            // Reports the row and moves on, so one bad row does not hide the results of those
            // after it.
            ADD_FAILURE() << c.name << ": " << std::get<DecodeError>(result).description;
            continue;
        }
        EXPECT_EQ(summary(*quota), c.expected) << c.name;
    }
}

// A token with a control character costs the report its session and nothing else: the document
// decodes and the user is still there. Dropping the whole report instead would fail the test at
// the null check.
TEST(DecodeQuota, TokenThatCannotGoInAHeaderIsNoSession) {
    struct Case {
        const char* name;
        const char* tokenJSON; // as written in the document
        bool kept;
    };
    // The check has to work on characters, not on single bytes. U+0085 is the two bytes C2 85 in
    // UTF-8 and must be refused, whereas U+00E9 is C3 A9 and must be kept, so neither "below 20
    // hex" nor "above 7F" is enough as a rule.
    const Case cases[] = {
        {"carriage return", R"("t\rX")", false},
        {"line feed", R"("t\nX-Injected: 1")", false},
        {"CR LF", R"("t\r\n")", false},
        {"NUL", R"("t\u0000k")", false},
        {"tab", R"("t\tk")", false},
        {"escape", R"("t\u001bk")", false},
        {"DEL", R"("t\u007fk")", false},
        {"C1 control", R"("t\u0085k")", false},
        {"ordinary token", R"("eyJ0.a-b_c~d+e/f=")", true},
        {"inner blank and non-ASCII letters", R"("t k \u00e9")", true},
    };
    for (const auto& c : cases) {
        const std::string body = R"({"user":"alice","session":{"token":)" +
                                 std::string(c.tokenJSON) + R"(,"expires_at":0,"ttl_seconds":60}})";
        const auto result = decodeQuota(body);
        const auto* quota = std::get_if<Quota>(&result);
        // Fatal, because the pointer is dereferenced in the lines that follow.
        ASSERT_NE(quota, nullptr) << c.name << ": the report itself still decodes";
        EXPECT_EQ(quota->user, "alice") << c.name;
        EXPECT_EQ(quota->session.has_value(), c.kept) << c.name;
    }
    // The block must still be well formed: a bad token does not excuse a missing field.
    EXPECT_TRUE(std::holds_alternative<DecodeError>(
        decodeQuota(R"({"session":{"token":"t\r","expires_at":0}})")));
}

// The body is a std::string so that rows can hold NUL bytes; their explicit lengths keep the text
// after the NUL from being cut off.
struct BadCase {
    const char* name;
    std::string body;
    const char* mentions; // what the description must name
};

// One wrong field rejects the whole document, even when the rest is fine. The description must
// name the place, with the path from the top for a nested field, such as "space.used".
TEST(DecodeQuota, RejectsWholeDocumentOnAnyFault) {
    // Unlike the other fields, the three in a session are required and may not be null. Its two
    // numbers must be written as integers within 64 signed bits: 1e3 is refused although it is
    // whole, and 9223372036854775808 is one past the maximum. In the row that expects byte 3,
    // positions count from 1, so the two braces are bytes 1 and 2 and the NUL is the third.
    const BadCase cases[] = {
        {"empty body", "", "not valid JSON"},
        {"truncated", R"({"user":"al)", "not valid JSON"},
        {"trailing text", "{} {}", "not valid JSON"},
        {"trailing NUL", std::string("{}\0", 3), "not valid JSON"},
        {"NUL before more text", std::string("{}\0{\"user\":1}", 13), "at byte 3"},
        {"comment", "{/* no */}", "not valid JSON"},
        {"bare key", "{user:1}", "not valid JSON"},
        {"invalid UTF-8", "{\"user\":\"\xff\"}", "not valid JSON"},
        {"overlong UTF-8", "{\"user\":\"\xc0\xaf\"}", "not valid JSON"},
        {"lone surrogate escape", R"({"user":"\ud800"})", "not valid JSON"},
        {"array at the top", "[]", "an array"},
        {"string at the top", R"("report")", "a string"},
        {"null at the top", "null", "null"},
        {"number at the top", "42", "a number"},
        {"number as string", R"({"space":{"used":"1024"}})", "\"space.used\""},
        {"boolean limit", R"({"objects":{"soft":true}})", "\"objects.soft\""},
        {"number for user", R"({"user":5})", "\"user\""},
        {"number for pool", R"({"pool":1})", "\"pool\""},
        {"object for status", R"({"status":{}})", "\"status\""},
        {"number for dimension status", R"({"objects":{"status":1}})", "\"objects.status\""},
        {"string for dimension", R"({"space":"big"})", "\"space\""},
        {"array for dimension", R"({"objects":[]})", "\"objects\""},
        {"number beyond double", R"({"space":{"quota":1e400}})", "too large"},
        {"string for session", R"({"session":"abc"})", "\"session\""},
        {"session without token", R"({"session":{"expires_at":0,"ttl_seconds":1}})", "\"token\""},
        {"session without expiry", R"({"session":{"token":"t","ttl_seconds":1}})",
         "\"expires_at\""},
        {"session without ttl", R"({"session":{"token":"t","expires_at":0}})", "\"ttl_seconds\""},
        {"null token", R"({"session":{"token":null,"expires_at":0,"ttl_seconds":1}})",
         "\"session.token\""},
        {"number token", R"({"session":{"token":7,"expires_at":0,"ttl_seconds":1}})",
         "\"session.token\""},
        {"null ttl", R"({"session":{"token":"t","expires_at":0,"ttl_seconds":null}})",
         "\"session.ttl_seconds\""},
        {"fractional expiry", R"({"session":{"token":"t","expires_at":1.5,"ttl_seconds":1}})",
         "\"session.expires_at\""},
        {"exponent expiry", R"({"session":{"token":"t","expires_at":1e3,"ttl_seconds":1}})",
         "\"session.expires_at\""},
        {"expiry as string", R"({"session":{"token":"t","expires_at":"0","ttl_seconds":1}})",
         "\"session.expires_at\""},
        {"expiry past int64",
         R"({"session":{"token":"t","expires_at":9223372036854775808,"ttl_seconds":1}})",
         "\"session.expires_at\""},
        {"ttl past uint64",
         R"({"session":{"token":"t","expires_at":0,"ttl_seconds":99999999999999999999}})",
         "\"session.ttl_seconds\""},
        {"ttl below int64",
         R"({"session":{"token":"t","expires_at":0,"ttl_seconds":-9223372036854775809}})",
         "\"session.ttl_seconds\""},
        {"100000 nested arrays", std::string(100000, '[') + std::string(100000, ']'), "deeper"},
        {"100000 nested objects under an unknown key",
         [] {
             // Opens one object for "x" and 100000 more inside it, which is why 100001 closing
             // braces are needed. The document is well formed, so depth is the sole reason to
             // reject it; nesting of 200 is accepted in the test above.
             std::string body = "{\"x\":";
             for (int i = 0; i < 100000; ++i)
                 body += "{\"a\":";
             return body + "0" + std::string(100001, '}');
         }(),
         "deeper"},
        {"unclosed nesting", std::string(100000, '['), "not valid JSON"},
    };
    // Malformed text is reported as such even when it is also too deep: the row with unclosed
    // brackets expects "not valid JSON" and not "deeper".
    for (const auto& c : cases) {
        const auto result = decodeQuota(c.body);
        const auto* error = std::get_if<DecodeError>(&result);
        if (error == nullptr) {
            ADD_FAILURE() << c.name << ": decoded as " << summary(std::get<Quota>(result));
            continue;
        }
        EXPECT_NE(error->description.find(c.mentions), std::string::npos)
            << c.name << ": " << error->description;
        // The JSON library's own exception tag must not show through; descriptions are worded by
        // the decoder.
        EXPECT_EQ(error->description.find("json.exception"), std::string::npos) << c.name;
    }
}

// The fault lies in expires_at, next to a valid token, so the description has to name the field
// without copying the surrounding object or its values.
TEST(DecodeQuota, DescriptionNeverQuotesTheToken) {
    const auto result =
        decodeQuota(R"({"session":{"token":"s3cr3t-token","expires_at":"soon","ttl_seconds":1}})");
    ASSERT_TRUE(std::holds_alternative<DecodeError>(result));
    EXPECT_EQ(std::get<DecodeError>(result).description.find("s3cr3t"), std::string::npos);
}

TEST(DecodeQuota, ParseErrorNamesItsPosition) {
    const auto result = decodeQuota(R"({"user": "a",  x})");
    ASSERT_TRUE(std::holds_alternative<DecodeError>(result));
    // Positions are counted in bytes from 1. The opening brace is byte 1, the comma is byte 13,
    // two blanks follow, and the stray x is byte 16.
    EXPECT_NE(std::get<DecodeError>(result).description.find("at byte 16"), std::string::npos)
        << std::get<DecodeError>(result).description;
}

// Here quota is the hard limit, and ofHard in the result tells which of the two limits the
// percentage refers to. An empty expected value means that no percentage can be given.
struct UsageCase {
    std::optional<double> used, soft, quota;
    std::optional<Usage> expected;
};

// The soft limit is the denominator while usage is below it. Once usage reaches it, or when there
// is no positive soft limit, the hard limit takes over if it is positive; otherwise the soft one
// stays.
TEST(UsagePercent, ChoosesTheLimitAndComputesExactly) {
    // With limits of 100 and 200, a usage of 50 gives 50 percent of the soft limit, and 100 gives
    // 50 percent again, now of the hard one. The figure therefore drops at the switch, and 250
    // gives 125, as nothing is capped at 100. A limit of zero or less counts as absent, which also
    // rules out dividing by zero.
    const UsageCase cases[] = {
        {50, 100, 200, Usage{50.0, false}},
        {100, 100, 200, Usage{50.0, true}}, // reaching the soft limit switches the denominator
        {150, 100, std::nullopt, Usage{150.0, false}},
        {50, std::nullopt, 200, Usage{25.0, true}},
        {50, 0, 200, Usage{25.0, true}},
        {50, -10, 200, Usage{25.0, true}},
        {250, 100, 200, Usage{125.0, true}},
        {99, 100, -5, Usage{99.0, false}},
        {100, 100, 0, Usage{100.0, false}},
        {0, 100, 200, Usage{0.0, false}},
        // Multiplying first: 1 / 3 * 100 would give 33.33333333333333.
        {1, 3, std::nullopt, Usage{100.0 / 3, false}},
        {7, std::nullopt, std::nullopt, std::nullopt},
        {7, 0, 0, std::nullopt},
        {7, -1, -1, std::nullopt},
        {std::nullopt, 100, 200, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto usage = usagePercent(Dimension{c.used, c.soft, c.quota, std::nullopt});
        const std::string row = show(c.used) + "/" + show(c.soft) + "/" + show(c.quota);
        // Fatal because both optionals are read below once the result has a value.
        ASSERT_EQ(usage.has_value(), c.expected.has_value()) << row;
        if (usage) {
            // Compares the doubles exactly, without a tolerance, so a change in the order of
            // multiplication and division shows up as a failure.
            EXPECT_EQ(usage->percent, c.expected->percent) << row;
            EXPECT_EQ(usage->ofHard, c.expected->ofHard) << row;
        }
    }
    EXPECT_FALSE(usagePercent(std::nullopt));
}

// Ties together the forms of a status: the word in the report, the enumerator, the label and the
// colour. The conversion from word to status and back must give the same pair.
TEST(StatusVocabulary, RawValuesLabelsAndColours) {
    struct Row {
        Status status;
        const char* raw;
        SRGBColor color;
    };
    const Row rows[] = {
        {Status::ok, "ok", {0.18, 0.76, 0.49, 1.0}},
        {Status::approachSoft, "approach_soft", {0.9, 0.65, 0.04, 1.0}},
        {Status::soft, "soft", {1.0, 0.47, 0.0, 1.0}},
        {Status::approachHard, "approach_hard", {0.88, 0.11, 0.14, 1.0}},
        {Status::hard, "hard", {0.75, 0.11, 0.16, 1.0}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(rawValue(row.status), row.raw);
        EXPECT_EQ(statusFromRawValue(row.raw), row.status) << row.raw;
        // The raw value is also the tail of the key for the label, as in "status.approach_soft".
        // Changing a raw value therefore means renaming the key in the string tables too.
        EXPECT_EQ(label(row.status), L(std::string("status.") + row.raw)) << row.raw;
        EXPECT_EQ(color(row.status), row.color) << row.raw;
    }
    // Statuses compare by severity, and coming near the hard limit ranks above having passed the
    // soft one. New values must be placed so that this order holds.
    EXPECT_LT(Status::ok, Status::approachSoft);
    EXPECT_LT(Status::approachSoft, Status::soft);
    EXPECT_LT(Status::soft, Status::approachHard);
    EXPECT_LT(Status::approachHard, Status::hard);
}

// Matching is exact: case, hyphens and surrounding blanks are not forgiven, and an empty word has
// no status. Such words give no value here; the fallback to ok belongs to readStatus.
TEST(StatusVocabulary, OnlyExactRawValuesMatch) {
    for (const char* raw : {"OK", "Hard", "approach-soft", "approachSoft", " ok", "ok ", "", "nah"})
        EXPECT_EQ(statusFromRawValue(raw), std::nullopt) << '"' << raw << '"';
}

// An absent dimension, an absent status and an unknown word all read as ok. A report with "HARD"
// thus decodes without error and is then shown as ok.
TEST(StatusVocabulary, ReadingADimensionDefaultsToOk) {
    auto withStatus = [](std::optional<std::string> status) {
        // The figures are the same for every call while the results differ, so the status comes
        // from the reported word and is not worked out from usage and limits.
        return std::optional<Dimension>(Dimension{1, 2, 3, std::move(status)});
    };
    EXPECT_EQ(readStatus(std::nullopt), Status::ok);
    EXPECT_EQ(readStatus(withStatus(std::nullopt)), Status::ok);
    EXPECT_EQ(readStatus(withStatus("HARD")), Status::ok);
    EXPECT_EQ(readStatus(withStatus("hard")), Status::hard);
    EXPECT_EQ(readStatus(withStatus("approach_hard")), Status::approachHard);
}

} // namespace
} // namespace larchwell
