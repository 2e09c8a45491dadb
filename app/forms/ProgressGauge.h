// The engines' load gauge shown on a progress bar of the window.
#pragma once

#include "Patterns.h"

class QProgressBar;

namespace kelvaris {

class TProgressBarGauge : public TProgressGauge {
public:
    explicit TProgressBarGauge(QProgressBar* bar) : Bar(bar) {}

    void SetProgressText(const std::string& text) override;
    void SetEnabled(bool enabled) override;
    void SetVisible(bool visible) override;
    void SetMinValue(int value) override;
    void SetMaxValue(int value) override;
    // Repaints the bar at once: the load runs on the GUI thread, and a full
    // event pump here would let commands in while engines are half built.
    void SetValue(int value) override;

private:
    QProgressBar* Bar;
};

} // namespace kelvaris
