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

    // What the gauge shows, for assistive technologies: the percentage (none when "–"), its
    // text, and the caption in full even where the ring shows it shortened.
    std::optional<double> percent() const { return percent_; }
    QString percentText() const;
    QString caption() const { return caption_; }

    // Where the texts must stay: the ring's inner circle, in the gauge's coordinates.
    QPointF ringCentre() const;
    double innerRadius() const;

    // The smallest caption font, in pixels; a caption too wide at it on one line goes on two,
    // and is elided only when that fails too.
    static constexpr int minimumCaptionPixels = 8;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void applyCaptionColor();
    void fitCaption();
    double lineWidth() const;
    double radius() const;

    QLabel* pctLabel;
    QLabel* capLabel;
    double fraction = 0;
    QColor ringColor;
    std::optional<double> percent_;
    QString caption_;
    int captionPixels;
};

} // namespace larchwell
