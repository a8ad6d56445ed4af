#pragma once
// What the desktop's search providers ask of the program: the quota's line while a report is
// shown, and the panel when the user picks it.

#include "QuotaSearch.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace larchwell {

// The one result, with how well the query fitted it.
struct SearchAnswer {
    QuotaSearchResult result;
    SearchMatch match = SearchMatch::none;
};

struct SearchSource {
    // The report shown now; none while no share is mounted or no report is shown.
    std::function<std::optional<QuotaSearchResult>()> current;
    // Shows the panel, as the program's activation does.
    std::function<void()> show;

    // The answer to a query of these terms, if the quota answers it and there is a report.
    std::optional<SearchAnswer> answer(const QStringList& terms) const;
};

// The result's identifier, on either bus interface.
inline const QString searchResultId = QStringLiteral("quota");

} // namespace larchwell
