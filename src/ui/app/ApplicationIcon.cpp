#include "ApplicationIcon.h"

#include "BuildConfig.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace larchwell {

QIcon applicationIcon() {
    const QString name = QString::fromUtf8(applicationIdentifier());
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    QSvgRenderer picture(QStringLiteral(":/larchwell/icon.svg"));
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        picture.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace larchwell
