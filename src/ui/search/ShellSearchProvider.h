#pragma once
// GNOME Shell's search provider (org.gnome.Shell.SearchProvider2): the quota's line among the
// results of the overview's search, the panel when it is picked.

#include "SearchSource.h"

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QVariantMap>

namespace larchwell {

class ShellSearchProvider final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.SearchProvider2")

  public:
    // `icon` names the application's icon, shown beside the result.
    ShellSearchProvider(const SearchSource& source, QString icon);

    // The interface; every method answers this user's processes only.
  public Q_SLOTS:
    QStringList GetInitialResultSet(const QStringList& terms);
    QStringList GetSubsearchResultSet(const QStringList& previousResults, const QStringList& terms);
    QList<QVariantMap> GetResultMetas(const QStringList& identifiers);
    void ActivateResult(const QString& identifier, const QStringList& terms, uint timestamp);
    void LaunchSearch(const QStringList& terms, uint timestamp);

  private:
    QStringList results(const QStringList& terms);
    void showPanel();

    const SearchSource& source_;
    QString icon_;
};

} // namespace larchwell
