#pragma once
// The panel's colours on Qt: semantic ones taken from the widget's palette, so they follow the
// desktop's light or dark theme, and the statuses' sRGB colours as they are. Colours for text
// are kept readable on the window's background, whatever the theme.

#include "PanelContent.h"

#include <QColor>

class QPalette;
class QWidget;

namespace larchwell {

// The contrast every text keeps against its background (WCAG AA for normal text).
inline constexpr double minimumTextContrast = 4.5;

QColor toQColor(const PanelColor& color, const QPalette& palette);
QColor toQColor(const SRGBColor& color);

// `color` as a text colour on the palette's window: the same colour where it already reads,
// else darkened (light themes) or lightened (dark themes) until it does.
QColor textColor(const PanelColor& color, const QPalette& palette);

// The colour of captions and hints: dimmer than the text, yet readable on the window. Derived
// from the text and window colours, which every theme sets (unlike the placeholder colour).
QColor secondaryLabelColor(const QPalette& palette);

// The unfilled part of a gauge's ring: white at 16 % on a dark window, the text colour at the
// same opacity on a light one, where white would vanish.
QColor ringTrackColor(const QPalette& palette);

// WCAG contrast ratio of two opaque colours, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// Whether the palette's window is dark.
bool isDark(const QPalette& palette);

// Text colour of a label (its foreground role), leaving the rest of its palette inherited.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace larchwell
