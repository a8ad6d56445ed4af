#include "ShellSearchProvider.h"

#include "BusCaller.h"

#include <QDBusMetaType>
#include <QMetaObject>

namespace larchwell {

ShellSearchProvider::ShellSearchProvider(const SearchSource& source, QString icon)
    : source_(source), icon_(std::move(icon)) {
    // aa{sv}, before the object is exported with a method that returns it.
    qDBusRegisterMetaType<QList<QVariantMap>>();
}

QStringList ShellSearchProvider::results(const QStringList& terms) {
    if (!callerIsThisUser(*this) || !source_.answer(terms))
        return {};
    return {searchResultId};
}

QStringList ShellSearchProvider::GetInitialResultSet(const QStringList& terms) {
    return results(terms);
}

// Asked afresh: one result, cheap to find, and the report may have changed meanwhile.
QStringList ShellSearchProvider::GetSubsearchResultSet(const QStringList&,
                                                       const QStringList& terms) {
    return results(terms);
}

QList<QVariantMap> ShellSearchProvider::GetResultMetas(const QStringList& identifiers) {
    if (!callerIsThisUser(*this) || !identifiers.contains(searchResultId))
        return {};
    // Gone since it was found (the share unmounted, a failure shown): the shell skips it.
    const std::optional<QuotaSearchResult> result = source_.current();
    if (!result)
        return {};
    return {QVariantMap{
        {QStringLiteral("id"), searchResultId},
        {QStringLiteral("name"), QString::fromStdString(result->line)},
        {QStringLiteral("description"), QString::fromStdString(result->details)},
        {QStringLiteral("gicon"), icon_},
    }};
}

void ShellSearchProvider::ActivateResult(const QString& identifier, const QStringList&, uint) {
    if (!callerIsThisUser(*this) || identifier != searchResultId)
        return;
    showPanel();
}

// The shell's "more results" for a provider: the program's own view of the quota.
void ShellSearchProvider::LaunchSearch(const QStringList&, uint) {
    if (!callerIsThisUser(*this))
        return;
    showPanel();
}

void ShellSearchProvider::showPanel() {
    // After the reply: the shell waits for it, and showing may hold the main thread.
    QMetaObject::invokeMethod(
        this, [this] { source_.show(); }, Qt::QueuedConnection);
}

} // namespace larchwell
