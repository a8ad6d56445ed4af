/*
 * Publishes two search objects on the session bus for as long as this one lives; both read the
 * same stored source, and constructor and destructor pair registration with unregistration.
 */
#include "SearchProviders.h"

#include "BuildConfig.h"

namespace larchwell {

SearchProviders::SearchProviders(const QString& applicationPath, SearchSource source)
    : source_(std::move(source)), bus_(QDBusConnection::sessionBus()),
      shellPath_(applicationPath + QStringLiteral("/SearchProvider")),
      krunnerPath_(applicationPath + QStringLiteral("/KRunner")),
      shell_(source_, QString::fromUtf8(applicationIdentifier())),
      krunner_(source_, QString::fromUtf8(applicationIdentifier())) {
    // Without a session bus the object still exists but exports nothing.
    if (!bus_.isConnected())
        return;
    bus_.registerObject(shellPath_, &shell_, QDBusConnection::ExportAllSlots);
    bus_.registerObject(krunnerPath_, &krunner_, QDBusConnection::ExportAllSlots);
}

SearchProviders::~SearchProviders() {
    if (!bus_.isConnected())
        return;
    bus_.unregisterObject(shellPath_);
    bus_.unregisterObject(krunnerPath_);
}

} // namespace larchwell
