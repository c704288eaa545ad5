#pragma once

#include <QString>

class Settings;

// The preference file: key=value lines in the application-data folder, named
// after the executable (".EXE", ".exe" and ".Debug" removed, ".prefs" added).
//
// The application reads and writes its settings through Prefs(), which reads
// the file once (at its first use, or again by Reload(), as start-up does)
// and writes each change through at once. GetPref, SetPref and PrefFileName
// work on the file itself: each reads it anew, and the settings follow what
// they read and write. Only SetPref reports a failure, as its result.
namespace SupPrefs {

// The value of the first line whose key equals `key`; empty text otherwise.
QString GetPref(const QString& key);
// Stores `value` under `key` (replacing the first such line in place, or
// appending one); a line without "=" stays as it is. The file is rewritten
// through a temporary file, so a failure leaves the old file as it was.
// True when the value was stored; false (Prefs().LastError() says why) when
// the file could not be read or written.
bool SetPref(const QString& key, const QString& value);
// The file's full native path when it exists, else empty text.
QString PrefFileName();
// The file name derived from the executable's name.
QString PrefFileBaseName(const QString& executableName);

// The settings of this run.
Settings& Prefs();
// Reads the file again into Prefs() (from the place derived now).
void Reload();

}  // namespace SupPrefs
