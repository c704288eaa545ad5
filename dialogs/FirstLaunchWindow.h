#pragma once

#include <QDialog>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QPushButton;

// The first-launch note: a short modal note over the main window on where
// the buttons for decisions and reasons are. It has no close box; only its
// Close button closes it.
class FirstLaunchWindow : public QDialog {
    Q_OBJECT
public:
    explicit FirstLaunchWindow(QWidget* parent = nullptr);
    ~FirstLaunchWindow() override;

    QPushButton* btnClose() const;
    QLabel* stMsg() const;

    // The note's text: three paragraphs with an empty line between them.
    static QString MessageText();

    // The open note, or nullptr; never builds one.
    static FirstLaunchWindow* Existing();

public slots:
    void btnClose_Action();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Event_Open();

    bool mClosing = false;
};

// The accessor: the open note, or a new one.
class FirstLaunchWindow* FirstLaunchWindow();
