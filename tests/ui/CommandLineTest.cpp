#include "CommandLine.h"

#include "ApplicationService.h"

#include <gtest/gtest.h>

namespace larchwell {
namespace {

CommandLine parse(QStringList arguments) {
    arguments.prepend(QStringLiteral("/usr/bin/larchwell"));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    CommandLine line = parseCommandLine(arguments);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    return line;
}

TEST(CommandLineTest, ActionsAreRequestsOfTheRunningInstance) {
    const struct {
        QStringList arguments;
        std::optional<ApplicationRequest> request;
    } cases[] = {
        {{}, std::nullopt},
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
    const std::pair<QStringList, int> cases[] = {
        {{QStringLiteral("--help")}, 0},
        {{QStringLiteral("-h")}, 0},
        {{QStringLiteral("--version")}, 0},
        {{QStringLiteral("--quit"), QStringLiteral("--version")}, 0},
        {{QStringLiteral("--help-all")}, 2},
        {{QStringLiteral("-platform"), QStringLiteral("xcb")}, 2},
        {{QStringLiteral("--preferences=yes")}, 2},
        {{QStringLiteral("file.txt")}, 2},
    };
    for (const auto& [arguments, status] : cases) {
        const CommandLine line = parse(arguments);
        EXPECT_EQ(line.exitCode, status) << arguments.join(u' ').toStdString();
        EXPECT_EQ(line.request, std::nullopt) << arguments.join(u' ').toStdString();
    }
}

TEST(CommandLineTest, TheObjectPathFollowsTheIdentifier) {
    EXPECT_EQ(ApplicationService::objectPath(QStringLiteral("org.larchwell.Larchwell")),
              QStringLiteral("/org/larchwell/Larchwell"));
    EXPECT_EQ(ApplicationService::objectPath(QStringLiteral("org.example.quota-meter")),
              QStringLiteral("/org/example/quota_meter"));
}

} // namespace
} // namespace larchwell
