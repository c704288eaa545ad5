#include "shell/SupPrefs.h"

namespace SupPrefs {
QString GetPref(const QString&) { return {}; }
void SetPref(const QString&, const QString&) {}
QString PrefFileName() { return {}; }
QString PrefFileBaseName(const QString& executableName) { return executableName + QStringLiteral(".prefs"); }
}  // namespace SupPrefs
