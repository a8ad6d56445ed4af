#include "QtUserDefaults.h"

#include "BuildConfig.h"

#include <QDir>
#include <QSettings>
#include <QVariant>
#include <cstdlib>

namespace larchwell {
namespace {

QString keyName(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

} // namespace

QtUserDefaults::QtUserDefaults() : QtUserDefaults(defaultFilePath()) {}

QtUserDefaults::QtUserDefaults(const std::filesystem::path& file)
    : file_(QString::fromStdString(file.string())) {}

std::filesystem::path QtUserDefaults::defaultFilePath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path directory =
        configHome && configHome[0] == '/'
            ? std::filesystem::path(configHome)
            : std::filesystem::path(QDir::homePath().toStdString()) / ".config";
    return directory / (std::string(applicationIdentifier()) + ".conf");
}

std::optional<std::string> QtUserDefaults::string(std::string_view key) const {
    // A new QSettings object reloads the file when it changed since it was last read.
    const QSettings settings(file_, QSettings::IniFormat);
    const QVariant value = settings.value(keyName(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString().toStdString();
}

bool QtUserDefaults::setString(std::string_view key, const std::string& value) {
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
