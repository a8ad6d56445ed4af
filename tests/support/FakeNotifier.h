#pragma once
// A notifier that records what it was asked to show and lets the test choose actions.

#include "Notifier.h"

#include <vector>

namespace larchwell::testing {

class RecordingNotifier final : public Notifier {
  public:
    void notify(const Notification& notification) override { shown.push_back(notification); }
    void setActionHandler(std::function<void(NotificationAction)> handler) override {
        handler_ = std::move(handler);
    }
    // As if the user chose `action` in a shown notification.
    void choose(NotificationAction action) {
        if (handler_)
            handler_(action);
    }

    std::vector<Notification> shown;

  private:
    std::function<void(NotificationAction)> handler_;
};

} // namespace larchwell::testing
