// The single-instance service on a real session bus (dbus-run-session): a request that holds
// the main thread (the keyring asking to be unlocked) does not hold the caller's answer, and a
// caller's activation token is used with its request only.

#include "ApplicationService.h"

#include "ActivationToken.h"
#include "BuildConfig.h"
#include "EventLoop.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace larchwell {
namespace {

using testing::waitUntil;

TEST(ApplicationService, TheCallerIsAnsweredBeforeASlowRequestRuns) {
    const QString identifier = QString::fromUtf8(applicationIdentifier());
    std::vector<ApplicationRequest> handled;
    const ApplicationService service(identifier, [&handled](ApplicationRequest request) {
        // The callers below give up after 3 seconds, so an answer sent only after this handler
        // returned, at 6 seconds, would make gdbus fail.
        QThread::sleep(6); // longer than the caller waits
        handled.push_back(request);
    });
    // Calls addressed to the identifier reach this object only if it holds that name on the bus.
    ASSERT_EQ(service.role(), ApplicationService::Role::primary);

    // Activate takes only the platform data, an empty dictionary; ActivateAction takes the
    // action's name and its parameters, an empty list, before that.
    for (const QStringList& call :
         {QStringList{QStringLiteral("org.freedesktop.Application.Activate"), QStringLiteral("{}")},
          QStringList{QStringLiteral("org.freedesktop.Application.ActivateAction"),
                      QStringLiteral("preferences"), QStringLiteral("[]"), QStringLiteral("{}")}}) {
        QProcess caller;
        caller.start(
            QStringLiteral("gdbus"),
            QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                        QStringLiteral("--timeout"), QStringLiteral("3"), QStringLiteral("--dest"),
                        identifier, QStringLiteral("--object-path"),
                        ApplicationService::objectPath(identifier), QStringLiteral("--method")} +
                call);
        // Counted before the wait, because the handler can run inside it, while the event loop is
        // turning for the caller.
        const std::size_t before = handled.size();
        ASSERT_TRUE(waitUntil([&] { return caller.state() == QProcess::NotRunning; }, 60))
            << call.first().toStdString();
        EXPECT_EQ(caller.exitCode(), 0)
            << call.first().toStdString() << ": " << caller.readAllStandardError().toStdString();
        // The request must still be carried out, once, although its caller has already been
        // answered.
        EXPECT_TRUE(waitUntil([&] { return handled.size() == before + 1; }, 30));
    }
    // Also checks that each call was mapped to its own request, in the order sent.
    EXPECT_EQ(handled,
              (std::vector{ApplicationRequest::activate, ApplicationRequest::preferences}));
}

// A token in the caller's platform data reaches the window activation of its request, and only
// that: set while the request runs, gone after; one of implausible length or alphabet is never
// set (glibc keeps every value the environment ever held).
TEST(ApplicationService, AnActivationTokenIsInTheEnvironmentOnlyWhileItsRequestRuns) {
    const QString identifier = QString::fromUtf8(applicationIdentifier());
    std::vector<std::optional<QByteArray>> seen;
    const ApplicationService service(identifier, [&seen](ApplicationRequest) {
        seen.push_back(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN")
                           ? std::optional(qgetenv("XDG_ACTIVATION_TOKEN"))
                           : std::nullopt);
    });
    ASSERT_EQ(service.role(), ApplicationService::Role::primary);
    qunsetenv("XDG_ACTIVATION_TOKEN");

    struct Case {
        const char* name;
        QString literal; // the token in GVariant's text form
        std::optional<QByteArray> expected;
    };
    const QByteArray longest(maxActivationTokenBytes, 'k');
    const Case cases[] = {
        {"a compositor's token", QStringLiteral("'kwin-4:_b1e2.3f~'"), "kwin-4:_b1e2.3f~"},
        {"at the length limit", u'\'' + QString::fromLatin1(longest) + u'\'', longest},
        {"one byte longer", u'\'' + QString(maxActivationTokenBytes + 1, u'k') + u'\'',
         std::nullopt},
        {"100 KB", u'\'' + QString(100 * 1024, u'k') + u'\'', std::nullopt},
        {"a blank", QStringLiteral("'two words'"), std::nullopt},
        {"a line break", QStringLiteral("'one\\nline'"), std::nullopt},
        {"not ASCII", QStringLiteral("'t\u00f6ken'"), std::nullopt},
        {"empty", QStringLiteral("''"), std::nullopt},
    };
    for (const Case& c : cases) {
        QProcess caller;
        caller.start(QStringLiteral("gdbus"),
                     {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                      identifier, QStringLiteral("--object-path"),
                      ApplicationService::objectPath(identifier), QStringLiteral("--method"),
                      QStringLiteral("org.freedesktop.Application.Activate"),
                      QStringLiteral("{'activation-token': <%1>}").arg(c.literal)});
        const std::size_t before = seen.size();
        ASSERT_TRUE(waitUntil([&] { return caller.state() == QProcess::NotRunning; }, 60))
            << c.name;
        EXPECT_EQ(caller.exitCode(), 0)
            << c.name << ": " << caller.readAllStandardError().toStdString();
        ASSERT_TRUE(waitUntil([&] { return seen.size() == before + 1; }, 30)) << c.name;
        EXPECT_EQ(seen.back(), c.expected) << c.name;
        EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN")) << c.name << ": left set";
    }
}

} // namespace
} // namespace larchwell
