// The single-instance service on a real session bus (dbus-run-session): a request that holds
// the main thread (the keyring asking to be unlocked) does not hold the caller's answer.

#include "ApplicationService.h"

#include "BuildConfig.h"
#include "EventLoop.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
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

} // namespace
} // namespace larchwell
