#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Points HOME (and with it the Documents and Desktop folders) at a folder of
// the test's own while it lives, then restores it.
class ScopedHome {
public:
    explicit ScopedHome(const QString& folder) : mSaved(qgetenv("HOME")), mWasSet(qEnvironmentVariableIsSet("HOME"))
    {
        qputenv("HOME", folder.toLocal8Bit());
    }
    ~ScopedHome()
    {
        if (mWasSet)
            qputenv("HOME", mSaved);
        else
            qunsetenv("HOME");
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    QByteArray mSaved;
    bool mWasSet;
};
