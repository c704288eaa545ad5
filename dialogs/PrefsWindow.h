#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QKeyEvent;
class QPushButton;
class PictureCanvas;

// The preferences dialog: whether deletions are confirmed and whether the
// rating stars play a sound, and the database backup and restore buttons.
// "OK" stores both options; when they cannot be stored it says so and the
// dialog stays open. "Cancel", Escape and the close box store nothing.
// The dialog deletes itself when closed, so each use builds a fresh one.
class PrefsWindow : public QDialog {
    Q_OBJECT
public:
    explicit PrefsWindow(QWidget* parent = nullptr);
    ~PrefsWindow() override;

    // The folder in which the next backup or restore chooser starts; empty
    // until the first chooser, which starts in the Documents folder.
    QString DlgFolder;

    // What the restore is handed by the dialog's opener: opening the
    // database again once the restored data is in place, and showing the
    // restored decisions.
    std::function<void()> openDatabase;
    std::function<void()> displayData;

    QPushButton* btnCancel() const { return mBtnCancel; }
    QPushButton* btnOK() const { return mBtnOK; }
    PictureCanvas* Canvas1() const { return mCanvas1; }
    QCheckBox* cbConfirm() const { return mCbConfirm; }
    QCheckBox* cbRatingSound() const { return mCbRatingSound; }
    QPushButton* BevelButton1() const { return mBevelButton1; }
    QPushButton* BevelButton2() const { return mBevelButton2; }

public slots:
    void btnCancel_Action();
    void btnOK_Action();
    // Backup database.
    void BevelButton1_Action();
    // Restore database.
    void BevelButton2_Action();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void Event_Open();
    // True when the key was consumed.
    bool Event_KeyDown(QKeyEvent* event);
    // Shows the folder chooser; the chosen existing folder, or empty text.
    QString ChooseFolder(const QString& title);

    QPushButton* mBtnCancel = nullptr;
    QPushButton* mBtnOK = nullptr;
    PictureCanvas* mCanvas1 = nullptr;
    QCheckBox* mCbConfirm = nullptr;
    QCheckBox* mCbRatingSound = nullptr;
    QPushButton* mBevelButton1 = nullptr;
    QPushButton* mBevelButton2 = nullptr;
};

// The accessor: the open preferences dialog, or a new one.
class PrefsWindow* PrefsWindow();
