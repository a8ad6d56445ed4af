#include "PopoverWindow.h"

#include "Localization.h"
#include "PanelAccessibility.h"
#include "PanelView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace larchwell {

namespace {

// A click on the tray item that took the focus away, and so closed the popup, comes back as
// the item's activation a moment later; it must not open the popup again.
constexpr qint64 dismissalEchoMs = 300;

std::size_t indexOf(PanelPresentation presentation) {
    return presentation == PanelPresentation::popup ? 0 : 1;
}

} // namespace

PopoverWindow::PopoverWindow(std::function<QRect()> anchor, PanelDisplay display)
    : anchor_(std::move(anchor)), display_(display) {
    installPanelAccessibility();
    presentation_ = panelPresentation(PanelAnchor::trayItem, display_);
    current_ = host(presentation_);
}

PopoverWindow::~PopoverWindow() = default;

QWidget* PopoverWindow::host(PanelPresentation presentation) {
    std::unique_ptr<QWidget>& slot = hosts_[indexOf(presentation)];
    if (!slot)
        slot = makeHost(presentation);
    return slot.get();
}

std::unique_ptr<QWidget> PopoverWindow::makeHost(PanelPresentation presentation) {
    std::unique_ptr<QWidget> made;
    if (presentation == PanelPresentation::popup) {
        made = std::make_unique<QWidget>(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        made->setWindowTitle(QString::fromStdString(L("title.home")));
    } else {
        // Not a popup: focus moving elsewhere leaves it open, as any window. Its size is
        // fixed (fitToPanel), so a tiling compositor floats it.
        made = std::make_unique<QWidget>(nullptr, Qt::Window);
        made->setWindowTitle(QGuiApplication::applicationDisplayName());
    }
    made->installEventFilter(this);
    auto* layout = new QVBoxLayout(made.get());
    layout->setContentsMargins(0, 0, 0, 0);
    return made;
}

void PopoverWindow::buildPanel(PanelActions actions) {
    if (panel_)
        return;
    panel_ = new PanelView(current_);
    current_->layout()->addWidget(panel_);
    const auto wire = [this](auto signal, std::function<void()> action) {
        connect(panel_, signal, this, [action = std::move(action)] {
            if (action)
                action();
        });
    };
    wire(&PanelView::refreshClicked, std::move(actions.refresh));
    wire(&PanelView::preferencesClicked, std::move(actions.preferences));
    wire(&PanelView::quitClicked, std::move(actions.quit));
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
    return std::any_of(hosts_.begin(), hosts_.end(),
                       [](const auto& host) { return host && host->isVisible(); });
}

void PopoverWindow::show(PanelAnchor anchor) {
    if (dismissed_.isValid() && dismissed_.elapsed() < dismissalEchoMs) {
        dismissed_.invalidate();
        return;
    }
    const PanelPresentation wanted = panelPresentation(anchor, display_);
    QWidget* target = host(wanted);
    if (target != current_) {
        current_->hide();
        if (panel_) {
            target->layout()->addWidget(panel_); // takes it from the other window
            panel_->show();
        }
        current_ = target;
        presentation_ = wanted;
        dismissed_.invalidate(); // hidden by us
    }
    fitToPanel();
    if (presentation_ == PanelPresentation::popup) {
        watchDismissal(target);
        place();
    }
    // A window the user minimised comes back, never left out of sight.
    target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
    target->show();
    target->raise();
    target->activateWindow();
    // The keyboard starts on the first button; no focus frame shows until Tab is used.
    if (panel_)
        panel_->focusFirstButton();
}

// Qt closes the popup on a press outside it; a tray host that acts on the release (XFCE's)
// then activates the item: that echo must not open the popup again. The native window, whose
// visibility tells, is made when the popup first opens: made at start, its window icon would
// arm a timer of Qt's pixmap cache in a program that otherwise sleeps.
void PopoverWindow::watchDismissal(QWidget* popup) {
    if (dismissalWatched_)
        return;
    dismissalWatched_ = true;
    popup->winId();
    connect(popup->windowHandle(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            dismissed_.start();
    });
}

void PopoverWindow::close() {
    for (const auto& host : hosts_)
        if (host)
            host->hide();
    dismissed_.invalidate(); // closed by us, not by a click elsewhere
}

void PopoverWindow::resizeToContent() {
    if (!panel_)
        return;
    fitToPanel();
    if (presentation_ == PanelPresentation::popup && current_->isVisible())
        place();
}

// A fixed size: the panel's own, and the reason a tiling compositor floats the window rather
// than stretching it over the screen.
void PopoverWindow::fitToPanel() {
    if (panel_)
        current_->setFixedSize(panel_->fittingSize());
}

// Escape reaches the window from whichever of its widgets has the keyboard.
bool PopoverWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == current_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return false;
}

void PopoverWindow::place() {
    const QRect item = anchor_ ? anchor_() : QRect();
    const QPoint at = item.isEmpty() ? QCursor::pos() : item.center();
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = current_->size();
    // Below the item when it sits in the upper half of the screen (a top panel), else above;
    // centred on it, and kept inside the screen's free area.
    const int top = item.isEmpty() ? at.y() : item.bottom() + 1;
    const int bottom = item.isEmpty() ? at.y() : item.top();
    int y = at.y() < area.center().y() ? top : bottom - size.height();
    int x = at.x() - size.width() / 2;
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    current_->move(x, y);
}

} // namespace larchwell
