#pragma once

#include "shell/Presenter.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QUrl>

#include <functional>

// A Presenter for tests: records every message box, folder request, opened
// address and played sound, and answers from scripted queues. It installs
// itself on construction and uninstalls itself on destruction.
//
// Unscripted answers: a message box presses its default button, the folder
// chooser is cancelled, openUrl succeeds.
class RecordingPresenter final : public Presenter {
public:
    struct Shown {
        Icon icon;
        QString title;
        QString message;
        QString explanation;
        QStringList buttons;
        int defaultButton;
        QWidget* parent;
    };

    RecordingPresenter() { Presenter::install(this); }
    ~RecordingPresenter() override { Presenter::install(nullptr); }

    // Scripted answers, used in order.
    QQueue<int> buttonAnswers;        // index of the button to press
    QQueue<QString> folderAnswers;    // folder path, or empty to cancel
    bool openUrlSucceeds = true;
    // Runs while a message box is "shown" (e.g. to check state at that time).
    std::function<void(const Shown&)> onMessage;

    QList<Shown> messages;
    QList<FolderRequest> folderRequests;
    QList<QUrl> openedUrls;
    int soundsPlayed = 0;

    int showMessage(const Message& m) override
    {
        Shown shown{m.icon, m.title, m.message, m.explanation, m.buttons, m.defaultButton, m.parent.data()};
        messages.append(shown);
        if (onMessage)
            onMessage(shown);
        return buttonAnswers.isEmpty() ? m.defaultButton : buttonAnswers.dequeue();
    }

    QString chooseFolder(const FolderRequest& request) override
    {
        folderRequests.append(request);
        return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
    }

    bool openUrl(const QUrl& url) override
    {
        openedUrls.append(url);
        return openUrlSucceeds;
    }

    void playSound(QSoundEffect&) override { ++soundsPlayed; }

    // The texts of the message boxes shown so far.
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const Shown& s : messages)
            texts.append(s.message);
        return texts;
    }

    void clear()
    {
        messages.clear();
        folderRequests.clear();
        openedUrls.clear();
        soundsPlayed = 0;
    }
};
