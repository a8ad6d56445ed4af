#include "QtTimerScheduler.h"

#include <QTimer>
#include <chrono>
#include <cmath>

namespace larchwell {

namespace {

class QtRepeatingTimer final : public Timer {
  public:
    QtRepeatingTimer(double seconds, std::function<void()> tick) : timer_(new QTimer) {
        // Precise: the poll timer is set without tolerance, and one wake-up every few minutes
        // costs nothing worth coalescing.
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setSingleShot(false);
        timer_->setInterval(std::chrono::milliseconds(std::llround(seconds * 1000)));
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(tick));
        timer_->start();
    }
    ~QtRepeatingTimer() override { invalidate(); }
    QtRepeatingTimer(const QtRepeatingTimer&) = delete;
    QtRepeatingTimer& operator=(const QtRepeatingTimer&) = delete;

    void invalidate() override {
        if (!timer_)
            return;
        timer_->stop();
        timer_->disconnect();
        // A tick may be what invalidates the timer: the QTimer may still be in its own
        // timeout signal, so it goes once control is back in the event loop.
        timer_->deleteLater();
        timer_ = nullptr;
    }

  private:
    QTimer* timer_;
};

} // namespace

std::unique_ptr<Timer> QtTimerScheduler::scheduleRepeating(double seconds,
                                                           std::function<void()> tick) {
    return std::make_unique<QtRepeatingTimer>(seconds, std::move(tick));
}

} // namespace larchwell
