/*
 * Builds quota summaries by hand and checks how statusLine writes them as text, JSON, a waybar
 * object and an i3bar block. The helpers at the top supply one summary for each situation, and the
 * JSON-based formats are parsed back before comparison, so key order and spacing do not matter.
 * The last two tests go one step earlier and check the summaries themselves, as reportSummary,
 * failureSummary and startedSummary make them. An absent summary, an unmounted one and one without
 * a report are three different states throughout.
 */
#include "StatusExport.h"

#include "Localization.h"
#include "PanelContent.h"
#include "SampleReports.h"
#include "StatusTitle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace larchwell {
namespace {

using nlohmann::json;
using testing::dimension;

// Fixed so that the expected percentages do not depend on the locale of the machine running the
// tests.
const Locale en{"en_US"};

// The description says 42% and 7% whatever percent is passed in. A row with percent 85 therefore
// expects "85" in the title but still "space 42%" in the text line, which shows that the two come
// from different fields.
QuotaSummary reported(std::string status, double percent, std::string user = "alice") {
    QuotaSummary summary;
    summary.status = std::move(status);
    // Copied, not moved, because the description below still needs the name.
    summary.user = user;
    summary.percent = percent;
    summary.spaceUsed = 42'000'000'000;
    summary.spaceSoft = 100'000'000'000;
    summary.spaceHard = 120'000'000'000;
    summary.filesUsed = 7'000;
    summary.filesSoft = 100'000;
    summary.filesHard = 120'000;
    summary.description = user + ": space 42%, files 7% \u2013 OK";
    summary.mounted = true;
    summary.reportTime = 1'700'000'000;
    return summary;
}

// A default-constructed summary has mounted == false; the last test in the file pins that default,
// on which this helper rests.
QuotaSummary unmounted() {
    return {};
}

// Goes through failureSummary so that status, error text and description are the ones a real
// failure carries.
QuotaSummary failed() {
    QuotaError error;
    error.kind = QuotaError::Kind::unauthorized;
    return failureSummary(error);
}

// Composes the expected title from the same glyph and percent functions, so the table checks how a
// title is put together, not which glyph a status has.
std::string titleOf(Status status, double percent) {
    return std::string(glyph(status)) + " " + formatPercent(percent, en);
}

// The raw line is searched for a line break before parsing, because a break between JSON tokens
// would parse without complaint yet split the output in two for a reader that works line by line.
// Malformed JSON makes json::parse throw, which fails the calling test.
json parsed(const std::optional<QuotaSummary>& summary, StatusFormat format) {
    const std::string line = statusLine(summary, format, en);
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    return json::parse(line);
}

// Names match exactly: "JSON" in capitals and the empty string give no format rather than a
// default.
TEST(StatusExport, FormatsAreNamedAsOnTheCommandLine) {
    const std::pair<std::string_view, std::optional<StatusFormat>> table[] = {
        {"text", StatusFormat::text},     {"json", StatusFormat::json},
        {"waybar", StatusFormat::waybar}, {"i3bar", StatusFormat::i3bar},
        {"JSON", std::nullopt},           {"", std::nullopt},
        {"i3blocks", std::nullopt},
    };
    for (const auto& [name, format] : table)
        EXPECT_EQ(statusFormatNamed(name), format) << name;
}

// Every state a bar can show: its class, the short title, the colour of an i3bar block and
// the plain text line.
TEST(StatusExport, EachStateHasItsClassTitleColourAndLine) {
    const struct {
        const char* name;
        std::optional<QuotaSummary> summary;
        std::string styleClass;
        std::string title;
        // nullopt means the block must have no "color" key at all, not a null one.
        std::optional<std::string> color;
        std::string text;
    } table[] = {
        {"ok", reported("ok", 42), "ok", titleOf(Status::ok, 42), "#2EC27D",
         "alice: space 42%, files 7% \u2013 OK"},
        {"approaching soft", reported("approach_soft", 85), "approaching-soft",
         titleOf(Status::approachSoft, 85), "#E6A60A", "alice: space 42%, files 7% \u2013 OK"},
        {"soft", reported("soft", 50), "soft", titleOf(Status::soft, 50), "#FF7800",
         "alice: space 42%, files 7% \u2013 OK"},
        {"approaching hard", reported("approach_hard", 95), "approaching-hard",
         titleOf(Status::approachHard, 95), "#E01C24", "alice: space 42%, files 7% \u2013 OK"},
        {"hard", reported("hard", 100), "hard", titleOf(Status::hard, 100), "#BF1C29",
         "alice: space 42%, files 7% \u2013 OK"},
        {"no percentage", reported("ok", absentFigure), "ok", std::string(glyph(Status::ok)),
         "#2EC27D", "alice: space 42%, files 7% \u2013 OK"},
        {"error", failed(), "error", std::string(errorGlyph), "#8E8E93",
         "Larchwell \u2014 " + L("error.unauthorized")},
        {"no report yet", startedSummary(), "pending", std::string(startGlyph), std::nullopt,
         "Larchwell"},
        {"nothing mounted", unmounted(), "unmounted", "", std::nullopt,
         L("app.status.not_mounted")},
        {"not running", std::nullopt, "not-running", "", std::nullopt, L("app.status.not_running")},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(statusClass(row.summary), row.styleClass);
        EXPECT_EQ(statusLine(row.summary, StatusFormat::text, en), row.text);

        const json waybar = parsed(row.summary, StatusFormat::waybar);
        EXPECT_EQ(waybar["class"], row.styleClass);
        // waybar can pick an icon by "alt" and a style by "class"; both carry the same word.
        EXPECT_EQ(waybar["alt"], row.styleClass);
        EXPECT_EQ(waybar["text"], row.title);
        EXPECT_EQ(waybar["tooltip"], row.text);

        const json block = parsed(row.summary, StatusFormat::i3bar);
        EXPECT_EQ(block["short_text"], row.title);
        // i3bar skips a block whose full_text is empty. So the states without a title (unmounted,
        // not running) must send an empty full_text, although their text line is not empty.
        EXPECT_EQ(block["full_text"], row.title.empty() ? "" : row.text);
        // contains() has to come first: the block is const, and operator[] on a const json must
        // not be given a missing key.
        EXPECT_EQ(block.contains("color") ? std::optional(block["color"].get<std::string>())
                                          : std::nullopt,
                  row.color);
    }
}

TEST(StatusExport, JsonHoldsTheFiguresAsNumbersAndNullWhereAbsent) {
    QuotaSummary noFiles = reported("approach_soft", 42);
    // absentFigure must come out as null, so that a reader can tell "not reported" from a real 0.
    noFiles.filesUsed = noFiles.filesSoft = noFiles.filesHard = absentFigure;
    // Comparing the whole object also catches an added or missing key. The description still
    // mentions files 7% because it is passed through as stored, not rebuilt from the figures.
    EXPECT_EQ(parsed(noFiles, StatusFormat::json), json::parse(R"({
        "running": true, "mounted": true, "status": "approach_soft", "user": "alice",
        "percent": 42.0,
        "space": {"used": 42000000000, "soft": 100000000000, "hard": 120000000000},
        "files": {"used": null, "soft": null, "hard": null},
        "error": null, "report_time": 1700000000,
        "description": "alice: space 42%, files 7% – OK"})"));

    const json failure = parsed(failed(), StatusFormat::json);
    EXPECT_EQ(failure["status"], "error");
    EXPECT_EQ(failure["error"], L("error.unauthorized"));
    EXPECT_EQ(failure["space"]["used"], nullptr);
    // The summary holds a report time of 0 here, which is exported as null rather than as a date
    // in 1970.
    EXPECT_EQ(failure["report_time"], nullptr);

    const json pending = parsed(startedSummary(), StatusFormat::json);
    // An empty status string, as before the first report, becomes null too.
    EXPECT_EQ(pending["status"], nullptr);
    EXPECT_EQ(pending["percent"], nullptr);
    EXPECT_EQ(pending["mounted"], true);

    // "running" separates the two cases without a mount: false when there is no summary at all,
    // true when there is one that says nothing is mounted.
    const json none = parsed(std::nullopt, StatusFormat::json);
    EXPECT_EQ(none["running"], false);
    EXPECT_EQ(none["mounted"], false);
    EXPECT_EQ(none["description"], L("app.status.not_running"));
    const json notMounted = parsed(unmounted(), StatusFormat::json);
    EXPECT_EQ(notMounted["running"], true);
    EXPECT_EQ(notMounted["mounted"], false);
}

TEST(StatusExport, WaybarGetsAnIntegerPercentageOnlyWhenThereIsOne) {
    // 41.6 is rounded to 42; truncation would give 41.
    EXPECT_EQ(parsed(reported("ok", 41.6), StatusFormat::waybar)["percentage"], 42);
    // Without a figure the key is left out, unlike the JSON format, which writes null.
    EXPECT_FALSE(parsed(reported("ok", absentFigure), StatusFormat::waybar).contains("percentage"));
    EXPECT_FALSE(parsed(startedSummary(), StatusFormat::waybar).contains("percentage"));
}

// waybar reads markup; i3bar, JSON and text get the name as it is. Non-ASCII stays readable.
TEST(StatusExport, OutsideTextIsNeverMarkupAndStaysOneLine) {
    // The name already contains an entity. Its ampersand must be escaped again, giving &amp;amp;,
    // so that the tooltip shows the characters the name really has.
    QuotaSummary odd = reported("ok", 42, "J\u00FCrgen <b>&amp; \u5F20\u4F1F");
    EXPECT_EQ(parsed(odd, StatusFormat::waybar)["tooltip"],
              "J\u00FCrgen &lt;b&gt;&amp;amp; \u5F20\u4F1F: space 42%, files 7% \u2013 OK");
    EXPECT_EQ(parsed(odd, StatusFormat::i3bar)["full_text"], odd.description);
    const std::string line = statusLine(odd, StatusFormat::json, en);
    EXPECT_NE(line.find("J\u00FCrgen"), std::string::npos) << line; // not \u escapes
    EXPECT_EQ(json::parse(line)["user"], odd.user);

    // Each control character becomes one blank, without merging or trimming: "\r\t" leaves two
    // blanks and the final bell leaves one at the end.
    odd.description = "two\nlines\r\tand a bell\a";
    EXPECT_EQ(statusLine(odd, StatusFormat::text, en), "two lines  and a bell ");
}

TEST(QuotaSummary, AReportGivesItsFiguresWholeAndMinusOneWhereAbsent) {
    Quota quota;
    quota.user = "J\u00FCrgen";
    quota.space = dimension(1536.6, 4096, std::nullopt, "approach_soft");
    // A negative count, no soft limit and a hard limit of 10: one dimension covers clamping to 0,
    // an absent figure and a plain one.
    quota.objects = dimension(std::optional<double>(-3), std::nullopt, 10.0, "soft");
    // The fraction .75 is dropped, not rounded up, so the report time ends in 000.
    const QuotaSummary summary = reportSummary(quota, en, 1'700'000'000.75);

    // Space says approach_soft and files say soft; the summary takes the graver one.
    EXPECT_EQ(summary.status, "soft");
    EXPECT_EQ(summary.user, "J\u00FCrgen");
    // The percentage uses the unrounded 1536.6 (about 37.5%), while spaceUsed is rounded to 1537.
    EXPECT_DOUBLE_EQ(summary.percent, 1536.6 * 100 / 4096);
    EXPECT_EQ(summary.spaceUsed, 1537);
    EXPECT_EQ(summary.spaceSoft, 4096);
    EXPECT_EQ(summary.spaceHard, absentFigure);
    EXPECT_EQ(summary.filesUsed, 0); // a negative count from the service
    EXPECT_EQ(summary.filesSoft, absentFigure);
    EXPECT_EQ(summary.filesHard, 10);
    EXPECT_EQ(summary.description, renderReport(quota, en).statusDescription);
    EXPECT_EQ(summary.error, "");
    EXPECT_TRUE(summary.mounted);
    EXPECT_EQ(summary.reportTime, 1'700'000'000);

    // A report without any dimension still counts as "ok", with every figure absent instead of 0.
    const QuotaSummary bare = reportSummary(Quota{}, en, 5);
    EXPECT_EQ(bare.status, "ok");
    EXPECT_EQ(bare.user, "");
    EXPECT_EQ(bare.percent, absentFigure);
    for (const std::int64_t figure : {bare.spaceUsed, bare.spaceSoft, bare.spaceHard,
                                      bare.filesUsed, bare.filesSoft, bare.filesHard})
        EXPECT_EQ(figure, absentFigure);
}

TEST(QuotaSummary, AFailureAndTheStartShowNoFigures) {
    QuotaError error;
    error.kind = QuotaError::Kind::http;
    error.statusCode = 503;
    const QuotaSummary failure = failureSummary(error);
    EXPECT_EQ(failure.status, errorStatus);
    EXPECT_EQ(failure.error, error.description());
    // failureSummary is given no host, so this equality also requires that the host passed to
    // renderFailure does not show in the status description.
    EXPECT_EQ(failure.description, renderFailure(error, "files.example.org").statusDescription);
    EXPECT_EQ(failure.spaceUsed, absentFigure);
    EXPECT_EQ(failure.reportTime, 0);
    // A failed fetch keeps mounted true; otherwise the export would report "unmounted" instead of
    // the error.
    EXPECT_TRUE(failure.mounted);

    const QuotaSummary started = startedSummary();
    EXPECT_EQ(started.status, "");
    EXPECT_EQ(started.description, initialContent().statusDescription);
    EXPECT_TRUE(started.mounted);
    EXPECT_FALSE(QuotaSummary{}.mounted);
}

} // namespace
} // namespace larchwell
