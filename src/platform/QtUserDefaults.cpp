#include "QtUserDefaults.h"

#include "BuildConfig.h"
#include "ConsoleOutput.h"
#include "Localization.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QVariant>
#include <cstdlib>
#include <string_view>

namespace larchwell {
namespace {

QString keyName(std::string_view key) {
    // The length is passed along because a string_view need not end in a NUL.
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

std::string fileName() {
    return std::string(applicationIdentifier()) + ".conf";
}

} // namespace

QtUserDefaults::QtUserDefaults() : QtUserDefaults(defaultFilePath(), systemDirectories()) {}

QtUserDefaults::QtUserDefaults(const std::filesystem::path& file,
                               std::vector<std::filesystem::path> systemDirectories)
    : file_(QString::fromStdString(file.string())), path_(file),
      systemDirectories_(std::move(systemDirectories)) {
    for (const std::filesystem::path& directory : systemDirectories_)
        systemFiles_.push_back(directory / fileName());
    managedValues_.resize(systemFiles_.size());
}

std::vector<std::filesystem::path> QtUserDefaults::systemDirectories() {
    std::vector<std::filesystem::path> directories;
    const char* variable = std::getenv("XDG_CONFIG_DIRS");
    std::string_view rest = variable ? variable : "";
    while (!rest.empty()) {
        // For "/a::b:/c" the entries are "/a", "", "b" and "/c"; only "/a" and "/c" are kept.
        // Without a colon, substr() takes the whole rest and the loop ends.
        const std::size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        if (!entry.empty() && entry.front() == '/')
            directories.emplace_back(entry);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    // Also reached when the variable is set but holds only empty or relative entries.
    if (directories.empty())
        directories.emplace_back("/etc/xdg");
    return directories;
}

ManagedValue QtUserDefaults::managed(std::string_view key) const {
    for (std::size_t index = 0; index < systemFiles_.size(); ++index) {
        const std::filesystem::path& path = systemFiles_[index];
        const FileVersion version = fileVersion(path);
        if (version.state == FileState::absent)
            continue;
        auto& known = managedValues_[index].of(version);
        if (const auto found = known.find(key); found != known.end())
            return found->second;

        const QString name = QString::fromStdString(path.string());
        bool damaged =
            version.state != FileState::regular || !QFile(name).open(QIODevice::ReadOnly);
        ManagedValue managed;
        if (!damaged) {
            const QSettings settings(name, QSettings::IniFormat);
            const QVariant value = settings.value(keyName(key));
            if (value.typeId() == QMetaType::QString)
                managed.value = value.toString().toStdString();
            else
                damaged = value.isValid();
            const QVariant lock = settings.value(QStringLiteral("Locked/") + keyName(key));
            managed.locked = lock.typeId() == QMetaType::QString && lock.toString() == u"true";
            damaged = damaged || settings.status() != QSettings::NoError;
        }
        if (damaged && reported_.insert(path).second) {
            printLine(L("app.managed_settings_error", path.string()));
        }
        known.emplace(key, managed);
        return managed;
    }
    return {};
}

std::filesystem::path QtUserDefaults::defaultFilePath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path directory =
        configHome && configHome[0] == '/'
            ? std::filesystem::path(configHome)
            : std::filesystem::path(QDir::homePath().toStdString()) / ".config";
    return directory / (std::string(applicationIdentifier()) + ".conf");
}

std::optional<std::string> QtUserDefaults::string(std::string_view key) const {
    // QSettings opens the file itself, blocking: a FIFO in its place would hold the main
    // thread until someone writes to it.
    const FileVersion version = fileVersion(path_);
    if (version.state == FileState::other)
        return std::nullopt;
    auto& known = strings_.of(version);
    if (const auto found = known.find(key); found != known.end())
        return found->second;
    // A new QSettings object reloads the file when it changed since it was last read.
    const QSettings settings(file_, QSettings::IniFormat);
    const QVariant value = settings.value(keyName(key));
    std::optional<std::string> read;
    if (value.typeId() == QMetaType::QString)
        read = value.toString().toStdString();
    known.emplace(key, read);
    return read;
}

bool QtUserDefaults::setString(std::string_view key, const std::string& value) {
    // Whatever happens to the file below, what was read of it before no longer counts.
    strings_ = {};
    if (fileVersion(path_).state == FileState::other)
        return false;
    // A QSettings object that met a malformed line while loading reports that
    // until it is gone. This one takes the load, so the status of the one below
    // speaks of the write alone.
    const QSettings loader(file_, QSettings::IniFormat);
    loader.allKeys();

    QSettings settings(file_, QSettings::IniFormat);
    const QString name = keyName(key);
    const QVariant previous = settings.value(name);
    settings.setValue(name, QString::fromStdString(value));
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    // QSettings keeps an unsaved value for every object on the same file; a
    // refused write must not show up in later reads.
    if (previous.isValid())
        settings.setValue(name, previous);
    else
        settings.remove(name);
    return false;
}

} // namespace larchwell
