#pragma once
// Port: the popover and the panel it holds, with the actions of the panel's three buttons.
// Shown beside the tray item, or, where no tray shows the item, as a window of its own.

#include "HistoryContent.h"
#include "PanelContent.h"
#include "TrashLine.h"

#include <functional>

namespace larchwell {

// The actions of the panel's three buttons.
struct PanelActions {
    std::function<void()> refresh;
    std::function<void()> preferences;
    std::function<void()> quit;
    // The action row's "Examine…" and the trash line's "Empty…".
    std::function<void()> examine = nullptr;
    std::function<void()> emptyTrash = nullptr;
};

// Where the panel is asked for: next to the tray item, or on its own because no tray shows
// the item.
enum class PanelAnchor { trayItem, none };

class Popover {
  public:
    virtual ~Popover() = default;
    // Builds the panel once, with its initial content, and wires its buttons.
    virtual void buildPanel(PanelActions actions) = 0;
    virtual void apply(const PanelContent& content) = 0;
    virtual void setErrorLine(const PanelLine& line) = 0;
    // The forecast line and the usage chart under the gauges; empty content hides both.
    virtual void setHistory(const HistoryContent& content) = 0;
    virtual void setRefreshEnabled(bool enabled) = 0;
    virtual bool isShown() const = 0;
    // Opens (an open one comes to the front) and takes the keyboard focus.
    virtual void show(PanelAnchor anchor) = 0;
    virtual void close() = 0;
    // Fits the popover to the panel's content.
    virtual void resizeToContent() = 0;
    virtual void setTrashLine(const PanelTrashLine& line) = 0;
    // Asks in a dialog over the panel; `answer` runs later on the main thread, with whether
    // the user went ahead.
    virtual void confirm(const Confirmation& question, std::function<void(bool)> answer) = 0;
};

} // namespace larchwell
