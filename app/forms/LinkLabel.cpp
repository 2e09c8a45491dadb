#include "LinkLabel.h"

#include <QApplication>

namespace kelvaris {

TLinkLabel::TLinkLabel(const QUrl& url, QWidget* parent) : QLabel(parent), Url(url)
{
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

void TLinkLabel::setCaption(const QString& text)
{
    Caption = text;
    ShowLink();
}

void TLinkLabel::ShowLink()
{
    // An underlined link in the skin's link colour, which a dark skin keeps
    // light enough to read.
    ensurePolished();
    const QColor colour =
        qApp->styleSheet().isEmpty() ? QColor(0x06, 0x45, 0xad) : palette().color(QPalette::WindowText);
    setText(QString("<a href=\"%1\" style=\"color:%2; text-decoration:underline\">%3</a>")
                .arg(Url.toString().toHtmlEscaped(), colour.name(), Caption.toHtmlEscaped()));
}

} // namespace kelvaris
