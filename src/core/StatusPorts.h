#pragma once
// Ports of the status controller: what it needs of the tray item, the popover and its panel,
// timers, network reachability, the preferences window and the application.

#include "PanelContent.h"

#include <functional>
#include <memory>
#include <string>

namespace larchwell {

// The tray item: a title (status glyph and percentage) and a description (tooltip and
// accessible label). A click calls the action given to `setClickAction`.
class StatusItem {
  public:
    virtual ~StatusItem() = default;
    virtual std::string title() const = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setDescription(const std::string& description) = 0;
    virtual void setClickAction(std::function<void()> action) = 0;
    // Whether a tray shows the item now (there may be no tray host to show it).
    virtual bool isShown() const = 0;
    // Takes the item out of the tray for good.
    virtual void remove() = 0;
};

// The actions of the panel's three buttons.
struct PanelActions {
    std::function<void()> refresh;
    std::function<void()> preferences;
    std::function<void()> quit;
};

// The popover and the panel it holds.
class Popover {
  public:
    virtual ~Popover() = default;
    // Builds the panel once, with its initial content, and wires its buttons.
    virtual void buildPanel(PanelActions actions) = 0;
    virtual void apply(const PanelContent& content) = 0;
    virtual void setErrorLine(const PanelLine& line) = 0;
    virtual void setRefreshEnabled(bool enabled) = 0;
    virtual bool isShown() const = 0;
    // Opens next to the tray item and takes the keyboard focus.
    virtual void show() = 0;
    virtual void close() = 0;
    // Fits the popover to the panel's content.
    virtual void resizeToContent() = 0;
};

// A repeating timer on the main loop; ends when invalidated or released.
class Timer {
  public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
};

class TimerScheduler {
  public:
    virtual ~TimerScheduler() = default;
    // The first tick comes one interval after scheduling; ticks run on the main thread.
    virtual std::unique_ptr<Timer> scheduleRepeating(double seconds,
                                                     std::function<void()> tick) = 0;
};

// Network reachability. The handler runs on the monitor's own queue, never on the main thread.
class PathMonitor {
  public:
    virtual ~PathMonitor() = default;
    virtual void start(std::function<void(bool satisfied)> handler) = 0;
    // No handler call begins after cancel returns.
    virtual void cancel() = 0;
};

// The preferences window; `onSaved` was given when it was made.
class PreferencesWindow {
  public:
    virtual ~PreferencesWindow() = default;
    virtual void showWindow() = 0;
    virtual void close() = 0;
    virtual bool isShown() const = 0;
};

// The application object: quitting and coming to the front.
class Application {
  public:
    virtual ~Application() = default;
    virtual void terminate() = 0;
    virtual void activate() = 0;
};

} // namespace larchwell
