#include "PopoverWindow.h"

#include "LayerShellPlacement.h"
#include "Localization.h"
#include "PanelAccessibility.h"
#include "PanelView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace larchwell {

namespace {

// A click on the tray item that took the focus away, and so closed the popup (or the layer
// surface), comes back as the item's activation a moment later; it must not open it again.
constexpr qint64 dismissalEchoMs = 300;

std::size_t indexOf(PanelPresentation presentation) {
    return static_cast<std::size_t>(presentation);
}

} // namespace

PopoverWindow::PopoverWindow(std::function<TrayItemPlace()> itemPlace, PanelDisplay display)
    : itemPlace_(std::move(itemPlace)), display_(display) {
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
    } else if (presentation == PanelPresentation::layerSurface) {
        made = std::make_unique<QWidget>(nullptr, LayerShellPlacement::windowFlags);
        made->setWindowTitle(QString::fromStdString(L("title.home")));
        // No grab tells a layer surface of a click in another client's window; losing the
        // keyboard does.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this, host = made.get()](Qt::ApplicationState state) {
                    if (state != Qt::ApplicationActive && host->isVisible())
                        dismiss();
                });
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
    if (panel_ || actions_)
        return;
    // Made when first needed: its widgets, and the fonts they measure, would otherwise hold up
    // the tray item, whose registration waits for the event loop.
    actions_ = std::move(actions);
}

PanelView* PopoverWindow::panel() {
    if (panel_ || !actions_)
        return panel_;
    PanelActions actions = *std::exchange(actions_, std::nullopt);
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
    wire(&PanelView::examineClicked, std::move(actions.examine));
    wire(&PanelView::emptyTrashClicked, std::move(actions.emptyTrash));
    // Tooltips are held back on a layer surface (eventFilter).
    for (QWidget* child : panel_->findChildren<QWidget*>())
        child->installEventFilter(this);
    panel_->setRefreshEnabled(refreshEnabled_);
    return panel_;
}

void PopoverWindow::apply(const PanelContent& content) {
    if (PanelView* made = panel())
        made->apply(content);
}

void PopoverWindow::setErrorLine(const PanelLine& line) {
    if (PanelView* made = panel())
        made->setErrorLine(line);
}

void PopoverWindow::setHistory(const HistoryContent& content) {
    if (PanelView* made = panel())
        made->setHistory(content);
}

void PopoverWindow::setRefreshEnabled(bool enabled) {
    refreshEnabled_ = enabled;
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
    panel();
    if (anchor == PanelAnchor::trayItem)
        learnLayerShell();
    const PanelPresentation wanted = panelPresentation(anchor, display_);
    QWidget* target = host(wanted);
    if (target != current_) {
        hideHost(current_);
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
    if (presentation_ == PanelPresentation::layerSurface) {
        if (!showLayerSurface(target)) {
            // Qt gave the window no surface of its own to take the layer role: the normal
            // window from now on.
            display_.layerShell = false;
            show(anchor);
            return;
        }
    } else {
        // A window the user minimised comes back, never left out of sight.
        target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
        target->show();
        target->raise();
    }
    target->activateWindow();
    // The keyboard starts on the first button; no focus frame shows until Tab is used.
    if (panel_)
        panel_->focusFirstButton();
}

// Once, when the item first asks for the panel, not at start-up: the answer costs round trips
// to the compositor.
void PopoverWindow::learnLayerShell() {
    if (placement_ || display_.layerShell == false)
        return;
    placement_ = LayerShellPlacement::create();
    display_.layerShell = placement_ != nullptr;
    if (placement_)
        placement_->setOutsideClick([this] {
            QTimer::singleShot(0, this, [this] {
                if (host(PanelPresentation::layerSurface)->isVisible())
                    dismiss();
            });
        });
}

// False where the window has no surface to give the layer role.
bool PopoverWindow::showLayerSurface(QWidget* host) {
    if (host->isVisible())
        return true; // its surface has the role already
    host->show();
    const QPoint click = itemPlace_ ? itemPlace_().click : QPoint();
    if (placement_->attach(host->windowHandle(), host->size(), click))
        return true;
    host->hide();
    return false;
}

void PopoverWindow::hideHost(QWidget* host) {
    // The layer surface goes before the window's surface, which hiding takes.
    if (placement_ && host == hosts_[indexOf(PanelPresentation::layerSurface)].get())
        placement_->detach();
    host->hide();
}

// The layer surface closed by a click elsewhere, whose echo on the tray item must not reopen
// it.
void PopoverWindow::dismiss() {
    hideHost(host(PanelPresentation::layerSurface));
    dismissed_.start();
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
            hideHost(host.get());
    dismissed_.invalidate(); // closed by us, not by a click elsewhere
}

// A hidden panel is fitted when it is shown: fitting asks the display where the pointer is, and
// every poll changes the content.
void PopoverWindow::resizeToContent() {
    if (!panel_ || !current_->isVisible())
        return;
    fitToPanel();
    if (presentation_ == PanelPresentation::popup)
        place();
    else if (presentation_ == PanelPresentation::layerSurface)
        placement_->resize(current_->size());
}

void PopoverWindow::setTrashLine(const PanelTrashLine& line) {
    if (PanelView* made = panel())
        made->setTrashLine(line);
}

// A window of its own, not a child of the popup: a popup loses its grab, and closes, as the
// dialog takes the keyboard. The layer surface closes at once, not when it loses the keyboard a
// moment later: meanwhile the layer that catches clicks elsewhere lies over the dialog. The
// answer comes after the dialog has gone.
void PopoverWindow::confirm(const Confirmation& question, std::function<void(bool)> answer) {
    if (presentation_ == PanelPresentation::layerSurface)
        hideHost(current_);
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromStdString(question.title),
                                QString::fromStdString(question.title));
    box->setObjectName(QStringLiteral("confirmation"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QString::fromStdString(question.text));
    QPushButton* confirm =
        box->addButton(QString::fromStdString(question.confirm), QMessageBox::DestructiveRole);
    QPushButton* cancel =
        box->addButton(QString::fromStdString(question.cancel), QMessageBox::RejectRole);
    // Deleting is never what Return does by accident.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [box, confirm, answer = std::move(answer)] {
        if (answer)
            answer(box->clickedButton() == confirm);
    });
    box->open();
}

// A fixed size: the panel's own, and the reason a tiling compositor floats the window rather
// than stretching it over the screen. On a screen too small for it the chart goes.
void PopoverWindow::fitToPanel() {
    if (!panel_)
        return;
    const QScreen* screen = screenNearItem();
    const QSize room =
        screen ? screen->availableGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    current_->setFixedSize(panel_->fitWithin(room));
}

// Escape reaches the window from whichever of its widgets has the keyboard. Qt shows a tooltip
// as a popup of an xdg surface, which a layer surface is not: it would become a window of its
// own. The buttons keep their accessible names.
bool PopoverWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && presentation_ == PanelPresentation::layerSurface)
        return true;
    if (watched == current_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return false;
}

QScreen* PopoverWindow::screenNearItem() const {
    const QRect item = itemPlace_ ? itemPlace_().item : QRect();
    QScreen* screen = QGuiApplication::screenAt(item.isEmpty() ? QCursor::pos() : item.center());
    return screen ? screen : QGuiApplication::primaryScreen();
}

void PopoverWindow::place() {
    const QRect item = itemPlace_ ? itemPlace_().item : QRect();
    const QPoint at = item.isEmpty() ? QCursor::pos() : item.center();
    QScreen* screen = screenNearItem();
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
