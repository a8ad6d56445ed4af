#include "GaugeView.h"

#include "Formatting.h"
#include "PanelColors.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace larchwell {

namespace {

constexpr int stackSpacing = 1;
// Room kept between a caption's ends and the ring.
constexpr double captionClearance = 2;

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
      ringColor(toQColor(PanelColor::semantic(PanelColor::Kind::systemGrey), palette())),
      captionPixels(static_cast<int>(std::lround(std::max(size * 0.085, 9.0)))) {
    setFixedSize(size, size);
    pctLabel->setObjectName(QStringLiteral("pctLabel"));
    capLabel->setObjectName(QStringLiteral("capLabel"));
    // Qt 6.4 cannot ask a font for tabular figures; the common desktop fonts (DejaVu Sans,
    // Noto Sans) have them by default, so the system font serves as it is.
    pctLabel->setFont(sizedFont(font(), size * 0.17, true));
    capLabel->setFont(sizedFont(font(), captionPixels, false));
    pctLabel->setTextFormat(Qt::PlainText);
    capLabel->setTextFormat(Qt::PlainText);
    pctLabel->setAlignment(Qt::AlignCenter);
    capLabel->setAlignment(Qt::AlignCenter);
    applyCaptionColor();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(stackSpacing);
    stack->addStretch();
    stack->addWidget(pctLabel);
    stack->addWidget(capLabel);
    stack->addStretch();
}

void GaugeView::update(std::optional<double> percent, const std::string& caption,
                       const QColor& color) {
    ringColor = color;
    const std::optional<double> before = percent_;
    const QString captionBefore = caption_;
    if (!percent) {
        fraction = 0;
        percent_.reset();
        caption_.clear();
    } else {
        fraction = std::clamp(*percent / 100, 0.0, 1.0);
        percent_ = *percent;
        caption_ = QString::fromStdString(caption);
    }
    pctLabel->setText(percentText());
    fitCaption();
    QWidget::update();

    if (before != percent_) {
        QAccessibleValueChangeEvent event(this, percent_.value_or(0));
        QAccessible::updateAccessibility(&event);
    }
    if (captionBefore != caption_) {
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString GaugeView::percentText() const {
    return percent_ ? QString::fromStdString(formatPercent(*percent_, currentLocale()))
                    : QString::fromUtf8(noValue);
}

double GaugeView::lineWidth() const {
    return std::max(width() * 0.11, 9.0);
}

double GaugeView::radius() const {
    return std::min(width(), height()) / 2.0 - lineWidth() / 2 - 1;
}

QPointF GaugeView::ringCentre() const {
    return {width() / 2.0, height() / 2.0};
}

double GaugeView::innerRadius() const {
    return radius() - lineWidth() / 2;
}

namespace {

// The caption broken at the space that leaves the shorter longest line; empty without a space.
QString inTwoLines(const QString& caption, const QFontMetrics& metrics) {
    QString best;
    int bestWidth = 0;
    for (qsizetype at = caption.indexOf(u' '); at >= 0; at = caption.indexOf(u' ', at + 1)) {
        const QString first = caption.left(at);
        const QString second = caption.mid(at + 1);
        const int width =
            std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        if (best.isEmpty() || width < bestWidth) {
            best = first + u'\n' + second;
            bestWidth = width;
        }
    }
    return best;
}

int widestLine(const QString& text, const QFontMetrics& metrics) {
    int widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

// The caption gets the widest chord of the inner circle that its lines allow: on one line at
// the largest font from its normal size down to the minimum, else on two lines the same way,
// else on one line at the minimum, elided.
void GaugeView::fitCaption() {
    const int pctHeight = pctLabel->sizeHint().height();
    const double inner = innerRadius();
    const auto room = [&](const QFontMetrics& metrics, int lines) {
        // The texts are centred as a block; its upper and lower edges are the farthest from
        // the centre, and so set the chord.
        const double edge = (pctHeight + stackSpacing + lines * metrics.lineSpacing()) / 2.0;
        const double halfChord = std::sqrt(std::max(0.0, inner * inner - edge * edge));
        return static_cast<int>(std::floor(2 * (halfChord - captionClearance)));
    };
    QFont font = capLabel->font();
    const auto show = [&](int pixels, const QString& text) {
        font.setPixelSize(pixels);
        capLabel->setFont(font);
        capLabel->setText(text);
    };
    for (int lines = 1; lines <= 2; ++lines) {
        for (int pixels = captionPixels; pixels >= minimumCaptionPixels; --pixels) {
            font.setPixelSize(pixels);
            const QFontMetrics metrics(font);
            const QString text = lines == 1 ? caption_ : inTwoLines(caption_, metrics);
            if (!text.isEmpty() && widestLine(text, metrics) <= room(metrics, lines)) {
                show(pixels, text);
                return;
            }
        }
    }
    font.setPixelSize(minimumCaptionPixels);
    const QFontMetrics metrics(font);
    show(minimumCaptionPixels, metrics.elidedText(caption_, Qt::ElideRight, room(metrics, 1)));
}

void GaugeView::paintEvent(QPaintEvent*) {
    const QPointF centre = ringCentre();
    const double lw = lineWidth();
    const double r = radius();
    const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QPen pen(ringTrackColor(palette()), lw, Qt::SolidLine, Qt::RoundCap);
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
