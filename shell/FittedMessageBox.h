#pragma once

#include <QMessageBox>
#include <QStringList>

class QScreen;
class QShowEvent;

// The message box every message and question of the application is shown
// in: its message and explanation are plain text broken into lines at
// spaces only, and the box keeps within its screen with its buttons. While
// their lines do not fit the screen's height, the texts keep their first and
// their last lines with one line "…" between them, the longer text giving
// up its lines first.
class FittedMessageBox final : public QMessageBox {
    Q_OBJECT

public:
    FittedMessageBox(const QString& message, const QString& explanation, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fit();
    void ShowLines(qsizetype kept);
    int FrameHeight() const;
    // The screen the box is shown on.
    const QScreen* ShownOn() const;

    QStringList mMessageLines;
    QStringList mExplanationLines;
    qsizetype mKept = 0;
};
