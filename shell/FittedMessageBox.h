#pragma once

#include <QMessageBox>

// The message box every message and question of the application is shown
// in: its message and explanation are plain text broken into lines at
// spaces only.
class FittedMessageBox final : public QMessageBox {
    Q_OBJECT

public:
    FittedMessageBox(const QString& message, const QString& explanation, QWidget* parent = nullptr);
};
