#pragma once
// The application's delegate: owns the share watcher for the life of the process and, exactly
// while a share of the configured file server is mounted, one started status controller.

#include "ShareWatcher.h"

#include <functional>
#include <memory>

namespace larchwell {

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
  public:
    // What the delegate needs of a status controller (StatusController behind a small adapter):
    // one start–stop cycle.
    class Controller {
      public:
        virtual ~Controller() = default;
        virtual void start() = 0;
        virtual void stop() = 0;
    };
    // Makes a fresh, not yet started controller.
    using ControllerFactory = std::function<std::unique_ptr<Controller>()>;

    // The watcher listens from here on, but nothing is evaluated before launch has finished.
    static std::shared_ptr<AppDelegate> create(std::unique_ptr<MountTable> mountTable,
                                               std::unique_ptr<MountEvents> mountEvents,
                                               ControllerFactory makeController);
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Called once, on the main thread, when the event loop is about to run.
    void applicationDidFinishLaunching();
    // Called on the main thread before the process exits.
    void applicationWillTerminate();

  private:
    AppDelegate(std::unique_ptr<MountTable> mountTable, std::unique_ptr<MountEvents> mountEvents,
                ControllerFactory makeController);

    void reevaluate();

    std::unique_ptr<Controller> controller_;
    ShareWatcher watcher_;
    ControllerFactory makeController_;
};

} // namespace larchwell
