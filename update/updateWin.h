#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class versioncheck;

// The update checker's window: a small floating window in which the user
// starts a check and follows it. The status line, the amount received, the
// progress bar and the two buttons follow the check; the one-column list
// `Log`, placed below the visible area, keeps a row for every step.
//
// The window owns the one check that runs in it: starting a new check, or
// closing the window, abandons the previous check quietly (its partial file
// is deleted and it shows nothing more).
class updateWin : public QWidget {
    Q_OBJECT
public:
    explicit updateWin(QWidget* parent = nullptr);
    ~updateWin() override;

    // The controls, by their designed names.
    QLabel* StaticText1() const { return mStaticText1; }
    QLabel* Status() const { return mStatus; }
    QProgressBar* ProgressBar1() const { return mProgressBar1; }
    QPushButton* stopDone() const { return mStopDone; }
    QListWidget* Log() const { return mLog; }
    QLabel* StaticText3() const { return mStaticText3; }
    QPushButton* startTry() const { return mStartTry; }

    // Appends one row to the log; the text of its last row (empty when none).
    void appendLog(const QString& row);
    QString lastLogRow() const;
    // Every row of the log, in order.
    QStringList logRows() const;

    // The check that runs in this window, if any.
    versioncheck* checker() const;

    // Set by "Cancel", cleared when a check starts; read by the check.
    bool cancel = false;

public slots:
    void stopDone_Action(QPushButton* button);
    void startTry_Action(QPushButton* button);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void abandonChecker();

    QLabel* mStaticText1 = nullptr;
    QLabel* mStatus = nullptr;
    QProgressBar* mProgressBar1 = nullptr;
    QPushButton* mStopDone = nullptr;
    QListWidget* mLog = nullptr;
    QLabel* mStaticText3 = nullptr;
    QPushButton* mStartTry = nullptr;

    QPointer<versioncheck> mChecker;
};

// The open update window, or a new one, shown at once, centred on the main
// screen, when none is open.
class updateWin* updateWin();
