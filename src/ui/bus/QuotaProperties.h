#pragma once
// The properties of org.larchwell.Larchwell.Quota1 and the summary they carry, both ways: the
// instance exports them, `--status` reads them back.

#include "QuotaSummary.h"

#include <QString>
#include <QVariantMap>
#include <optional>

namespace larchwell {

inline const QString quotaInterfaceName = QStringLiteral("org.larchwell.Larchwell.Quota1");

QVariantMap quotaProperties(const QuotaSummary& summary);

// None when a property is missing or of another type.
std::optional<QuotaSummary> quotaSummary(const QVariantMap& properties);

} // namespace larchwell
