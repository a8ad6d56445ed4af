#pragma once
// KRunner's D-Bus runner (org.kde.krunner1): the quota's line among Plasma's search results,
// the panel when it is run.

#include "SearchSource.h"

#include <QDBusArgument>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QVariantMap>

namespace larchwell {

// One match as KRunner reads it: (id, text, icon, type, relevance, properties).
struct RunnerMatch {
    QString id;
    QString text;
    QString icon;
    int type = 0;
    double relevance = 0;
    QVariantMap properties;
};

// One action offered on the matches: (id, text, icon). The program offers none.
struct RunnerAction {
    QString id;
    QString text;
    QString icon;
};

class KRunnerProvider final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.krunner1")

  public:
    // `icon` names the application's icon, shown beside the match.
    KRunnerProvider(const SearchSource& source, QString icon);

    // The interface; every method answers this user's processes only.
  public Q_SLOTS:
    QList<RunnerAction> Actions();
    QList<RunnerMatch> Match(const QString& query);
    void Run(const QString& matchId, const QString& actionId);

  private:
    const SearchSource& source_;
    QString icon_;
};

QDBusArgument& operator<<(QDBusArgument& argument, const RunnerMatch& match);
const QDBusArgument& operator>>(const QDBusArgument& argument, RunnerMatch& match);
QDBusArgument& operator<<(QDBusArgument& argument, const RunnerAction& action);
const QDBusArgument& operator>>(const QDBusArgument& argument, RunnerAction& action);

} // namespace larchwell

Q_DECLARE_METATYPE(larchwell::RunnerMatch)
Q_DECLARE_METATYPE(larchwell::RunnerAction)
