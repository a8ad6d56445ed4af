#pragma once
// The popover: a frameless window next to the tray item holding the panel, closed when the
// user clicks elsewhere or presses Escape. It takes the keyboard when it opens, so its buttons
// are reached with Tab.

#include "Popover.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <functional>
#include <memory>

class QScreen;
class QWidget;

namespace larchwell {

class PanelView;

class PopoverWindow final : public QObject, public Popover {
    Q_OBJECT

  public:
    // How the popover goes when the user clicks elsewhere.
    enum class Dismissal {
        // A grabbing popup, which Qt closes on a press outside it (X11).
        outsidePress,
        // Wayland: a plain frameless window, closed when the application loses the focus;
        // there is no grab nor global position for a window without a parent.
        deactivation,
    };
    static Dismissal platformDismissal();

    // `anchor` tells where the tray item is; an empty rectangle places the window at the
    // pointer, which is where the user just clicked.
    explicit PopoverWindow(std::function<QRect()> anchor,
                           Dismissal dismissal = platformDismissal());
    ~PopoverWindow() override;

    void buildPanel(PanelActions actions) override;
    void apply(const PanelContent& content) override;
    void setErrorLine(const PanelLine& line) override;
    void setHistory(const HistoryContent& content) override;
    void setRefreshEnabled(bool enabled) override;
    bool isShown() const override;
    void show() override;
    void close() override;
    void resizeToContent() override;

    QWidget* window() const { return window_.get(); }
    PanelView* panel() const { return panel_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();
    void fitToPanel();
    // The screen of the tray item, else of the pointer, else the primary one.
    QScreen* screenNearItem() const;

    std::function<QRect()> anchor_;
    std::unique_ptr<QWidget> window_;
    PanelView* panel_ = nullptr;
    // When the window last closed because the user clicked elsewhere (or, on Wayland, the
    // application lost the focus).
    QElapsedTimer dismissed_;
};

} // namespace larchwell
