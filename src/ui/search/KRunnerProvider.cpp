/*
 * Answers KRunner's three D-Bus calls from a SearchSource. Each first checks that the caller is
 * this user; Match turns the query into words and returns at most one result, and Run shows the
 * panel for that result's id. The streaming operators at the end define how matches and actions
 * travel on the bus.
 */
#include "KRunnerProvider.h"

#include "BusCaller.h"
#include "UnicodeText.h"

#include <QDBusMetaType>
#include <QMetaObject>

namespace larchwell {

namespace {

// KRunner's kinds of match (its QueryMatch types): a word typed whole ranks above the
// beginning of one.
constexpr int possibleMatch = 30;
constexpr int exactMatch = 100;

} // namespace

// The source is kept by reference and must outlive this object. Qt can put these types and their
// lists into a reply only once they are registered.
KRunnerProvider::KRunnerProvider(const SearchSource& source, QString icon)
    : source_(source), icon_(std::move(icon)) {
    qDBusRegisterMetaType<RunnerMatch>();
    qDBusRegisterMetaType<QList<RunnerMatch>>();
    qDBusRegisterMetaType<RunnerAction>();
    qDBusRegisterMetaType<QList<RunnerAction>>();
}

QList<RunnerAction> KRunnerProvider::Actions() {
    callerIsThisUser(*this); // another user's call is answered with its error instead
    return {};
}

QList<RunnerMatch> KRunnerProvider::Match(const QString& query) {
    if (!callerIsThisUser(*this))
        return {};
    QStringList terms;
    for (const std::string& word : words(query.toStdString()))
        terms << QString::fromStdString(word);
    const std::optional<SearchAnswer> answer = source_.answer(terms);
    if (!answer)
        return {};
    const bool exact = answer->match == SearchMatch::exact;
    // An exact answer is sent with type 100 and relevance 1.0, any other with 30 and 0.7.
    return {RunnerMatch{
        searchResultId,
        QString::fromStdString(answer->result.line),
        icon_,
        exact ? exactMatch : possibleMatch,
        exact ? 1.0 : 0.7,
        {{QStringLiteral("subtext"), QString::fromStdString(answer->result.details)}},
    }};
}

// An id other than the one Match hands out is ignored.
void KRunnerProvider::Run(const QString& matchId, const QString&) {
    if (!callerIsThisUser(*this) || matchId != searchResultId)
        return;
    // After the reply, as the program's activation: showing may hold the main thread.
    QMetaObject::invokeMethod(
        this, [this] { source_.show(); }, Qt::QueuedConnection);
}

// The order of the fields is the wire format, (sssida{sv}); changing it here means changing the
// reader below and breaks KRunner's reading.
QDBusArgument& operator<<(QDBusArgument& argument, const RunnerMatch& match) {
    argument.beginStructure();
    argument << match.id << match.text << match.icon << match.type << match.relevance
             << match.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RunnerMatch& match) {
    argument.beginStructure();
    argument >> match.id >> match.text >> match.icon >> match.type >> match.relevance >>
        match.properties;
    argument.endStructure();
    return argument;
}

// Written as (sss), in the order the reader below expects.
QDBusArgument& operator<<(QDBusArgument& argument, const RunnerAction& action) {
    argument.beginStructure();
    argument << action.id << action.text << action.icon;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RunnerAction& action) {
    argument.beginStructure();
    argument >> action.id >> action.text >> action.icon;
    argument.endStructure();
    return argument;
}

} // namespace larchwell
