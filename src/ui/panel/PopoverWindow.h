#pragma once
// The panel on the screen: a frameless popup next to the tray item, closed when the user clicks
// elsewhere or presses Escape; or, where it cannot sit by the item (no tray shows it, or
// Wayland), a small normal window, closed by Escape, its close button or the item's click. It
// takes the keyboard when it opens, so its buttons are reached with Tab.

#include "PanelPresentation.h"
#include "Popover.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <array>
#include <functional>
#include <memory>

class QWidget;

namespace larchwell {

class PanelView;

class PopoverWindow final : public QObject, public Popover {
    Q_OBJECT

  public:
    // `anchor` tells where the tray item is; an empty rectangle places the popup at the
    // pointer, which is where the user just clicked.
    explicit PopoverWindow(std::function<QRect()> anchor,
                           PanelDisplay display = PanelDisplay::current());
    ~PopoverWindow() override;

    void buildPanel(PanelActions actions) override;
    void apply(const PanelContent& content) override;
    void setErrorLine(const PanelLine& line) override;
    void setRefreshEnabled(bool enabled) override;
    bool isShown() const override;
    void show(PanelAnchor anchor) override;
    void close() override;
    void resizeToContent() override;

    // The window that holds the panel: the one shown last, or the popup's before any.
    QWidget* window() const { return current_; }
    PanelPresentation presentation() const { return presentation_; }
    PanelView* panel() const { return panel_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* host(PanelPresentation presentation);
    std::unique_ptr<QWidget> makeHost(PanelPresentation presentation);
    void place();
    void fitToPanel();
    void watchDismissal(QWidget* popup);

    std::function<QRect()> anchor_;
    PanelDisplay display_;
    // One window per presentation, made when first needed; the panel moves to the one shown.
    std::array<std::unique_ptr<QWidget>, 2> hosts_;
    QWidget* current_ = nullptr;
    PanelPresentation presentation_ = PanelPresentation::popup;
    PanelView* panel_ = nullptr;
    // When the popup last closed because the user clicked elsewhere.
    QElapsedTimer dismissed_;
    bool dismissalWatched_ = false;
};

} // namespace larchwell
