#pragma once
// The main queue: work posted from any thread runs on the Qt event loop of the main thread.

#include "Queue.h"

#include <QObject>

namespace larchwell {

class QtMainQueue final : public Queue {
  public:
    // Must be made on the main thread, after the application object.
    QtMainQueue() = default;
    void async(std::function<void()> work) override;

  private:
    // Work posted to a gone queue is dropped with it; only the process end does that.
    QObject context_;
};

} // namespace larchwell
