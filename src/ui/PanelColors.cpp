/*
 * Turns the panel's colour kinds into Qt colours: text colours come from the palette, system
 * colours from a fixed pair chosen by the window's brightness, and sRGB values are carried over as
 * they are. Nothing is cached, so a colour must be converted again after the palette changes.
 */
#include "PanelColors.h"

#include <QPalette>
#include <QWidget>

namespace larchwell {

namespace {

// Lightness runs from 0 to 255: a window of #202020 gives 32 and is dark, one of #F0F0F0 gives 240
// and is light.
bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

// Fixed system colours, one variant per theme brightness: the brighter ones read on a dark
// window, the deeper ones keep enough contrast as text on a light window.
QColor systemColor(PanelColor::Kind kind, bool dark) {
    switch (kind) {
    case PanelColor::Kind::systemRed:
        return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xD7, 0x00, 0x15);
    case PanelColor::Kind::systemOrange:
        return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xC9, 0x34, 0x00);
    default:
        return dark ? QColor(0x98, 0x98, 0x9D) : QColor(0x8E, 0x8E, 0x93);
    }
}

} // namespace

QColor toQColor(const SRGBColor& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

QColor toQColor(const PanelColor& color, const QPalette& palette) {
    using Kind = PanelColor::Kind;
    switch (color.kind) {
    case Kind::label:
        return palette.color(QPalette::WindowText);
    case Kind::secondaryLabel:
        return secondaryLabelColor(palette);
    case Kind::systemGrey:
    case Kind::systemRed:
    case Kind::systemOrange:
        return systemColor(color.kind, isDark(palette));
    case Kind::srgb:
        return toQColor(color.srgb);
    }
    // Every case above returns, so this is reached just for a value outside them.
    return palette.color(QPalette::WindowText);
}

QColor secondaryLabelColor(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    // The widget names its own role, so a label that draws with another role than WindowText is
    // coloured too.
    palette.setColor(widget->foregroundRole(), color);
    widget->setPalette(palette);
}

} // namespace larchwell
