#pragma once

#include <QDialog>
#include <QRect>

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
    // A note owned by `parent` (it stays above it), centred on `over` (the
    // main window's place and content size) and kept on the main screen.
    explicit FirstLaunchWindow(QWidget* parent = nullptr, const QRect& over = QRect());
    ~FirstLaunchWindow() override;

    QPushButton* btnClose() const { return mBtnClose; }
    QLabel* stMsg() const { return mStMsg; }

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
    void Event_Open(const QRect& over);

    QPushButton* mBtnClose = nullptr;
    QLabel* mStMsg = nullptr;
    bool mClosing = false;
};

// The accessor: the open note, or a new one owned by `parent` and centred on
// `over` (see the constructor).
class FirstLaunchWindow* FirstLaunchWindow(QWidget* parent = nullptr, const QRect& over = QRect());
