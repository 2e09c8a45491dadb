/*
 * Adapts the engines' TProgressGauge calls to one QProgressBar that the gauge does not own. Every
 * setting passes straight to the bar; the text and value setters also format or repaint it.
 */
#include "ProgressGauge.h"

#include <QProgressBar>

namespace kelvaris {

void TProgressBarGauge::SetProgressText(const std::string& text)
{
    // An empty text shows only the percentage; otherwise the text comes first, as in "Loading
    // 40%".
    Bar->setFormat(text.empty() ? QStringLiteral("%p%") : QString::fromStdString(text) + QStringLiteral(" %p%"));
    Bar->setTextVisible(true);
}

void TProgressBarGauge::SetEnabled(bool enabled) { Bar->setEnabled(enabled); }

void TProgressBarGauge::SetVisible(bool visible)
{
    Bar->setVisible(visible);
    // Repaints now rather than waiting for the event loop, for the same reason SetValue does.
    Bar->repaint();
}

void TProgressBarGauge::SetMinValue(int value) { Bar->setMinimum(value); }
void TProgressBarGauge::SetMaxValue(int value) { Bar->setMaximum(value); }

void TProgressBarGauge::SetValue(int value)
{
    Bar->setValue(value);
    // A hidden bar is not repainted, though its value still changes.
    if (Bar->isVisible()) Bar->repaint();
}

} // namespace kelvaris
