#pragma once
// Port: the preferences window; `onSaved` was given when it was made.

namespace larchwell {

class PreferencesWindow {
  public:
    virtual ~PreferencesWindow() = default;
    virtual void showWindow() = 0;
    virtual void close() = 0;
    virtual bool isShown() const = 0;
};

} // namespace larchwell
