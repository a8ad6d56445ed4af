#include "TrayStatusItem.h"

#include <QTextDocument>
#include <gtest/gtest.h>

namespace larchwell {
namespace {

// A service's user name or error text that looks like markup is shown as the characters it is.
TEST(TrayToolTip, TheServicesWordsNeverBecomeMarkup) {
    const QString cases[] = {
        QStringLiteral("\u2068<b>mallory</b> <img src=\"/etc/passwd\">\u2069: space 40%"),
        QStringLiteral("alice & bob: space 40%, files 3% \u2013 OK"),
        QStringLiteral("<qt>x</qt>"),
    };
    for (const QString& text : cases) {
        QTextDocument shown;
        shown.setHtml(TrayStatusItem::toolTipMarkup(text));
        EXPECT_EQ(shown.toPlainText(), text) << text.toStdString();
        EXPECT_TRUE(Qt::mightBeRichText(TrayStatusItem::toolTipMarkup(text)))
            << "read as markup, so its escapes hold";
    }
}

} // namespace
} // namespace larchwell
