/*
 * Converts a key's looked-up text from UTF-8 to a QString.
 */
#include "UiText.h"

#include "Localization.h"

namespace larchwell {

QString uiText(std::string_view key) {
    return QString::fromStdString(L(key));
}

} // namespace larchwell
