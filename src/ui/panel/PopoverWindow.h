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

class QWidget;

namespace larchwell {

class LayerShellPlacement;
class PanelView;

// Where the tray item is: its rectangle where the tray tells it (XEmbed), and the point a
// host gave with its click (StatusNotifierItem), null where it gave none.
struct PopoverAnchor {
    PopoverAnchor(QRect item = {}, QPoint click = {}) : item(item), click(click) {}
    QRect item;
    QPoint click;
};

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
        // Wayland with layer shell: anchored beside the host's click, closed by a press
        // outside it or when the application loses the focus; else as `deactivation`.
        layerSurface,
    };
    static Dismissal platformDismissal();

    // `anchor` tells where the tray item is; an empty rectangle places the window at the
    // pointer, which is where the user just clicked.
    explicit PopoverWindow(std::function<PopoverAnchor()> anchor,
                           Dismissal dismissal = platformDismissal());
    ~PopoverWindow() override;

    void buildPanel(PanelActions actions) override;
    void apply(const PanelContent& content) override;
    void setErrorLine(const PanelLine& line) override;
    void setRefreshEnabled(bool enabled) override;
    bool isShown() const override;
    void show() override;
    void close() override;
    void resizeToContent() override;

    QWidget* window() const { return window_.get(); }
    PanelView* panel() const { return panel_; }
    // Whether the popover is a layer-shell surface.
    bool isLayerSurface() const { return placement_ != nullptr; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();
    void fitToPanel();
    void dismiss();
    void hideWindow();

    std::function<PopoverAnchor()> anchor_;
    std::unique_ptr<QWidget> window_;
    // Goes before the window, whose surface it refers to.
    std::unique_ptr<LayerShellPlacement> placement_;
    PanelView* panel_ = nullptr;
    // When the window last closed because the user clicked elsewhere (or, on Wayland, the
    // application lost the focus).
    QElapsedTimer dismissed_;
};

} // namespace larchwell
