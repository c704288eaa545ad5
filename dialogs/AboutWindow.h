#pragma once

#include <QDialog>

class QKeyEvent;
class QLabel;
class QPushButton;
class PictureCanvas;

// The About box: the application's icon, name and version, the maker's
// copyright line, support e-mail and web links, tagline and icon credit.
// Only "OK" and the close box close it; it handles no keys. It deletes itself
// when closed, so each use builds a fresh one.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
    ~AboutWindow() override;

    QLabel* stProgramName() const { return mStProgramName; }
    QLabel* stVersion() const { return mStVersion; }
    QLabel* stCopyright() const { return mStCopyright; }
    QLabel* stEmail() const { return mStEmail; }
    QLabel* stURL() const { return mStURL; }
    PictureCanvas* Canvas1() const { return mCanvas1; }
    QPushButton* btnOk() const { return mBtnOk; }
    QLabel* stReg() const { return mStReg; }
    QLabel* stIcons() const { return mStIcons; }

public slots:
    void btnOk_Action();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void Event_Open();
    // The links act on the press of the button.
    bool stEmail_MouseDown();
    bool stURL_MouseDown();
    // The links show the pointing finger while the pointer is over them.
    void stEmail_MouseEnter();
    void stEmail_MouseExit();
    void stURL_MouseEnter();
    void stURL_MouseExit();

    QLabel* mStProgramName = nullptr;
    QLabel* mStVersion = nullptr;
    QLabel* mStCopyright = nullptr;
    QLabel* mStEmail = nullptr;
    QLabel* mStURL = nullptr;
    PictureCanvas* mCanvas1 = nullptr;
    QPushButton* mBtnOk = nullptr;
    QLabel* mStReg = nullptr;
    QLabel* mStIcons = nullptr;
};

// The accessor: the open About box, or a new one.
class AboutWindow* AboutWindow();
