#pragma once
// Running the Qt event loop from a test: for a while, or until a condition holds. Header only,
// for the tests that link Qt.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace larchwell::testing {

inline void runEventsFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Whether `done` came to hold within `seconds`; generous bounds, for busy machines.
inline bool waitUntil(const std::function<bool()>& done, int seconds = 10) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > seconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace larchwell::testing
