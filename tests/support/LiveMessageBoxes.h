#pragma once

// The application's message boxes as the user meets them: real boxes, in a
// running event loop.
//
// LiveMessageBoxes shows every message through the application's own
// presenter (QtPresenter) and notes each box once it is up, from a timer of
// the event loop the box runs, then presses its default button. A box asked
// for once the quit request has ended the event loops returns without a turn
// of its loop and is never noted: it never came up. Folder choosers are
// answered from a queue, as RecordingPresenter answers them.
//
// RunFromEventLoop() runs a command the way a menu command runs: from the
// application's event loop, which it starts and which ends when the command
// has returned or the quit request has ended it.

#include "shell/Presenter.h"
#include "shell/QtPresenter.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QQueue>
#include <QTimer>

#include <functional>

namespace testsupport {

class LiveMessageBoxes final : public Presenter {
public:
    struct Box {
        QString message;
        QString explanation;
    };

    LiveMessageBoxes()
    {
        Presenter::install(this);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { Look(); });
        mTimer.start(10);
    }
    ~LiveMessageBoxes() override { Presenter::install(nullptr); }

    // Answers for the folder choosers, used in order; none: cancelled.
    QQueue<QString> folderAnswers;
    // Runs while a box is up, before it is answered.
    std::function<void(const Box&)> onBox;
    // Runs once for each other modal window when it is up (a dialog the
    // command opened), from the loop that window runs.
    std::function<void(QWidget*)> onWindow;

    // The boxes asked for, and those of them that came up, in order.
    QList<Box> asked;
    QList<Box> shown;

    // The messages of `boxes` (asked or shown).
    static QStringList Messages(const QList<Box>& boxes)
    {
        QStringList texts;
        for (const Box& box : boxes)
            texts.append(box.message);
        return texts;
    }

    int showMessage(const Message& message) override
    {
        asked.append({message.message, message.explanation});
        mOpen.append(asked.last());
        const int answer = mBoxes.showMessage(message);
        mOpen.removeLast();
        return answer;
    }
    QString chooseFolder(const FolderRequest&) override
    {
        return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
    }
    bool openUrl(const QUrl&) override { return true; }
    void playSound(QSoundEffect&) override {}

private:
    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || mSeen.contains(modal))
            return;
        mSeen.append(modal);
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            if (onWindow)
                onWindow(modal);
            return;
        }
        // The texts as asked for: the box breaks them into lines of its own.
        const Box seen = mOpen.isEmpty() ? Box{box->text(), box->informativeText()} : mOpen.last();
        shown.append(seen);
        if (onBox)
            onBox(seen);
        if (QPushButton* button = box->defaultButton())
            button->click();
        else
            box->reject();
    }

    QtPresenter mBoxes;
    // The boxes being shown, the innermost last.
    QList<Box> mOpen;
    QTimer mTimer;
    QList<QPointer<QWidget>> mSeen;
};

// Runs `command` from the application's event loop and returns once it has
// returned, or the quit request has ended the loop.
inline void RunFromEventLoop(const std::function<void()>& command)
{
    QTimer::singleShot(0, qApp, [&command] {
        command();
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
}

}  // namespace testsupport
