#pragma once
// Port: the tray item. A title (status glyph and percentage) and a description (tooltip and
// accessible label); a click calls the action given to `setClickAction`.

#include <functional>
#include <string>

namespace larchwell {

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

} // namespace larchwell
