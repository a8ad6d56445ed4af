#pragma once
// The panel on the screen: a frameless popup next to the tray item, closed when the user clicks
// elsewhere or presses Escape; on Wayland with layer shell, a layer surface under the host's
// click, closed the same way; or, where it cannot sit by the item (no tray shows it, or Wayland
// without layer shell), a small normal window, closed by Escape, its close button or the item's
// click. It takes the keyboard when it opens, so its buttons are reached with Tab.

#include "PanelPresentation.h"
#include "Popover.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QScreen;
class QWidget;

namespace larchwell {

class LayerShellPlacement;
class PanelView;

// Where the tray item is: its rectangle where the tray tells it (XEmbed), and the point a host
// gave with its last click (StatusNotifierItem), null where it gave none.
struct TrayItemPlace {
    TrayItemPlace(QRect item = {}, QPoint click = {}) : item(item), click(click) {}
    QRect item;
    QPoint click;
};

class PopoverWindow final : public QObject, public Popover {
    Q_OBJECT

  public:
    // `itemPlace` tells where the tray item is; without its rectangle the popup opens at the
    // pointer, which is where the user just clicked, and the layer surface at the host's click.
    explicit PopoverWindow(std::function<TrayItemPlace()> itemPlace,
                           PanelDisplay display = PanelDisplay::current());
    ~PopoverWindow() override;

    void buildPanel(PanelActions actions) override;
    void apply(const PanelContent& content) override;
    void setErrorLine(const PanelLine& line) override;
    void setHistory(const HistoryContent& content) override;
    void setRefreshEnabled(bool enabled) override;
    bool isShown() const override;
    void show(PanelAnchor anchor) override;
    void close() override;
    void resizeToContent() override;
    void setTrashLine(const PanelTrashLine& line) override;
    void confirm(const Confirmation& question, std::function<void(bool)> answer) override;

    // The window that holds the panel: the one shown last, or the first choice's before any.
    QWidget* window() const { return current_; }
    PanelPresentation presentation() const { return presentation_; }
    // The panel, made now if it was asked for and not yet needed; none before buildPanel.
    PanelView* panel();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* host(PanelPresentation presentation);
    std::unique_ptr<QWidget> makeHost(PanelPresentation presentation);
    void learnLayerShell();
    bool showLayerSurface(QWidget* host);
    void hideHost(QWidget* host);
    void dismiss();
    void place();
    void fitToPanel();
    // The screen of the tray item, else of the pointer, else the primary one.
    QScreen* screenNearItem() const;
    void watchDismissal(QWidget* popup);

    std::function<TrayItemPlace()> itemPlace_;
    PanelDisplay display_;
    // One window per presentation, made when first needed; the panel moves to the one shown.
    std::array<std::unique_ptr<QWidget>, 3> hosts_;
    // Made when the compositor is found to offer layer shell. Goes before the hosts, one of
    // whose surfaces its layer surface may refer to.
    std::unique_ptr<LayerShellPlacement> placement_;
    QWidget* current_ = nullptr;
    PanelPresentation presentation_ = PanelPresentation::popup;
    PanelView* panel_ = nullptr;
    // What the panel is built with once it is first needed, and the state of its refresh button
    // until then.
    std::optional<PanelActions> actions_;
    bool refreshEnabled_ = true;
    // When the popup or the layer surface last closed because the user clicked elsewhere.
    QElapsedTimer dismissed_;
    bool dismissalWatched_ = false;
};

} // namespace larchwell
