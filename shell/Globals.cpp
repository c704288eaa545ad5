#include "shell/Globals.h"

#include "shell/Database.h"

namespace Globals {
std::shared_ptr<Database> DB;
qint64 EditRecNo = -1;
bool RatingSound = false;

QString ContainerFolder() { return {}; }
bool InitContainerFolder() { return false; }
QString GetVersionStr() { return {}; }
QString GetVersionStr(int, int) { return {}; }
void DoHelp() {}
void ShowErrorMsg(const QString&, const QString&, QWidget*) {}
void ShowInfoMsg(const QString&, const QString&, QWidget*) {}
bool AskUser(const QString&, const QString&, QWidget*) { return false; }
void DisplayDatabaseError(bool) {}
void Defrag() {}
}  // namespace Globals
