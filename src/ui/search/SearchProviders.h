#pragma once
// The program in the desktop's search: GNOME Shell's search provider and KRunner's D-Bus
// runner, exported on the session bus under the application's object path, where the
// installed search-provider.ini and dbusplugins entry say they are.

#include "KRunnerProvider.h"
#include "ShellSearchProvider.h"

#include <QDBusConnection>

namespace larchwell {

class SearchProviders {
  public:
    // Under `applicationPath`: "/SearchProvider" (GNOME Shell), "/KRunner" (KRunner). Made
    // before the application takes its bus name, so a call that follows the name finds them.
    SearchProviders(const QString& applicationPath, SearchSource source);
    ~SearchProviders();
    SearchProviders(const SearchProviders&) = delete;
    SearchProviders& operator=(const SearchProviders&) = delete;

  private:
    SearchSource source_;
    QDBusConnection bus_;
    QString shellPath_;
    QString krunnerPath_;
    ShellSearchProvider shell_;
    KRunnerProvider krunner_;
};

} // namespace larchwell
