#include "shell/Presenter.h"

#include "shell/QtPresenter.h"

#include <QDir>
#include <QFileInfo>

namespace {
Presenter* gInstalled = nullptr;
}

Presenter::~Presenter() = default;

QString Presenter::StartFolder(const QString& designed)
{
    // A chooser opened on a missing folder shows its parent with the missing
    // name typed in, and its action button greyed out.
    if (!designed.isEmpty() && QDir::isAbsolutePath(designed)) {
        QString path = QDir::cleanPath(QDir::fromNativeSeparators(designed));
        for (;;) {
            if (QFileInfo(path).isDir())
                return QDir::toNativeSeparators(path);
            const QString parent = QFileInfo(path).path();
            if (parent == path)
                break;
            path = parent;
        }
    }
    return QDir::toNativeSeparators(QDir::homePath());
}

Presenter& Presenter::current()
{
    if (gInstalled)
        return *gInstalled;
    static QtPresenter defaultPresenter;
    return defaultPresenter;
}

void Presenter::install(Presenter* presenter)
{
    gInstalled = presenter;
}
