/*
 * Checks how command lines are turned into a CommandLine: a request for the running instance, a
 * status query, or an exit code when the program should end at once. Most tests are tables of
 * arguments and expected results, run through one helper that adds the program name and catches
 * what the parser prints. An empty exit code means that the program goes on; 0 follows help and
 * version, 2 a usage error. Error texts are compared with the same localized messages the program
 * looks up. The last test covers the object path made from an application identifier.
 */
#include "CommandLine.h"

#include "ApplicationService.h"
#include "Localization.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

// Standard output is caught and dropped, so help and version texts do not clutter the test log;
// standard error goes to `error` when the caller passes one.
CommandLine parse(QStringList arguments, std::string* error = nullptr) {
    // The parser expects the program's own path first, as in argv, and would otherwise take the
    // first option for it.
    arguments.prepend(QStringLiteral("/usr/bin/larchwell"));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    CommandLine line = parseCommandLine(arguments);
    ::testing::internal::GetCapturedStdout();
    const std::string written = ::testing::internal::GetCapturedStderr();
    if (error)
        *error = written;
    return line;
}

TEST(CommandLineTest, ActionsAreRequestsOfTheRunningInstance) {
    // A command line carries one request at most: with --refresh and --quit together, quit is the
    // one kept. No arguments give no request, which is still not an error.
    const struct {
        QStringList arguments;
        std::optional<ApplicationRequest> request;
    } cases[] = {
        {{}, std::nullopt},
        {{QStringLiteral("--show")}, ApplicationRequest::activate},
        {{QStringLiteral("--preferences")}, ApplicationRequest::preferences},
        {{QStringLiteral("--refresh")}, ApplicationRequest::refresh},
        {{QStringLiteral("--quit")}, ApplicationRequest::quit},
        {{QStringLiteral("--refresh"), QStringLiteral("--quit")}, ApplicationRequest::quit},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.arguments);
        EXPECT_EQ(line.exitCode, std::nullopt) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(line.request, c.request) << c.arguments.join(u' ').toStdString();
    }
}

TEST(CommandLineTest, HelpAndVersionEndWithZeroAndWhatIsUnknownWithTwo) {
    // --version wins over --quit, so the pair ends with 0 and sends nothing. --help-all is
    // refused, although Qt's stock help option would bring it along. A value on an option that
    // takes none, as in --preferences=yes, is an error too.
    const std::pair<QStringList, int> cases[] = {
        {{QStringLiteral("--help")}, 0},
        {{QStringLiteral("-h")}, 0},
        {{QStringLiteral("--version")}, 0},
        {{QStringLiteral("--quit"), QStringLiteral("--version")}, 0},
        {{QStringLiteral("--help-all")}, 2},
        {{QStringLiteral("--preferences=yes")}, 2},
        {{QStringLiteral("-reverse=yes")}, 2},
        {{QStringLiteral("-platform")}, 2}, // its value missing
        {{QStringLiteral("file.txt")}, 2},
    };
    for (const auto& [arguments, status] : cases) {
        const CommandLine line = parse(arguments);
        EXPECT_EQ(line.exitCode, status) << arguments.join(u' ').toStdString();
        // Whoever gets an exit code must find no request beside it, or --quit --version would also
        // stop the running instance.
        EXPECT_EQ(line.request, std::nullopt) << arguments.join(u' ').toStdString();
    }
}

// As a session manager restarts a program, or a user picks Qt's platform or style: Qt's
// options are left to the application object.
TEST(CommandLineTest, QtsOwnOptionsPassThrough) {
    // An option's value must be skipped along with it: the session id after -session would
    // otherwise count as a stray argument, as file.txt does above. Platform and display are also
    // reported back, whether the value follows as its own argument or after an equals sign, and
    // with one dash or two. A bare -reverse passes, while -reverse=yes is refused above.
    const struct {
        QStringList arguments;
        std::optional<ApplicationRequest> request;
        QString platform;
        QString display;
    } cases[] = {
        {{QStringLiteral("-session"), QStringLiteral("10d4f1a2b3c000171234567890_1_2")},
         std::nullopt,
         {},
         {}},
        {{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--preferences")},
         ApplicationRequest::preferences,
         QStringLiteral("xcb"),
         {}},
        {{QStringLiteral("--platform=offscreen")}, std::nullopt, QStringLiteral("offscreen"), {}},
        {{QStringLiteral("-display"), QStringLiteral(":5"), QStringLiteral("--quit")},
         ApplicationRequest::quit,
         {},
         QStringLiteral(":5")},
        {{QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("-reverse")},
         std::nullopt,
         {},
         {}},
        {{QStringLiteral("-style=fusion"), QStringLiteral("-stylesheet"), QStringLiteral("a.qss")},
         std::nullopt,
         {},
         {}},
    };
    for (const auto& c : cases) {
        const std::string shown = c.arguments.join(u' ').toStdString();
        const CommandLine line = parse(c.arguments);
        EXPECT_EQ(line.exitCode, std::nullopt) << shown;
        EXPECT_EQ(line.request, c.request) << shown;
        EXPECT_EQ(line.platform, c.platform) << shown;
        EXPECT_EQ(line.display, c.display) << shown;
    }
}

TEST(CommandLineTest, AUsageErrorIsSaidInTheUsersLanguage) {
    // The expected texts come from the same lookup as the program's, so the test does not depend
    // on the language it runs in. For --quit=now the message names the option without its value.
    const std::pair<QStringList, std::string> cases[] = {
        {{QStringLiteral("--no-such-option")}, L("app.unknown_option", "--no-such-option")},
        {{QStringLiteral("-x")}, L("app.unknown_option", "-x")},
        {{QStringLiteral("--quit=now")}, L("app.unexpected_value", "--quit")},
        {{QStringLiteral("stray")}, L("app.unexpected_argument", "stray")},
    };
    for (const auto& [arguments, said] : cases) {
        std::string error;
        EXPECT_EQ(parse(arguments, &error).exitCode, 2);
        // Only the first line is compared, so more text may follow it. Without a line break, find
        // gives npos and substr keeps the whole output.
        EXPECT_EQ(error.substr(0, error.find('\n')), said);
    }
}

// --status and --follow read the running instance and ask nothing of it.
TEST(CommandLineTest, StatusAndFollowAreQueriesInAFormat) {
    // Text is the format when none is named, and --format may stand before or after the query.
    // --status with --follow is no conflict: the result follows. Without either option there is no
    // query at all.
    const struct {
        QStringList arguments;
        std::optional<StatusQuery> status;
    } cases[] = {
        {{QStringLiteral("--status")}, StatusQuery{StatusFormat::text, false}},
        {{QStringLiteral("--follow")}, StatusQuery{StatusFormat::text, true}},
        {{QStringLiteral("--status"), QStringLiteral("--format=json")},
         StatusQuery{StatusFormat::json, false}},
        {{QStringLiteral("--format"), QStringLiteral("waybar"), QStringLiteral("--follow")},
         StatusQuery{StatusFormat::waybar, true}},
        {{QStringLiteral("--status"), QStringLiteral("--follow"), QStringLiteral("--format=i3bar")},
         StatusQuery{StatusFormat::i3bar, true}},
        {{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--status")},
         StatusQuery{StatusFormat::text, false}},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string shown = c.arguments.join(u' ').toStdString();
        const CommandLine line = parse(c.arguments);
        EXPECT_EQ(line.exitCode, std::nullopt) << shown;
        // A query must not double as a request, or asking for the status would also make the
        // running instance act.
        EXPECT_EQ(line.request, std::nullopt) << shown;
        EXPECT_EQ(line.status, c.status) << shown;
    }
}

TEST(CommandLineTest, AFormatNeedsAKnownNameAndAQuery) {
    // A conflict names the query first, whatever the order typed: --quit --follow is reported as
    // --follow against --quit. In the last case --status=now is blamed for its value, not --format
    // for lacking a query.
    const std::pair<QStringList, std::string> cases[] = {
        {{QStringLiteral("--status"), QStringLiteral("--format=xml")},
         L("app.unknown_format", "xml")},
        {{QStringLiteral("--status"), QStringLiteral("--format")},
         L("app.missing_value", "--format")},
        {{QStringLiteral("--format=json")}, L("app.format_without_status")},
        {{QStringLiteral("--status"), QStringLiteral("--refresh")},
         L("app.options_conflict", "--status", "--refresh")},
        {{QStringLiteral("--quit"), QStringLiteral("--follow")},
         L("app.options_conflict", "--follow", "--quit")},
        {{QStringLiteral("--format=json"), QStringLiteral("--status=now")},
         L("app.unexpected_value", "--status")},
    };
    for (const auto& [arguments, said] : cases) {
        std::string error;
        const CommandLine line = parse(arguments, &error);
        EXPECT_EQ(line.exitCode, 2) << said;
        // No half-read query is left behind on an error, even where --status itself was fine and
        // only the format was unknown.
        EXPECT_EQ(line.status, std::nullopt) << said;
        EXPECT_EQ(error.substr(0, error.find('\n')), said);
    }
}

TEST(CommandLineTest, TheObjectPathFollowsTheIdentifier) {
    // A slash goes in front and each dot becomes a slash; capitals stay as they are.
    EXPECT_EQ(ApplicationService::objectPath(QStringLiteral("org.larchwell.Larchwell")),
              QStringLiteral("/org/larchwell/Larchwell"));
    // The hyphen becomes an underscore, because D-Bus object paths allow only letters, digits and
    // underscores between the slashes.
    EXPECT_EQ(ApplicationService::objectPath(QStringLiteral("org.example.quota-meter")),
              QStringLiteral("/org/example/quota_meter"));
}

} // namespace
} // namespace larchwell
