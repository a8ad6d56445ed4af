#pragma once
// A borderless icon button that shows a rounded, translucent highlight while it is held; the
// highlight goes only after the release has delivered the click.

#include <QToolButton>

namespace larchwell {

class PressFeedbackButton final : public QToolButton {
    Q_OBJECT

  public:
    explicit PressFeedbackButton(QWidget* parent = nullptr);

    // Whether the highlight is painted now.
    bool isHighlighted() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Return and Enter press the button as Space does, with the same highlight.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Held by the mouse, even while the pointer strays off the button (which then sends no
    // click), until the release.
    bool held = false;
    // Keyboard focus came from Tab: show where it is. Focus given on opening the window
    // shows nothing, as nobody is navigating yet.
    bool focusFromKeyboard = false;
};

} // namespace larchwell
