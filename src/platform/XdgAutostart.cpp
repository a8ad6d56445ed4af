/*
 * Tells whether the session starts the program at login by reading desktop entries, and changes
 * that by writing or deleting the user's override. Nothing is cached: each question reads the
 * files again, so a change made elsewhere counts at the next call. The helper that reads an entry
 * has three answers, and its callers rest on the third, no readable file: the search for a system
 * entry then goes on to the next folder, while in the user's folder it means that nothing is
 * overridden.
 */
#include "XdgAutostart.h"

#include "BuildConfig.h"
#include "QtUserDefaults.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <optional>

namespace larchwell {
namespace {

std::string entryName() {
    return std::string(applicationIdentifier()) + ".desktop";
}

// Whether the entry at `path` says not to start it (the XDG autostart specification's Hidden, or
// GNOME's own switch); none when there is no readable file.
std::optional<bool> hides(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inEntry = false;
    bool hidden = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            // Keys count only inside this group; a Hidden line under another heading is passed
            // over.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        // The format allows spaces around the '='.
        const qsizetype equals = line.indexOf('=');
        if (!inEntry || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        // One hit decides: Hidden=true followed by Hidden=false still gives true.
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            hidden = true;
    }
    return hidden;
}

} // namespace

XdgAutostart::XdgAutostart()
    : XdgAutostart(QtUserDefaults::defaultFilePath().parent_path() / "autostart",
                   QtUserDefaults::systemDirectories()) {}

XdgAutostart::XdgAutostart(std::filesystem::path userDirectory,
                           std::vector<std::filesystem::path> systemDirectories)
    : userDirectory_(std::move(userDirectory)), systemDirectories_(std::move(systemDirectories)) {
    // The system folders come in without "autostart", while the user's folder already ends in it.
    for (auto& directory : systemDirectories_)
        directory /= "autostart";
}

std::filesystem::path XdgAutostart::userEntry() const {
    return userDirectory_ / entryName();
}

bool XdgAutostart::available() const {
    // The first folder that holds the entry is the one the session reads.
    for (const auto& directory : systemDirectories_) {
        // Tests that there is an answer, not what it is: a hidden entry ends the search with
        // false.
        if (const auto hidden = hides(directory / entryName()))
            return !*hidden;
    }
    return false;
}

bool XdgAutostart::enabled() const {
    return available() && !hides(userEntry()).value_or(false);
}

bool XdgAutostart::setEnabled(bool on) const {
    const QString path = QString::fromStdString(userEntry().string());
    if (on) {
        // A missing override, or one that hides nothing, is left as it is. True here does not
        // promise enabled(), which also needs a system entry.
        if (!hides(userEntry()).value_or(false))
            return true;
        return QFile::remove(path);
    }
    if (!QDir().mkpath(QString::fromStdString(userDirectory_.string())))
        return false;
    // The old file stays until commit() replaces it; a failed write makes commit() return false,
    // so write() is not checked by itself.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("[Desktop Entry]\nType=Application\nName=Larchwell\nHidden=true\n");
    return file.commit();
}

} // namespace larchwell
