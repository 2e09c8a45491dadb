// A side panel with a caption bar that rolls it up sideways to a narrow
// strip and unrolls it again.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace kelvaris {

class TRollPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    TRollPanel(int unrolledWidth, QWidget* parent = nullptr);

    QString caption() const;
    void setCaption(const QString& text);

    // The panel's contents go here.
    QVBoxLayout* Contents() const { return Body; }

    bool RolledUp() const { return Rolled; }
    void SetRolledUp(bool rolled);

    QToolButton* RollButton = nullptr;

signals:
    void RollChanged(bool rolledUp);

private:
    QLabel* Title = nullptr;
    QWidget* BodyWidget = nullptr;
    QVBoxLayout* Body = nullptr;
    int UnrolledWidth;
    bool Rolled = false;
};

} // namespace kelvaris
