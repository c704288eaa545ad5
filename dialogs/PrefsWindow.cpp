/*
 * Builds the preferences dialog in a fixed order: the constructor registers it as the open one,
 * lays out the window, makes the controls and fills them from the stored settings. OK reloads the
 * settings and stores both check boxes. It updates Globals::RatingSound only when that store
 * succeeds; a failure shows an error and keeps the dialog open. The two database buttons ask
 * Presenter for a folder and hand it to a DatabaseBackup made for that one click.
 */
#include "dialogs/PrefsWindow.h"

#include "dialogs/DatabaseBackup.h"
#include "dialogs/PictureCanvas.h"
#include "model/Settings.h"
#include "shell/AppResources.h"
#include "shell/Globals.h"
#include "shell/Presenter.h"
#include "shell/SupMisc.h"
#include "shell/SupPrefs.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// QPointer clears itself when the open dialog is deleted, which WA_DeleteOnClose does on each
// close, so the accessor then builds a new one.
QPointer<class PrefsWindow> gOpen;

}  // namespace

class PrefsWindow* PrefsWindow()
{
    // The constructor sets gOpen itself, so the object made here is what is returned;
    // WA_DeleteOnClose, not the caller, ends it.
    if (!gOpen)
        new class PrefsWindow();
    return gOpen;
}

PrefsWindow::PrefsWindow(QWidget* parent)
    : QDialog(parent)
{
    // gOpen is the only record of the dialog that the accessor keeps.
    gOpen = this;
    Layout();
    CreateControls();
    Event_Open();
}

PrefsWindow::~PrefsWindow() = default;

void PrefsWindow::Layout()
{
    setObjectName(QStringLiteral("PrefsWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Preferences"));
    // CustomizeWindowHint drops the default window buttons, leaving a title and a close box;
    // QDialog rejects on the close box as Cancel does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(374, 143);

    // Comes after setFixedSize, so the centring works from the final 374 by 143 size.
    SupMisc::CenterOnMainScreen(this);
}

void PrefsWindow::CreateControls() { _CreateControls0(); }

void PrefsWindow::_CreateControls0()
{
    auto pushButton = [this](const char* name, const QString& caption, const QRect& geometry) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(geometry);
        // No button becomes the dialog's default, so Return presses neither OK nor Cancel.
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    };
    auto checkBox = [this](const char* name, const QString& caption, const QRect& geometry) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(geometry);
        return box;
    };

    QPushButton* cancel = mBtnCancel = pushButton("btnCancel", QStringLiteral("Cancel"), QRect(274, 103, 80, 20));
    QPushButton* ok = mBtnOK = pushButton("btnOK", QStringLiteral("OK"), QRect(182, 103, 80, 20));

    auto* canvas = mCanvas1 = new PictureCanvas(this);
    canvas->setObjectName(QStringLiteral("Canvas1"));
    canvas->setGeometry(322, 14, 32, 32);

    QCheckBox* confirm = mCbConfirm = checkBox("cbConfirm", QStringLiteral("Confirm deletions"), QRect(20, 14, 139, 20));
    QCheckBox* sound = mCbRatingSound = checkBox("cbRatingSound", QStringLiteral("Play sound when changing rating stars"),
                                QRect(20, 38, 281, 20));

    QPushButton* backup = mBevelButton1 = pushButton("BevelButton1", QStringLiteral("Backup database"), QRect(20, 70, 135, 22));
    QPushButton* restore = mBevelButton2 = pushButton("BevelButton2", QStringLiteral("Restore database"), QRect(20, 101, 135, 22));
    // The database buttons take no focus, so they stay out of the tab chain below and are reached
    // only by the mouse.
    backup->setFocusPolicy(Qt::NoFocus);
    restore->setFocusPolicy(Qt::NoFocus);

    // Tab runs Cancel, OK, then the two check boxes.
    setTabOrder(cancel, ok);
    setTabOrder(ok, confirm);
    setTabOrder(confirm, sound);

    connect(cancel, &QPushButton::clicked, this, &PrefsWindow::btnCancel_Action);
    connect(ok, &QPushButton::clicked, this, &PrefsWindow::btnOK_Action);
    connect(backup, &QPushButton::clicked, this, &PrefsWindow::BevelButton1_Action);
    connect(restore, &QPushButton::clicked, this, &PrefsWindow::BevelButton2_Action);
}

void PrefsWindow::Event_Open()
{
    const Settings& prefs = SupPrefs::Prefs();
    mCanvas1->SetBackdrop(prefs32());
    mCbConfirm->setChecked(prefs.ConfirmDeletes());
    // The sound is on unless it was turned off, as the main window reads it;
    // a missing value must not turn it off at the next "OK".
    mCbRatingSound->setChecked(prefs.RatingSound());
}

void PrefsWindow::btnOK_Action()
{
    // Read again first: a file that could not be read before may be
    // readable now, and its other lines are written back as they stand.
    SupPrefs::Reload();
    Settings& prefs = SupPrefs::Prefs();
    // Both options are written in one call; after a false result, the message below reads the
    // settings' LastError and Path.
    if (!prefs.StoreOptions(mCbConfirm->isChecked(), mCbRatingSound->isChecked())) {
        // Nothing is taken: the dialog stays open with the user's choice,
        // for another try or Cancel, and the sound stays as the file has it.
        const QString file = prefs.Path().isEmpty() ? QStringLiteral("The preference file")
                                                    : QStringLiteral("The preference file ")
                                                          + QDir::toNativeSeparators(prefs.Path());
        // With an empty path the message names no file: "The preference file could not be written:
        // " followed by the error.
        Globals::ShowErrorMsg(QStringLiteral("Your preferences could not be saved."),
                              file + QStringLiteral(" could not be written: ") + prefs.LastError(), this);
        return;
    }
    // The in-memory flag changes only after the store succeeded, so a failed store leaves it as it
    // was.
    Globals::RatingSound = mCbRatingSound->isChecked();
    // accept closes the dialog, and WA_DeleteOnClose then deletes it.
    accept();
}

void PrefsWindow::btnCancel_Action() { reject(); }

bool PrefsWindow::Event_KeyDown(QKeyEvent* event)
{
    // Only Escape is consumed; it rejects as Cancel does and stores nothing.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return false;
}

void PrefsWindow::keyPressEvent(QKeyEvent* event)
{
    // An ignored key goes on to the parent widget; QDialog::keyPressEvent is not called here, so
    // its own key handling is bypassed.
    if (Event_KeyDown(event))
        event->accept();
    else
        event->ignore();
}

QString PrefsWindow::ChooseFolder(const QString& title)
{
    // While DlgFolder is empty the chooser starts in the Documents folder; after that it starts at
    // the last folder chosen.
    if (DlgFolder.isEmpty())
        DlgFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    Presenter::FolderRequest request;
    request.title = title;
    request.actionCaption = QStringLiteral("Select");
    request.startFolder = Presenter::StartFolder(DlgFolder);
    request.parent = this;
    const QPointer<class PrefsWindow> self(this);
    const QString chosen = Presenter::current().chooseFolder(request);
    // The dialog may have been closed (and deleted) while the chooser ran.
    if (!self || chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return QString();
    // The start folder is kept only for a real, existing folder, so a cancelled or invalid choice
    // keeps the previous one.
    DlgFolder = chosen;
    return chosen;
}

void PrefsWindow::BevelButton1_Action()
{
    const QString folder = ChooseFolder(QStringLiteral("Backup to"));
    if (folder.isEmpty())
        return;
    // A temporary DatabaseBackup parented on the dialog backs up into the chosen folder.
    DatabaseBackup(this).Backup(folder);
}

void PrefsWindow::BevelButton2_Action()
{
    const QString folder = ChooseFolder(QStringLiteral("Restore from folder"));
    if (folder.isEmpty())
        return;
    DatabaseBackup restore(this);
    // The restore is given the opener's callbacks as they stand at this click.
    restore.openDatabase = openDatabase;
    restore.displayData = displayData;
    restore.Restore(folder);
}
