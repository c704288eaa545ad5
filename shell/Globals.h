#pragma once

#include "model/LineList.h"

#include <QString>
#include <QWidget>

#include <memory>

class Database;

// Shared state and the shared services of the application: the database
// connection, the values the main window hands to the editors, the
// application-data folder, the version text, the help command and the three
// modal message dialogs.
namespace Globals {

// The open database connection; replaced by App::OpenDatabase at every
// opening, never reset to nothing.
extern std::shared_ptr<Database> DB;
// The ID of the decision an editor works on; -1 while a new one is added.
extern qint64 EditRecNo;
// Whether entering a rating star plays the click sound.
extern bool RatingSound;

// The application-data folder (GenericDataLocation/Halvorn/Trevalune),
// created on demand, as a native path. Empty text when it cannot be made or
// is not a writable folder.
QString ContainerFolder();
// True when the application-data folder exists (or could be made) and is a
// writable folder; never throws.
bool InitContainerFolder();

// Major version, ".", minor version padded to two digits ("1.05").
QString GetVersionStr();
QString GetVersionStr(int major, int minor);

// Opens the help document on the maker's downloads page in the browser.
void DoHelp();

// Caution icon, "OK".
void ShowErrorMsg(const QString& message, const QString& explanation, QWidget* parent = nullptr);
// Note icon, "OK".
void ShowInfoMsg(const QString& message, const QString& explanation, QWidget* parent = nullptr);
// Question icon, "Yes" (default) and "No"; true only for "Yes".
bool AskUser(const QString& message, const QString& explanation, QWidget* parent = nullptr);

// Shows "Database error: " + code + line ending + message of Globals::DB,
// then rolls back when asked to.
void DisplayDatabaseError(bool rollback);
// Compacts the database ("VACUUM") when DB holds a connection object; the
// outcome is not examined. Another program's lock is waited for once: after
// a compaction that gave up waiting, later ones are left out.
void Defrag();

// The platform line ending.
inline const QString& EndOfLine = LineList::EndOfLine;

}  // namespace Globals
