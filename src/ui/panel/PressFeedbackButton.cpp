/*
 * Paints a small icon-only tool button itself and adds its own press and focus state to what
 * QToolButton tracks. The mouse and focus handlers record that state in two flags, and the paint
 * handler turns them into a highlight under the icon and a focus frame over it. Clicks still come
 * from the base class, so each handler passes its event on, except for the Return and Enter
 * presses it handles itself.
 */
#include "PressFeedbackButton.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace larchwell {

namespace {

constexpr int iconSide = 13;
constexpr int padding = 4;
constexpr qreal cornerRadius = 5;
constexpr qreal highlightAlpha = 0.15;

} // namespace

PressFeedbackButton::PressFeedbackButton(QWidget* parent) : QToolButton(parent) {
    setIconSize(QSize(iconSide, iconSide));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool PressFeedbackButton::isHighlighted() const {
    // Both are needed: isDown() turns false when the pointer leaves during a press, while a press
    // from the keyboard sets isDown() but not held.
    return held || isDown();
}

// The icon plus padding on both sides: 13 + 2 * 4 gives a 21 by 21 button.
QSize PressFeedbackButton::sizeHint() const {
    return iconSize() + QSize(2 * padding, 2 * padding);
}

void PressFeedbackButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHighlighted()) {
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(highlightAlpha);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    }
    QRect iconRect(QPoint(), iconSize());
    iconRect.moveCenter(rect().center());
    icon().paint(&painter, iconRect, Qt::AlignCenter,
                 isEnabled() ? QIcon::Normal : QIcon::Disabled);
    if (hasFocus() && focusFromKeyboard) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void PressFeedbackButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        held = true;
        update();
    }
    QToolButton::mousePressEvent(event);
}

void PressFeedbackButton::mouseReleaseEvent(QMouseEvent* event) {
    // The click's handler may close the panel or even delete it.
    const QPointer<PressFeedbackButton> self(this);
    // The base class emits clicked() in here, so held must be cleared afterwards for the highlight
    // to last through the handler.
    QToolButton::mouseReleaseEvent(event);
    if (self && event->button() == Qt::LeftButton) {
        held = false;
        update();
    }
}

void PressFeedbackButton::keyPressEvent(QKeyEvent* event) {
    // Enter on the keypad carries KeypadModifier, so that one is masked out before the test for no
    // modifiers.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Held down briefly, then clicked: the highlight shows as for a press of the mouse.
        animateClick();
        return;
    }
    QToolButton::keyPressEvent(event);
}

void PressFeedbackButton::focusInEvent(QFocusEvent* event) {
    focusFromKeyboard =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QToolButton::focusInEvent(event);
}

} // namespace larchwell
