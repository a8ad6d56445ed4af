#pragma once
// Port: the tray item. A title (status glyph and percentage) and a description (tooltip and
// accessible label); a click calls the action given to `setClickAction`; a menu for hosts whose
// click opens a menu.

#include <functional>
#include <string>

namespace larchwell {

// The entries of the item's menu: the panel first, then the panel's own three actions.
struct StatusItemMenu {
    std::function<void()> showPanel;
    std::function<void()> refresh;
    std::function<void()> preferences;
    std::function<void()> examine;
    std::function<void()> quit;
};

class StatusItem {
  public:
    virtual ~StatusItem() = default;
    virtual std::string title() const = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setDescription(const std::string& description) = 0;
    virtual void setClickAction(std::function<void()> action) = 0;
    virtual void setMenu(StatusItemMenu menu) = 0;
    // Refresh in the menu, greyed out as the panel's button is while a fetch runs.
    virtual void setRefreshEnabled(bool enabled) = 0;
    // Whether a tray shows the item now (there may be no tray host to show it).
    virtual bool isShown() const = 0;
    // Takes the item out of the tray for good.
    virtual void remove() = 0;
};

} // namespace larchwell
