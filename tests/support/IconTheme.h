#pragma once
// Replaces the desktop's icon theme for one test (Qt Gui; widget tests only).

#include <QIcon>
#include <QStringList>

namespace larchwell::testing {

class IconTheme {
  public:
    IconTheme(const QStringList& paths, const QString& name)
        : paths(QIcon::themeSearchPaths()), name(QIcon::themeName()) {
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(name);
    }
    ~IconTheme() {
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(name);
    }
    IconTheme(const IconTheme&) = delete;
    IconTheme& operator=(const IconTheme&) = delete;

  private:
    QStringList paths;
    QString name;
};

} // namespace larchwell::testing
