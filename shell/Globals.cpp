/*
 * Holds the shared globals and the application-wide helpers. Each message or question is packed
 * into a Presenter::Message and passed to Presenter::current(), so an installed presenter receives
 * every box instead of a real dialog. The database helpers read Globals::DB at each call and do
 * nothing to it while it is empty.
 */
#include "shell/Globals.h"

#include "model/Database.h"
#include "shell/AppEnvironment.h"
#include "shell/Presenter.h"
#include "shell/SupMisc.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace Globals {

std::shared_ptr<Database> DB;
qint64 EditRecNo = -1;
bool RatingSound = false;

namespace {

// Builds a box with a single "OK" button. The returned index is ignored, so closing the box any
// other way counts the same as pressing OK.
void ShowBox(Presenter::Icon icon, const QString& message, const QString& explanation, QWidget* parent)
{
    Presenter::Message box;
    box.icon = icon;
    box.message = message;
    box.explanation = explanation;
    box.buttons = QStringList{QStringLiteral("OK")};
    box.defaultButton = 0;
    box.parent = parent;
    Presenter::current().showMessage(box);
}

}  // namespace

QString ContainerFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    const QDir root(base);
    // Each level is made when it is missing; an existing one is left as it is.
    root.mkpath(QStringLiteral("Halvorn"));
    // mkpath also makes missing parents, and its result is not checked here: the folder test below
    // alone decides success.
    root.mkpath(QStringLiteral("Halvorn/Trevalune"));
    const QFileInfo folder(root.filePath(QStringLiteral("Halvorn/Trevalune")));
    // A path that exists but is a file, or a folder without write access, gives empty text just
    // like a failed creation.
    if (!folder.isDir() || !folder.isWritable())
        return {};
    return QDir::toNativeSeparators(folder.absoluteFilePath());
}

bool InitContainerFolder()
{
    try {
        // ContainerFolder reports its own failures as empty text; the catch also turns any
        // exception raised inside it into false.
        return !ContainerFolder().isEmpty();
    } catch (...) {
        return false;
    }
}

QString GetVersionStr()
{
    const AppEnvironment::Version running = AppEnvironment::runningVersion();
    return GetVersionStr(running.majorNumber, running.minorNumber);
}

QString GetVersionStr(int major, int minor)
{
    // Example: major 1, minor 5 gives "5" padded to "05", so "1.05"; a minor of 123 is not cut and
    // gives "1.123".
    return QString::number(major) + QLatin1Char('.') + SupMisc::PadRight(QString::number(minor), QStringLiteral("0"), 2);
}

void DoHelp()
{
    // Every space is removed from the file name before it is appended to the downloads address.
    const QString name = SupMisc::RemoveFromStr(QStringLiteral("Trevalune.pdf"), QStringLiteral(" "), false);
    const QString downloads = AppEnvironment::downloadsUrl();
    if (!Presenter::current().openUrl(QUrl(downloads + name))) {
        // The fallback message names the page without its trailing slash.
        QString page = downloads;
        if (page.endsWith(QLatin1Char('/')))
            page.chop(1);
        ShowErrorMsg(QStringLiteral("Unable to launch the help."),
                     QStringLiteral("You can download help files from ") + page);
    }
}

void ShowErrorMsg(const QString& message, const QString& explanation, QWidget* parent)
{
    ShowBox(Presenter::Icon::Caution, message, explanation, parent);
}

void ShowInfoMsg(const QString& message, const QString& explanation, QWidget* parent)
{
    ShowBox(Presenter::Icon::Note, message, explanation, parent);
}

bool AskUser(const QString& message, const QString& explanation, QWidget* parent)
{
    Presenter::Message box;
    box.icon = Presenter::Icon::Question;
    box.message = message;
    box.explanation = explanation;
    box.buttons = QStringList{QStringLiteral("Yes"), QStringLiteral("No")};
    box.defaultButton = 0;
    box.parent = parent;
    // "Yes" is index 0. "No" (1) and a box closed without a button (-1) both give false.
    return Presenter::current().showMessage(box) == 0;
}

void DisplayDatabaseError(bool rollback)
{
    // With no connection the box shows code 0 and an empty message.
    const int code = DB ? DB->ErrorCode() : 0;
    const QString text = DB ? DB->ErrorMessage() : QString();
    ShowErrorMsg(QStringLiteral("Database error: ") + QString::number(code) + EndOfLine + text, QString());
    // The rollback runs only after the modal box has closed.
    if (rollback && DB)
        DB->Rollback();
}

void Defrag()
{
    if (DB)
        DB->Compact();
}

}  // namespace Globals
