#include "PanelColors.h"

#include <QPalette>
#include <QWidget>
#include <cmath>

namespace larchwell {

namespace {

// The share of the text colour in the secondary colour, the rest being the window's: about
// as dim as secondary labels are on the desktops that define them.
constexpr float secondaryTextShare = 0.6f;
constexpr float trackAlpha = 0.16f;
// A little above the minimum, so rounding to 8 bits per channel cannot fall below it.
constexpr double contrastTarget = minimumTextContrast + 0.05;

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

double channelLuminance(float value) {
    return value <= 0.04045f ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * channelLuminance(rgb.redF()) + 0.7152 * channelLuminance(rgb.greenF()) +
           0.0722 * channelLuminance(rgb.blueF());
}

QColor mix(const QColor& a, const QColor& b, float shareOfA) {
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    const auto channel = [shareOfA](float p, float q) { return p * shareOfA + q * (1 - shareOfA); };
    return QColor::fromRgbF(channel(x.redF(), y.redF()), channel(x.greenF(), y.greenF()),
                            channel(x.blueF(), y.blueF()));
}

// `color` moved towards black or white, whichever lies away from the background, in small
// steps until it reads; the hue stays recognisable for as long as possible.
QColor readableOn(const QColor& color, const QColor& background) {
    QColor opaque = color.toRgb();
    opaque.setAlphaF(1);
    const QColor extreme = luminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    for (int step = 0; step <= 20; ++step) {
        const QColor candidate = mix(extreme, opaque, static_cast<float>(step) / 20);
        if (contrastRatio(candidate, background) >= contrastTarget)
            return candidate;
    }
    return extreme;
}

} // namespace

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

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
    return palette.color(QPalette::WindowText);
}

QColor textColor(const PanelColor& color, const QPalette& palette) {
    return readableOn(toQColor(color, palette), palette.color(QPalette::Window));
}

QColor secondaryLabelColor(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    return readableOn(mix(palette.color(QPalette::WindowText), window, secondaryTextShare), window);
}

QColor ringTrackColor(const QPalette& palette) {
    QColor track = isDark(palette) ? QColor(Qt::white) : palette.color(QPalette::WindowText);
    track.setAlphaF(trackAlpha);
    return track;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(widget->foregroundRole(), color);
    widget->setPalette(palette);
}

} // namespace larchwell
