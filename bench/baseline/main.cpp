// larchwell-bench-baseline: the least a Qt tray utility can be, to measure Larchwell against.
// A tray icon drawn as a ring, a tooltip, a context menu and a small popup (a label, a
// progress bar, a button) that a click opens. No timer, no network, no thread of its own;
// SIGTERM ends it. It shows no words: the figures and symbols stand in for a real text.

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

namespace {

const QString figure = QStringLiteral("42%");

// Drawn, as a tray utility's icon usually is: a ring, filled to the figure.
QIcon drawnIcon() {
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap pixmap(QSize(22, 22) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(3, 3, 16, 16);
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 3));
    painter.drawEllipse(ring);
    painter.setPen(QPen(QColor(0x34, 0xa8, 0x53), 3));
    painter.drawArc(ring, 90 * 16, -42 * 360 * 16 / 100);
    return QIcon(pixmap);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Baseline"));
    QApplication::setQuitOnLastWindowClosed(false);

    // The item first, as a tray utility shows itself before it fills its panel.
    QMenu menu;
    QSystemTrayIcon tray(drawnIcon());
    tray.setToolTip(figure);
    tray.setContextMenu(&menu);
    tray.show();

    QWidget popup(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&popup);
    layout->addWidget(new QLabel(figure));
    auto* bar = new QProgressBar;
    bar->setValue(42);
    layout->addWidget(bar);
    auto* close = new QPushButton(popup.style()->standardIcon(QStyle::SP_DialogCloseButton), {});
    QObject::connect(close, &QPushButton::clicked, &popup, &QWidget::hide);
    layout->addWidget(close);
    // Laid out now, as a tray utility fills its panel before the first click.
    popup.adjustSize();

    QObject::connect(menu.addAction(QStringLiteral("↻")), &QAction::triggered, bar,
                     [bar] { bar->setValue(bar->value() == 42 ? 43 : 42); });
    menu.addSeparator();
    QObject::connect(menu.addAction(QStringLiteral("✕")), &QAction::triggered, &application,
                     &QCoreApplication::quit);
    QObject::connect(&tray, &QSystemTrayIcon::activated, &popup,
                     [&popup](QSystemTrayIcon::ActivationReason reason) {
                         if (reason != QSystemTrayIcon::Trigger)
                             return;
                         popup.move(QCursor::pos());
                         popup.show();
                     });
    return QApplication::exec();
}
