/*
 * Checks that a button's highlight lasts exactly as long as the mouse button is held, in its state
 * and in its painted pixels. The fixture sends hand-made mouse events straight to the button and
 * notes, from within the click handler, whether the highlight was on at that moment.
 */
#include "PressFeedbackButton.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>
#include <vector>

namespace larchwell {
namespace {

class PressFeedbackButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        button.resize(button.sizeHint());
        button.show();
        QObject::connect(&button, &QToolButton::clicked,
                         [this] { highlightedDuringClick.push_back(button.isHighlighted()); });
    }

    // sendEvent() delivers at once, so the state can be checked on the next line without running
    // an event loop.
    void send(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), button.mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
    }
    void press() { send(QEvent::MouseButtonPress, inside(), Qt::LeftButton); }
    void release(QPoint at) { send(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    QPoint inside() const { return button.rect().center(); }
    QPoint outside() const { return button.rect().bottomRight() + QPoint(40, 40); }

    // A corner of the button, away from the icon: only the highlight paints there.
    QColor corner() { return button.grab().toImage().pixelColor(3, button.height() / 2); }

    PressFeedbackButton button;
    std::vector<bool> highlightedDuringClick;
};

TEST_F(PressFeedbackButtonTest, HighlightsWhileHeldClearsAfterTheClick) {
    const QColor idle = corner();
    press();
    EXPECT_TRUE(button.isHighlighted());
    EXPECT_NE(corner(), idle);

    release(inside());
    // A single entry means exactly one click, and its value true means the highlight was cleared
    // only after the handler had run.
    EXPECT_EQ(highlightedDuringClick, std::vector<bool>{true});
    EXPECT_FALSE(button.isHighlighted());
    EXPECT_EQ(corner(), idle);
}

TEST_F(PressFeedbackButtonTest, DraggingOffKeepsTheHighlightAndSendsNoClick) {
    const QColor idle = corner();
    press();
    // The move keeps the left button in the held set, which is what makes it a drag.
    send(QEvent::MouseMove, outside(), Qt::LeftButton);
    EXPECT_TRUE(button.isHighlighted());
    EXPECT_NE(corner(), idle);

    release(outside());
    EXPECT_TRUE(highlightedDuringClick.empty());
    EXPECT_FALSE(button.isHighlighted());
    EXPECT_EQ(corner(), idle);
}

} // namespace
} // namespace larchwell
