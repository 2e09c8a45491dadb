// A label that shows its caption as a link. The caption is text: it is
// escaped into the link, so that it never reads as HTML, and it arrives
// through the caption property, so the label never holds it unescaped.
#pragma once

#include <QLabel>
#include <QString>
#include <QUrl>

namespace kelvaris {

class TLinkLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    TLinkLabel(const QUrl& url, QWidget* parent = nullptr);

    QString caption() const { return Caption; }
    void setCaption(const QString& text);

    // Draws the link again in the colour of the skin now in use.
    void ShowLink();

private:
    QUrl Url;
    QString Caption;
};

} // namespace kelvaris
