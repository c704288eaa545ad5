#pragma once

#include "shell/Presenter.h"

// The default presenter: real Qt message boxes, QFileDialog, QDesktopServices
// and QSoundEffect.
class QtPresenter final : public Presenter {
public:
    int showMessage(const Message& message) override;
    QString chooseFolder(const FolderRequest& request) override;
    bool openUrl(const QUrl& url) override;
    void playSound(QSoundEffect& sound) override;
};
