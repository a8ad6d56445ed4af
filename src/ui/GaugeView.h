#pragma once
// A square ring gauge: a faint track, an arc growing clockwise from twelve o'clock with the
// usage, and the percentage and a caption centred inside the ring.

#include <QColor>
#include <QWidget>
#include <optional>
#include <string>

class QLabel;

namespace larchwell {

class GaugeView final : public QWidget {
    Q_OBJECT

  public:
    // `size` is the side of the square, in device-independent pixels.
    explicit GaugeView(int size, QWidget* parent = nullptr);

    // Replaces colour, fill and both texts. The ring is capped at full and empty, the text is
    // not, so a gauge can read 150 % with a closed ring. Without a percentage the gauge shows
    // "–" and no caption, whatever caption is given.
    void update(std::optional<double> percent, const std::string& caption, const QColor& color);
    using QWidget::update;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void applyCaptionColor();

    QLabel* pctLabel;
    QLabel* capLabel;
    double fraction = 0;
    QColor ringColor;
};

} // namespace larchwell
