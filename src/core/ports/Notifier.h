#pragma once
// The desktop's notification service as the program uses it: one notification of each kind at
// a time, each with actions whose choice comes back to the program.

#include <functional>
#include <string>
#include <vector>

namespace larchwell {

// What choosing an action of a notification asks for.
enum class NotificationAction { openPanel, openPreferences, examine };

struct Notification {
    // A new notification replaces the one of its kind that is still shown.
    enum class Kind { quota, credentials, forecast };
    enum class Urgency { normal, critical };
    struct Action {
        NotificationAction action;
        std::string label;
        bool operator==(const Action&) const = default;
    };

    Kind kind = Kind::quota;
    std::string summary;
    std::string body;
    Urgency urgency = Urgency::normal;
    // The first is the default action (a click on the notification itself).
    std::vector<Action> actions;
    bool operator==(const Notification&) const = default;
};

class Notifier {
  public:
    virtual ~Notifier() = default;
    virtual void notify(const Notification& notification) = 0;
    // Receives, on the main thread, the action the user chose in a shown notification.
    virtual void setActionHandler(std::function<void(NotificationAction)> handler) = 0;
};

} // namespace larchwell
