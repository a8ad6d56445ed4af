#include "PopoverWindow.h"

#include "LayerShellPlacement.h"
#include "Localization.h"
#include "PanelAccessibility.h"
#include "PanelView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace larchwell {

namespace {

// A click on the tray item that took the focus away, and so closed the popover, comes back as
// the item's activation a moment later; it must not open the popover again.
constexpr qint64 dismissalEchoMs = 300;

} // namespace

PopoverWindow::Dismissal PopoverWindow::platformDismissal() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
               ? Dismissal::layerSurface
               : Dismissal::outsidePress;
}

PopoverWindow::PopoverWindow(std::function<PopoverAnchor()> anchor, Dismissal dismissal)
    : anchor_(std::move(anchor)) {
    installPanelAccessibility();
    if (dismissal == Dismissal::layerSurface) {
        placement_ = LayerShellPlacement::create();
        if (!placement_)
            dismissal = Dismissal::deactivation;
    }
    // Tiling compositors float a window whose size is fixed (fitToPanel).
    const Qt::WindowFlags flags =
        placement_ ? LayerShellPlacement::windowFlags
                   : (dismissal == Dismissal::outsidePress ? Qt::Popup : Qt::Dialog) |
                         Qt::FramelessWindowHint;
    window_ = std::make_unique<QWidget>(nullptr, flags);
    window_->setWindowTitle(QString::fromStdString(L("title.home")));
    window_->installEventFilter(this);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    if (dismissal == Dismissal::outsidePress) {
        // Qt closes the popup on the press; a tray host that acts on the release (XFCE's)
        // then activates the item: that echo must not open the popover again.
        window_->winId(); // the native window, whose visibility tells
        connect(window_->windowHandle(), &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                dismissed_.start();
        });
    } else {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state != Qt::ApplicationActive && window_->isVisible())
                        dismiss();
                });
    }
    if (placement_)
        placement_->setOutsideClick([this] {
            QTimer::singleShot(0, this, [this] {
                if (window_->isVisible())
                    dismiss();
            });
        });
}

PopoverWindow::~PopoverWindow() = default;

void PopoverWindow::buildPanel(PanelActions actions) {
    if (panel_)
        return;
    panel_ = new PanelView(window_.get());
    window_->layout()->addWidget(panel_);
    const auto wire = [this](auto signal, std::function<void()> action) {
        connect(panel_, signal, this, [action = std::move(action)] {
            if (action)
                action();
        });
    };
    wire(&PanelView::refreshClicked, std::move(actions.refresh));
    wire(&PanelView::preferencesClicked, std::move(actions.preferences));
    wire(&PanelView::quitClicked, std::move(actions.quit));
    // Qt shows a tooltip as a popup of an xdg surface, which a layer surface is not: it would
    // become a window of its own. The buttons keep their accessible names.
    if (placement_)
        for (QWidget* child : panel_->findChildren<QWidget*>())
            child->installEventFilter(this);
}

void PopoverWindow::apply(const PanelContent& content) {
    if (panel_)
        panel_->apply(content);
}

void PopoverWindow::setErrorLine(const PanelLine& line) {
    if (panel_)
        panel_->setErrorLine(line);
}

void PopoverWindow::setRefreshEnabled(bool enabled) {
    if (panel_)
        panel_->setRefreshEnabled(enabled);
}

bool PopoverWindow::isShown() const {
    return window_->isVisible();
}

void PopoverWindow::show() {
    if (dismissed_.isValid() && dismissed_.elapsed() < dismissalEchoMs) {
        dismissed_.invalidate();
        return;
    }
    fitToPanel();
    if (placement_ && window_->isVisible()) {
        // Its surface has the layer role already.
    } else if (placement_) {
        window_->show();
        const QPoint click = anchor_ ? anchor_().click : QPoint();
        if (!placement_->attach(window_->windowHandle(), window_->size(), click)) {
            window_->hide();
            return;
        }
    } else {
        place();
        window_->show();
        window_->raise();
    }
    window_->activateWindow();
    // The keyboard starts on the first button; no focus frame shows until Tab is used.
    if (panel_)
        panel_->focusFirstButton();
}

void PopoverWindow::close() {
    hideWindow();
    dismissed_.invalidate(); // closed by us, not by a click elsewhere
}

// Closed by a click elsewhere, whose echo on the tray item must not reopen it.
void PopoverWindow::dismiss() {
    hideWindow();
    dismissed_.start();
}

void PopoverWindow::hideWindow() {
    if (placement_)
        placement_->detach();
    window_->hide();
}

void PopoverWindow::resizeToContent() {
    if (!panel_)
        return;
    fitToPanel();
    if (!window_->isVisible())
        return;
    if (placement_)
        placement_->resize(window_->size());
    else
        place();
}

// A fixed size: the panel's own, and the reason a tiling compositor floats the window rather
// than stretching it over the screen.
void PopoverWindow::fitToPanel() {
    if (panel_)
        window_->setFixedSize(panel_->fittingSize());
}

// Escape reaches the window from whichever of its widgets has the keyboard.
bool PopoverWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && placement_)
        return true;
    if (watched == window_.get() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return false;
}

void PopoverWindow::place() {
    const QRect item = anchor_ ? anchor_().item : QRect();
    const QPoint at = item.isEmpty() ? QCursor::pos() : item.center();
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window_->size();
    // Below the item when it sits in the upper half of the screen (a top panel), else above;
    // centred on it, and kept inside the screen's free area.
    const int top = item.isEmpty() ? at.y() : item.bottom() + 1;
    const int bottom = item.isEmpty() ? at.y() : item.top();
    int y = at.y() < area.center().y() ? top : bottom - size.height();
    int x = at.x() - size.width() / 2;
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    window_->move(x, y);
}

} // namespace larchwell
