// larchwell-bench-baseline: the least a Qt tray utility can be, to measure Larchwell against.
// A tray icon drawn as a ring, a tooltip, a context menu and a small popup (a label, a
// progress bar, a button) that a click opens. No timer, no network, no thread of its own;
// SIGTERM ends it. It shows no words: the figures and symbols stand in for a real text.
//
// Built with LARCHWELL_BENCH_HTTPS (larchwell-bench-baseline-https), `--get URL` also fetches
// URL once over HTTPS through libcurl when it starts and keeps the handle (its connection, TLS
// state and trust store): the memory floor of a Qt tray program that speaks HTTPS. The bare
// tray does not even load libcurl.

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
#ifdef LARCHWELL_BENCH_HTTPS
#include <cstring>
#include <curl/curl.h>
#endif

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

#ifdef LARCHWELL_BENCH_HTTPS
size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// One GET, its handle kept for the life of the process.
CURL* fetchOnce(const char* url) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_perform(handle);
    return handle;
}
#endif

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

#ifdef LARCHWELL_BENCH_HTTPS
    CURL* kept = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--get") == 0)
        kept = fetchOnce(argv[2]);
#endif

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
    const int status = QApplication::exec();
#ifdef LARCHWELL_BENCH_HTTPS
    if (kept)
        curl_easy_cleanup(kept);
#endif
    return status;
}
