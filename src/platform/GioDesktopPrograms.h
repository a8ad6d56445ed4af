#pragma once
// The desktop's programs through GIO, as a launcher sees them: the installed desktop entries,
// an entry started with a folder as its file argument (GDesktopAppInfo), and the file manager
// asked over D-Bus (org.freedesktop.FileManager1) or else the default program for folders.

#include "DesktopPrograms.h"

#include <QDBusConnection>
#include <QObject>

namespace larchwell {

class GioDesktopPrograms final : public QObject, public DesktopPrograms {
    Q_OBJECT

  public:
    // On the main thread, whose event loop also runs GLib's default context.
    explicit GioDesktopPrograms(QDBusConnection bus = QDBusConnection::sessionBus());

    std::vector<DesktopEntry> entries() override;
    bool launch(const std::string& entryId, const std::string& folder) override;
    void showFolder(const std::string& folder, std::function<void(bool)> done) override;

  private:
    QDBusConnection bus_;
};

} // namespace larchwell
