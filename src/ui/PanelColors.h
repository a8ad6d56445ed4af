#pragma once
// The panel's colours on Qt: semantic ones taken from the widget's palette, so they follow the
// desktop's light or dark theme, and the statuses' sRGB colours as they are.

#include "PanelContent.h"

#include <QColor>

class QPalette;
class QWidget;

namespace larchwell {

QColor toQColor(const PanelColor& color, const QPalette& palette);
QColor toQColor(const SRGBColor& color);

// The colour of captions and hints: dimmer than the text, as the theme defines it.
QColor secondaryLabelColor(const QPalette& palette);

// Text colour of a label (its foreground role), leaving the rest of its palette inherited.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace larchwell
