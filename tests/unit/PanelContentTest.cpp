/*
 * Turns quota reports, failures and the start state into panel content and compares the resulting
 * texts, colours and visibility flags. A Quota goes through renderReport and a QuotaError through
 * renderFailure, while initialContent supplies the state before either. Expected texts mostly come
 * from the same L, label and format functions the test calls itself, so the tests pin which text
 * is chosen and with which arguments, not its wording. The tests share nothing but constants and
 * can run in any order.
 */
#include "PanelContent.h"

#include "Localization.h"
#include "SampleReports.h"
#include "StatusTitle.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

using Kind = PanelColor::Kind;

// Given both to renderReport and to the expected-value formatters, so the two sides of a
// comparison format numbers alike.
const Locale en{"en_US"};
// The neutral text colour: limits and dashes use it, while a used figure takes a status colour
// once it has a percentage.
const PanelColor labelColor = PanelColor::semantic(Kind::label);

using testing::dimension;

// Builds the title as glyph, one space, percentage. Without a percentage the title is the bare
// glyph, with no trailing space, so those tests compare with glyph() directly.
std::string withPercent(Status status, double percent) {
    return std::string(glyph(status)) + " " + formatPercent(percent, en);
}

// Looks at visibility alone; the texts of hidden lines are left unchecked.
void expectHiddenLines(const PanelContent& content) {
    EXPECT_FALSE(content.errorLine.visible);
    EXPECT_FALSE(content.hintLine.visible);
}

TEST(PanelReport, WithoutDimensionsShowsOkAndNoFigures) {
    // Neither space nor objects is set, which stands for a report that carries no dimensions.
    Quota quota;
    quota.user = "alice";
    const PanelContent content = renderReport(quota, en);

    EXPECT_EQ(content.statusTitle, glyph(Status::ok));
    // The tooltip arguments are user, space percentage, files percentage and status label. U+2068
    // and U+2069 are Unicode isolates: they keep the direction of the name from reordering the
    // text around it.
    EXPECT_EQ(content.statusDescription,
              L("tray.tooltip", "\u2068alice\u2069", noValue, noValue, label(Status::ok)));
    EXPECT_EQ(content.heading, L("title.home.user", "\u2068alice\u2069"));
    for (const GaugeContent* gauge : {&content.spaceGauge, &content.filesGauge}) {
        // No percentage is nullopt, which differs from a gauge at 0 %.
        EXPECT_EQ(gauge->percent, std::nullopt);
        EXPECT_EQ(gauge->caption, "");
        // A report without dimensions still counts as ok, so the ring has the ok colour and not
        // the grey of a failure.
        EXPECT_EQ(gauge->ringColor, PanelColor::of(Status::ok));
    }
    for (const PanelCell* cell :
         {&content.spU, &content.spS, &content.spH, &content.flU, &content.flS, &content.flH}) {
        EXPECT_EQ(cell->text, noValue);
        EXPECT_EQ(cell->color, labelColor);
    }
    EXPECT_FALSE(content.actionRowVisible);
    EXPECT_EQ(content.actionText, "");
    expectHiddenLines(content);
}

TEST(PanelReport, SpaceUsedWithoutLimitsKeepsLabelColourDespiteSevereStatus) {
    Quota quota;
    // The arguments are used, soft limit, hard limit and status. With both limits absent there is
    // nothing to divide 1536 by, so no percentage can result.
    quota.space = dimension(1536, std::nullopt, std::nullopt, "hard");
    const PanelContent content = renderReport(quota, en);

    EXPECT_EQ(content.spaceGauge.percent, std::nullopt);
    EXPECT_EQ(content.spaceGauge.caption, "");
    // The used amount is still shown, but its colour stays neutral because it follows the
    // percentage as well as the status.
    EXPECT_EQ(content.spU, (PanelCell{formatBytes(1536, en), labelColor}));
    EXPECT_EQ(content.spS.text, noValue);
    EXPECT_EQ(content.spH.text, noValue);
    // The status still counts, without a percentage to show.
    EXPECT_EQ(content.statusTitle, glyph(Status::hard));
    EXPECT_EQ(content.spaceGauge.ringColor, PanelColor::of(Status::hard));
    // The action row depends on the status and needs no limits.
    EXPECT_TRUE(content.actionRowVisible);
    EXPECT_EQ(content.actionText, L("action.free_space"));
}

TEST(PanelReport, TitleJoinsWorstStatusWithTopPercentageOfEitherDimension) {
    Quota quota;
    quota.user = "bob";
    // Space has the worse status at 92 of 100, files the higher percentage at 97 of 100. This
    // shows that the title picks its two parts independently: the glyph from space, the 97 from
    // files.
    quota.space = dimension(92, 100, 200, "approach_soft");
    quota.objects = dimension(97, 100, 200, "ok");
    const PanelContent content = renderReport(quota, en);

    EXPECT_EQ(content.statusTitle, withPercent(Status::approachSoft, 97));
    EXPECT_EQ(content.statusDescription, L("tray.tooltip", "\u2068bob\u2069", formatPercent(92, en),
                                           formatPercent(97, en), label(Status::approachSoft)));
    // Approaching the soft limit is not yet enough for an action; the row starts at soft.
    EXPECT_FALSE(content.actionRowVisible);
    EXPECT_EQ(content.spaceGauge,
              (GaugeContent{92.0, L("usage.of_nagging"), PanelColor::of(Status::approachSoft)}));
    // A gauge takes the colour of its own dimension, so the files ring stays ok although the
    // overall status is approachSoft.
    EXPECT_EQ(content.filesGauge,
              (GaugeContent{97.0, L("usage.of_nagging"), PanelColor::of(Status::ok)}));
    // In a row, the used cell takes the status colour and the two limits beside it stay neutral.
    EXPECT_EQ(content.spU, (PanelCell{formatBytes(92, en), PanelColor::of(Status::approachSoft)}));
    EXPECT_EQ(content.spS, (PanelCell{formatBytes(100, en), labelColor}));
    EXPECT_EQ(content.spH, (PanelCell{formatBytes(200, en), labelColor}));
    EXPECT_EQ(content.flU, (PanelCell{formatCount(97, en), PanelColor::of(Status::ok)}));
    EXPECT_EQ(content.flS, (PanelCell{formatCount(100, en), labelColor}));
    EXPECT_EQ(content.flH, (PanelCell{formatCount(200, en), labelColor}));
    expectHiddenLines(content);
}

TEST(PanelReport, GaugeCaptionNamesTheLimitMeasuredAgainst) {
    Quota quota;
    quota.space = dimension(150, 100, 200, "soft"); // past the soft limit: 75 % of the hard one
    quota.objects = dimension(40, 100, 200);        // no status: ok
    const PanelContent content = renderReport(quota, en);

    // Below the soft limit the gauge measures against the soft limit, past it against the hard
    // one: 150 / 200 gives 75, while files at 40 / 100 give 40.
    EXPECT_EQ(content.spaceGauge,
              (GaugeContent{75.0, L("usage.of_hard"), PanelColor::of(Status::soft)}));
    EXPECT_EQ(content.filesGauge.caption, L("usage.of_nagging"));
    EXPECT_EQ(content.statusTitle, withPercent(Status::soft, 75));

    quota.space.reset(); // only files left to give the percentage
    // Dropping space takes away both its soft status and its 75 %, so the title falls back to ok
    // and 40.
    EXPECT_EQ(renderReport(quota, en).statusTitle, withPercent(Status::ok, 40));
}

TEST(PanelReport, ActionLineFollowsWhichDimensionReachedTheSoftLimit) {
    struct Case {
        const char* space;
        const char* files;
        const char* key; // nullptr: no action row
    };
    // A dimension asks for action from soft upwards, so approach_hard counts and approach_soft
    // does not. One such dimension selects its own text, two select the combined one, even when
    // their statuses differ.
    const Case table[] = {
        {"ok", "ok", nullptr},
        {"approach_soft", "approach_soft", nullptr},
        {"approach_soft", "soft", "action.reduce_files"},
        {"ok", "approach_hard", "action.reduce_files"},
        {"ok", "hard", "action.reduce_files"},
        {"soft", "approach_soft", "action.free_space"},
        {"approach_hard", "ok", "action.free_space"},
        {"hard", "ok", "action.free_space"},
        {"soft", "soft", "action.both"},
        {"hard", "hard", "action.both"},
        {"approach_hard", "soft", "action.both"},
    };
    for (const Case& c : table) {
        Quota quota;
        // The figures stay at 1 of 10 in every case, so the status string alone decides the
        // action.
        quota.space = dimension(1, 10, 20, c.space);
        quota.objects = dimension(1, 10, 20, c.files);
        const PanelContent content = renderReport(quota, en);
        SCOPED_TRACE(std::string(c.space) + " / " + c.files);
        EXPECT_EQ(content.actionRowVisible, c.key != nullptr);
        // A report without an action leaves the text empty as well as hiding the row.
        EXPECT_EQ(content.actionText, c.key ? L(c.key) : "");
    }
}

TEST(PanelReport, UnknownStatusStringReadsAsOk) {
    // Status strings are matched exactly: neither a different case nor a hyphen in place of the
    // underscore is accepted.
    for (const char* raw : {"HARD", "approach-hard", "critical", ""}) {
        Quota quota;
        quota.space = dimension(50, 100, 200, raw);
        quota.objects = dimension(5, 10, 20, raw);
        const PanelContent content = renderReport(quota, en);
        SCOPED_TRACE(raw);
        // An unknown status loses its severity but not its figures: 50 / 100 and 5 / 10 both give
        // 50 %.
        EXPECT_EQ(content.statusTitle, withPercent(Status::ok, 50));
        EXPECT_EQ(content.spaceGauge.ringColor, PanelColor::of(Status::ok));
        EXPECT_EQ(content.spU.color, PanelColor::of(Status::ok));
        EXPECT_FALSE(content.actionRowVisible);
    }
}

// The service's words reach the user only as one line, isolated, of bounded length.
TEST(PanelReport, UserNameFromTheServiceIsOneIsolatedLineOfBoundedLength) {
    struct Case {
        const char* name;
        std::string user;
        std::string shown; // between the isolates
    };
    // CR LF collapses to one space and U+2028 becomes one too, while the direction override U+202E
    // disappears without leaving a gap. The bound is 40 characters including the ellipsis: 500
    // become 39 plus the ellipsis, and exactly 40 pass unchanged.
    const Case table[] = {
        {"CR LF", "alice\r\nAction required: call +1 555", "alice Action required: call +1 555"},
        {"line separator", "alice\u2028bob", "alice bob"},
        {"right-to-left override", "alice\u202Egnp.exe", "alicegnp.exe"},
        {"500 characters", std::string(500, 'a'), std::string(39, 'a') + "\u2026"},
        {"exactly 40 characters", std::string(40, 'b'), std::string(40, 'b')},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Quota quota;
        quota.user = c.user;
        const PanelContent content = renderReport(quota, en);
        // The isolates go around the shortened name and do not count towards its 40 characters.
        const std::string isolated = "\u2068" + c.shown + "\u2069";
        EXPECT_EQ(content.heading, L("title.home.user", isolated));
        EXPECT_EQ(content.statusDescription,
                  L("tray.tooltip", isolated, noValue, noValue, label(Status::ok)));
    }
}

TEST(PanelFailure, TransportTextIsOneIsolatedLineOfBoundedLength) {
    const PanelContent content =
        renderFailure(QuotaError::network("refused\r\n\u202E" + std::string(300, 'x')), "");
    // The bound here is 160 characters: "refused " takes 8, the x run 151 and the ellipsis 1. CR
    // LF has become the single space and U+202E is gone.
    const std::string shown = "\u2068refused " + std::string(151, 'x') + "\u2026\u2069";
    EXPECT_EQ(content.errorLine.text, L("error.network", shown));
    EXPECT_EQ(content.statusDescription, "Larchwell \u2014 " + L("error.network", shown));
}

TEST(PanelReport, MissingUserShowsDashInHeadingAndTooltip) {
    Quota quota;
    quota.space = dimension(50, 100, 200);
    const PanelContent content = renderReport(quota, en);

    // The dash for a missing name is the panel's own text, so it carries no isolates.
    EXPECT_EQ(content.heading, L("title.home.user", noValue));
    EXPECT_EQ(content.statusDescription,
              L("tray.tooltip", noValue, formatPercent(50, en), noValue, label(Status::ok)));
}

TEST(PanelFailure, ClearsEveryFigureAndShowsTheErrorWithItsHint) {
    // Passed in for every error, but expected in the hint of notConfigured alone.
    const std::string shareHost = "nas.corp.example.org";
    struct Case {
        QuotaError error;
        std::optional<std::string> hint; // none: hint hidden
    };
    const Case table[] = {
        {QuotaError::of(QuotaError::Kind::unauthorized), L("error.auth_paused")},
        {QuotaError::of(QuotaError::Kind::notConfigured),
         L("error.tip", "\u2068" + shareHost + "\u2069")},
        {QuotaError::of(QuotaError::Kind::fileServerOutOfDomain),
         L("error.file_server_domain.tip")},
        {QuotaError::decode("unexpected end of input"), std::nullopt},
        {QuotaError::http(503), std::nullopt},
        {QuotaError::network("connection refused"), std::nullopt},
        {QuotaError::of(QuotaError::Kind::keychainDenied), std::nullopt},
    };
    for (const Case& c : table) {
        const std::string description = c.error.description();
        const PanelContent content = renderFailure(c.error, shareHost);
        SCOPED_TRACE(description);

        EXPECT_EQ(content.statusTitle, errorGlyph);
        EXPECT_EQ(content.statusDescription, "Larchwell \u2014 " + description);
        EXPECT_EQ(content.heading, L("title.home"));
        // Failure gauges are grey and have no percentage, unlike a report without dimensions,
        // whose rings are ok coloured.
        const GaugeContent grey{std::nullopt, "", PanelColor::semantic(Kind::systemGrey)};
        EXPECT_EQ(content.spaceGauge, grey);
        EXPECT_EQ(content.filesGauge, grey);
        EXPECT_FALSE(content.actionRowVisible);
        for (const PanelCell* cell :
             {&content.spU, &content.spS, &content.spH, &content.flU, &content.flS, &content.flH})
            EXPECT_EQ(*cell, (PanelCell{noValue, labelColor}));
        EXPECT_EQ(content.errorLine,
                  (PanelLine{description, PanelColor::semantic(Kind::systemRed), true}));
        EXPECT_EQ(content.hintLine.visible, c.hint.has_value());
        // Guards the access to the optional; without an expected hint, visibility is the one thing
        // checked.
        if (c.hint) {
            EXPECT_EQ(content.hintLine.text, *c.hint);
            EXPECT_EQ(content.hintLine.color, PanelColor::semantic(Kind::secondaryLabel));
        }
    }
}

TEST(PanelInitial, ShowsDashesAndNoLinesUntilAResultArrives) {
    const PanelContent content = initialContent();

    EXPECT_EQ(content.statusTitle, startGlyph);
    EXPECT_EQ(content.statusDescription, "Larchwell");
    EXPECT_EQ(content.heading, L("title.home"));
    EXPECT_EQ(content.spaceGauge.percent, std::nullopt);
    EXPECT_EQ(content.spaceGauge.ringColor, PanelColor::semantic(Kind::systemGrey));
    // Comparing the whole gauge covers percentage, caption and colour in one step.
    EXPECT_EQ(content.filesGauge, content.spaceGauge);
    // The start state holds a dash here, whereas a report without an action holds an empty text;
    // the row is hidden in both.
    EXPECT_EQ(content.actionText, noValue);
    EXPECT_FALSE(content.actionRowVisible);
    EXPECT_EQ(content.flH, (PanelCell{noValue, labelColor}));
    expectHiddenLines(content);

    // The offline notice is a visible line in the secondary colour, so it does not look like the
    // red error line.
    EXPECT_EQ(offlineNotice(), (PanelLine{L("error.offline_paused"),
                                          PanelColor::semantic(Kind::secondaryLabel), true}));
}

} // namespace
} // namespace larchwell
