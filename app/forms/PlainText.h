// Captions come from a language table that users share, and messages name
// files and database values. Qt takes a text that looks like HTML as rich
// text: "<b>x</b>" would be bold, and an <img> would load the file it names
// (a named pipe there waits for good). Every label and tip that shows such
// a text is made here.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace kelvaris {

// A label that shows its text as it is, whatever it looks like.
QLabel* NewPlainLabel(const QString& text, QWidget* parent);

// The tool tip that shows text as it is. Qt offers no plain format for tips:
// a text it would take for HTML goes as escaped HTML, any other unchanged.
QString PlainToolTip(const QString& text);

} // namespace kelvaris
