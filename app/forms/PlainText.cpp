#include "PlainText.h"

#include <QLabel>
#include <QTextDocument>

namespace kelvaris {

QLabel* NewPlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QString PlainToolTip(const QString& text)
{
    // The tip itself keeps the text on one line, as it shows a plain one.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

} // namespace kelvaris
