/*
 * Keeps one Settings object for the run, read from the preference file at the first Prefs() call
 * or at each Reload(). GetPref and SetPref call Reload first, so each works on the file's present
 * contents and leaves the shared settings matching it. PrefPath derives the file's place anew at
 * every call.
 */
#include "shell/SupPrefs.h"

#include "model/Settings.h"
#include "shell/AppEnvironment.h"
#include "shell/Globals.h"
#include "shell/SupMisc.h"

#include <QDir>
#include <QFileInfo>

namespace SupPrefs {

namespace {

Settings gSettings;
// Set by every Reload, even when the path is empty, so Prefs() reads at most once on its own.
bool gLoaded = false;

// The preference file's path, or empty text when there is no data folder.
QString PrefPath()
{
    const QString name = PrefFileBaseName(AppEnvironment::executableFileName());
    const QString folder = Globals::ContainerFolder();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(name);
}

}  // namespace

QString PrefFileBaseName(const QString& executableName)
{
    QString name = SupMisc::RemoveFromStr(executableName, QStringLiteral(".EXE"), false);
    name = SupMisc::RemoveFromStr(name, QStringLiteral(".exe"), false);
    // Example: "tool.Debug.exe" loses ".exe" and then ".Debug", giving "tool.prefs".
    name = SupMisc::RemoveFromStr(name, QStringLiteral(".Debug"), false);
    return name + QStringLiteral(".prefs");
}

Settings& Prefs()
{
    if (!gLoaded)
        Reload();
    return gSettings;
}

void Reload()
{
    gSettings.Load(PrefPath());
    gLoaded = true;
}

QString GetPref(const QString& key)
{
    Reload();
    return gSettings.Value(key);
}

bool SetPref(const QString& key, const QString& value)
{
    Reload();
    return gSettings.Store(key, value);
}

QString PrefFileName()
{
    const QString path = PrefPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

}  // namespace SupPrefs
