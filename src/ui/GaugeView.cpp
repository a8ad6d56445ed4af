#include "GaugeView.h"

#include "Formatting.h"
#include "PanelColors.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace larchwell {

namespace {

// Fonts are sized in device-independent pixels, like the rest of the layout, so the texts
// keep their proportion to the ring whatever the desktop's font DPI says.
QFont sizedFont(QFont font, double pixels, bool bold) {
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setBold(bold);
    return font;
}

} // namespace

GaugeView::GaugeView(int size, QWidget* parent)
    : QWidget(parent), pctLabel(new QLabel(QString::fromUtf8(noValue), this)),
      capLabel(new QLabel(this)),
      ringColor(toQColor(PanelColor::semantic(PanelColor::Kind::systemGrey), palette())) {
    setFixedSize(size, size);
    pctLabel->setObjectName(QStringLiteral("pctLabel"));
    capLabel->setObjectName(QStringLiteral("capLabel"));
    // Qt 6.4 cannot ask a font for tabular figures; the common desktop fonts (DejaVu Sans,
    // Noto Sans) have them by default, so the system font serves as it is.
    pctLabel->setFont(sizedFont(font(), size * 0.17, true));
    capLabel->setFont(sizedFont(font(), std::max(size * 0.085, 9.0), false));
    pctLabel->setTextFormat(Qt::PlainText);
    capLabel->setTextFormat(Qt::PlainText);
    pctLabel->setAlignment(Qt::AlignCenter);
    capLabel->setAlignment(Qt::AlignCenter);
    applyCaptionColor();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(1);
    stack->addStretch();
    stack->addWidget(pctLabel);
    stack->addWidget(capLabel);
    stack->addStretch();
}

void GaugeView::update(std::optional<double> percent, const std::string& caption,
                       const QColor& color) {
    ringColor = color;
    if (!percent) {
        fraction = 0;
        pctLabel->setText(QString::fromUtf8(noValue));
        capLabel->clear();
    } else {
        fraction = std::clamp(*percent / 100, 0.0, 1.0);
        pctLabel->setText(QString::fromStdString(formatPercent(*percent, currentLocale())));
        capLabel->setText(QString::fromStdString(caption));
    }
    QWidget::update();
}

void GaugeView::paintEvent(QPaintEvent*) {
    const double w = width();
    const double cx = w / 2;
    const double cy = height() / 2.0;
    const double lw = std::max(w * 0.11, 9.0);
    const double r = std::min(cx, cy) - lw / 2 - 1;
    const QRectF circle(cx - r, cy - r, 2 * r, 2 * r);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QPen pen(QColor::fromRgbF(1, 1, 1, 0.16), lw, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawEllipse(circle);

    if (fraction > 0) {
        // Qt's angles run counter-clockwise from three o'clock on screen; a negative sweep
        // from 90° grows clockwise from the top.
        QPainterPath arc;
        arc.arcMoveTo(circle, 90);
        arc.arcTo(circle, 90, -360 * fraction);
        pen.setColor(ringColor);
        painter.setPen(pen);
        painter.drawPath(arc);
    }
}

void GaugeView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyCaptionColor();
}

void GaugeView::applyCaptionColor() {
    setTextColor(capLabel, secondaryLabelColor(palette()));
}

} // namespace larchwell
