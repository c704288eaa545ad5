#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QKeyEvent;
class QPushButton;
class PictureCanvas;

// The preferences dialog: whether deletions are confirmed and whether the
// rating stars play a sound, and the database backup and restore buttons.
// "OK" stores both options; "Cancel", Escape and the close box store nothing.
// The dialog deletes itself when closed, so each use builds a fresh one.
class PrefsWindow : public QDialog {
    Q_OBJECT
public:
    explicit PrefsWindow(QWidget* parent = nullptr);
    ~PrefsWindow() override;

    // The folder in which the next backup or restore chooser starts; empty
    // until the first chooser, which starts in the Documents folder.
    QString DlgFolder;

    QPushButton* btnCancel() const;
    QPushButton* btnOK() const;
    PictureCanvas* Canvas1() const;
    QCheckBox* cbConfirm() const;
    QCheckBox* cbRatingSound() const;
    QPushButton* BevelButton1() const;
    QPushButton* BevelButton2() const;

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
};

// The accessor: the open preferences dialog, or a new one.
class PrefsWindow* PrefsWindow();
