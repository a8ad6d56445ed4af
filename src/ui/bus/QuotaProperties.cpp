/*
 * Converts a quota summary to a property map and back. Both directions walk the one list in
 * eachProperty, so a name and its field cannot differ between writer and reader. Carried fixes the
 * bus type of a field for variant and read alike.
 */
#include "QuotaProperties.h"

#include <QMetaType>
#include <type_traits>

namespace larchwell {
namespace {

// Each property and the field it carries, in the interface's order.
template <typename Visit> void eachProperty(Visit&& visit, auto& summary) {
    visit(QStringLiteral("Status"), summary.status);
    visit(QStringLiteral("User"), summary.user);
    visit(QStringLiteral("Percent"), summary.percent);
    visit(QStringLiteral("SpaceUsed"), summary.spaceUsed);
    visit(QStringLiteral("SpaceSoft"), summary.spaceSoft);
    visit(QStringLiteral("SpaceHard"), summary.spaceHard);
    visit(QStringLiteral("FilesUsed"), summary.filesUsed);
    visit(QStringLiteral("FilesSoft"), summary.filesSoft);
    visit(QStringLiteral("FilesHard"), summary.filesHard);
    visit(QStringLiteral("Description"), summary.description);
    visit(QStringLiteral("Error"), summary.error);
    visit(QStringLiteral("Mounted"), summary.mounted);
    visit(QStringLiteral("ReportTime"), summary.reportTime);
}

// The type a field travels as on the bus: s, d, x, b.
template <typename Field>
using Carried =
    std::conditional_t<std::is_same_v<Field, std::string>, QString,
                       std::conditional_t<std::is_same_v<Field, std::int64_t>, qlonglong, Field>>;

// The cast to Carried matters for std::int64_t, which is long on 64-bit Linux: Qt D-Bus marshals
// qlonglong, not long.
template <typename Field> QVariant variant(const Field& field) {
    if constexpr (std::is_same_v<Field, std::string>)
        return QString::fromStdString(field);
    else
        return QVariant::fromValue(Carried<Field>(field));
}

// Types must match exactly, with no conversion: an int where qlonglong is expected is refused. A
// missing property arrives as an invalid QVariant and fails the same test. On refusal the field
// keeps its value.
template <typename Field> bool read(const QVariant& value, Field& field) {
    if (value.metaType() != QMetaType::fromType<Carried<Field>>())
        return false;
    if constexpr (std::is_same_v<Field, std::string>)
        field = value.toString().toStdString();
    else
        field = Field(value.value<Carried<Field>>());
    return true;
}

} // namespace

QVariantMap quotaProperties(const QuotaSummary& summary) {
    QVariantMap properties;
    eachProperty(
        [&](const QString& name, const auto& field) { properties.insert(name, variant(field)); },
        summary);
    return properties;
}

std::optional<QuotaSummary> quotaSummary(const QVariantMap& properties) {
    QuotaSummary summary;
    bool complete = true;
    // After the first failure the && skips the remaining reads; the partly filled summary is then
    // dropped. Names in the map that the list lacks are ignored.
    eachProperty([&](const QString& name,
                     auto& field) { complete = complete && read(properties.value(name), field); },
                 summary);
    if (!complete)
        return std::nullopt;
    return summary;
}

} // namespace larchwell
