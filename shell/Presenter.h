#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QSoundEffect;

// Everything the application shows or asks outside its own windows goes
// through one Presenter: message boxes and questions, the folder chooser,
// opening an address in the browser or mail program, and playing a sound.
// The default presenter shows real Qt dialogs; tests install a recorder with
// scripted answers (tests/support/RecordingPresenter.h).
class Presenter {
public:
    enum class Icon { None, Caution, Note, Question };

    // The title of every box that has none of its own.
    static inline const QString kBoxTitle = QStringLiteral("Trevalune");

    // One modal message box. `buttons` are the captions, the first one being
    // the action button; `defaultButton` indexes `buttons`. With a parent the
    // box is attached to that window, otherwise it is modal for the whole
    // application.
    struct Message {
        Icon icon = Icon::None;
        QString title = kBoxTitle;
        QString message;
        QString explanation;
        QStringList buttons{QStringLiteral("OK")};
        int defaultButton = 0;
        QPointer<QWidget> parent;
    };

    // A modal folder chooser.
    struct FolderRequest {
        QString title;
        QString prompt;
        QString actionCaption;
        QString startFolder;
        QPointer<QWidget> parent;
    };

    virtual ~Presenter();

    // Shows the box and returns the index of the pressed button (-1 when the
    // box was closed some other way).
    virtual int showMessage(const Message& message) = 0;

    // Returns the chosen folder's native path, or empty text when cancelled.
    virtual QString chooseFolder(const FolderRequest& request) = 0;

    // Asks the desktop to open the address; false when it could not.
    virtual bool openUrl(const QUrl& url) = 0;

    // Starts one play of the sound; never waits for it.
    virtual void playSound(QSoundEffect& sound) = 0;

    // The folder a chooser is to start in: `designed` when it is an existing
    // folder, else its nearest existing parent, else the home folder.
    static QString StartFolder(const QString& designed);

    // The presenter in use: the installed one, else the Qt default.
    static Presenter& current();

    // Installs a presenter (nullptr restores the default). The caller keeps
    // ownership and must uninstall it before destroying it.
    static void install(Presenter* presenter);
};
