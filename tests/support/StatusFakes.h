#pragma once
// Recording fakes of the status controller's ports.

#include "Application.h"
#include "PathMonitor.h"
#include "Popover.h"
#include "PreferencesWindow.h"
#include "StatusItem.h"
#include "TimerScheduler.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace larchwell::testing {

class RecordingStatusItem final : public StatusItem {
  public:
    std::string title() const override { return title_; }
    void setTitle(const std::string& title) override { titles.push_back(title_ = title); }
    void setDescription(const std::string& description) override {
        this->description = description;
    }
    void setClickAction(std::function<void()> action) override { click = std::move(action); }
    void setMenu(StatusItemMenu entries) override { menu = std::move(entries); }
    void setRefreshEnabled(bool enabled) override { refreshEnabled = enabled; }
    bool isShown() const override { return shown && !removed; }
    void remove() override { removed = true; }

    std::vector<std::string> titles; // every title set, in order
    std::string description;
    std::function<void()> click;
    StatusItemMenu menu;
    bool refreshEnabled = true;
    bool shown = true; // false: as if no tray host took the item
    bool removed = false;

  private:
    std::string title_;
};

class RecordingPopover final : public Popover {
  public:
    void buildPanel(PanelActions panelActions) override {
        ++builds;
        actions = std::move(panelActions);
    }
    void apply(const PanelContent& panel) override {
        content = panel;
        errorLine = panel.errorLine;
    }
    void setErrorLine(const PanelLine& line) override { errorLine = line; }
    void setHistory(const HistoryContent& shown) override {
        history = shown;
        ++historyUpdates;
    }
    void setRefreshEnabled(bool enabled) override { refreshEnabled = enabled; }
    bool isShown() const override { return shown; }
    void show(PanelAnchor anchor) override {
        shown = true;
        anchors.push_back(anchor);
    }
    void close() override { shown = false; }
    void resizeToContent() override { ++resizes; }
    void setTrashLine(const PanelTrashLine& line) override { trashLine = line; }
    // Answers at once with `confirmAnswer` unless that is none; then the test answers later
    // through `pendingAnswer`.
    void confirm(const Confirmation& question, std::function<void(bool)> answer) override {
        questions.push_back(question);
        if (confirmAnswer)
            answer(*confirmAnswer);
        else
            pendingAnswer = std::move(answer);
    }

    int builds = 0;
    PanelActions actions;
    PanelContent content;
    PanelLine errorLine;
    HistoryContent history;
    int historyUpdates = 0;
    bool refreshEnabled = true;
    bool shown = false;
    std::vector<PanelAnchor> anchors; // of every show, in order
    int resizes = 0;
    PanelTrashLine trashLine;
    std::vector<Confirmation> questions;
    std::optional<bool> confirmAnswer = false;
    std::function<void(bool)> pendingAnswer;
};

// Timers that tick only when the test says so: by hand, or as virtual time passes.
class ManualTimers final : public TimerScheduler {
  public:
    struct Entry {
        double interval = 0;
        std::function<void()> tick;
        bool valid = true;
        double due = 0; // virtual time of the next tick
    };
    std::unique_ptr<Timer> scheduleRepeating(double seconds, std::function<void()> tick) override;
    // The timer of this interval scheduled last (the poll timer unless told), if still valid.
    Entry* active(double interval = 300);
    // Moves virtual time on, running every tick that falls due on the way, in order.
    void advance(double seconds);
    std::vector<std::shared_ptr<Entry>> scheduled;
    double now = 0;
};

// A path monitor whose reports the test sends; the handler runs where the test calls it.
class ManualPathMonitor final : public PathMonitor {
  public:
    void start(std::function<void(bool)> reportHandler) override {
        handler = std::move(reportHandler);
    }
    void cancel() override {
        cancelled = true;
        // Dropping the handler makes a report after cancel do nothing, and releases whatever the
        // handler had captured.
        handler = nullptr;
    }
    void report(bool satisfied) {
        if (handler)
            handler(satisfied);
    }
    std::function<void(bool)> handler;
    bool cancelled = false;
};

class RecordingPreferences final : public PreferencesWindow {
  public:
    // Lives apart from the window, so that the test can read it once the window's owner has
    // destroyed the window.
    struct Record {
        int shows = 0;
        bool closed = false;
        std::function<void()> onSaved;
    };
    explicit RecordingPreferences(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    void showWindow() override { ++record_->shows; }
    void close() override { record_->closed = true; }
    // Closing is final for a record: a later showWindow still raises the count, but the window
    // stays not shown.
    bool isShown() const override { return record_->shows > 0 && !record_->closed; }

  private:
    std::shared_ptr<Record> record_;
};

class RecordingApplication final : public Application {
  public:
    void terminate() override { ++terminations; }
    void activate() override { ++activations; }
    int terminations = 0;
    int activations = 0;
};

} // namespace larchwell::testing
