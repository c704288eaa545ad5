// The update window and a whole update check against a local HTTP server.
#include "TestHttpServer.h"
#include "support/RecordingPresenter.h"
#include "support/FileBytes.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedHome.h"

#include "shell/App.h"
#include "shell/AppEnvironment.h"
#include "update/UpdateFiles.h"
#include "update/updateWin.h"
#include "update/versioncheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QNetworkProxy>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Exact rows the window's log shows. Tests compare whole row lists, so the leading spaces are part
// of each text; five spaces mark a sub-row of the step above it.
const QString kConnecting = QStringLiteral("Connecting to server");
const QString kHeaders = QStringLiteral("     Headers received");
const QString kBeginning = QStringLiteral("Beginning transfer");
const QString kComplete = QStringLiteral("Transfer complete");
const QString kNewFound = QStringLiteral("New version found. Awaiting user confirmation.");
const QString kCommenced = QStringLiteral("Download commenced.");
const QString kEstablished = QStringLiteral("Connection established");
// init points the downloads address at the server's "/dl/", so a check asks for the description at
// this path. Scripting an answer here decides how the description request goes.
const QByteArray kDescriptionPath = "/dl/trevalune.upd";

// Gives the 16-byte digest as 32 lower-case hex characters; the upper-case row of
// newerDownloadedAndSaved_data upper-cases it itself.
QByteArray md5Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

using testsupport::ReadFile;
using testsupport::WriteFile;

// The update window if one is open, without opening one.
class updateWin* openWindow()
{
    // Only a visible window counts. A closed window may still exist until its deferred delete
    // runs, and skipping it lets the loop in cleanup end once every window is hidden.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* u = qobject_cast<class updateWin*>(w); u && u->isVisible())
            return u;
    return nullptr;
}

// Builds "major.minor" with the minor padded to two digits and the major shifted by majorDelta.
// Example: running 3.7 with delta 1 gives "4.07"; minor 12 gives "4.12". A delta of 1 makes a
// newer version, 0 the same one, -1 an older one.
QString runningVersion(int majorDelta)
{
    class App* app = App();
    const int minor = app->MinorVersion();
    return QString::number(app->MajorVersion() + majorDelta) + QLatin1Char('.')
           + (minor < 10 ? QStringLiteral("0") : QString()) + QString::number(minor);
}
}  // namespace

// Qt Test runs each private slot as a test function, fills its rows from the matching _data slot,
// and calls init before and cleanup after every row, so each row gets a fresh server, presenter
// and folders.
class UpdateCheckTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowDesign();
    void controlDesign_data();
    void controlDesign();
    void stopDoneByCaption_data();
    void stopDoneByCaption();
    void accessorKeepsOneWindow();

    void failingStatus_data();
    void failingStatus();
    void redirectLimit_data();
    void redirectLimit();
    void relativeRedirect();

    void alreadyLatest_data();
    void alreadyLatest();
    void newerDeclined_data();
    void newerDeclined();
    void newerDownloadedAndSaved_data();
    void newerDownloadedAndSaved();
    void verificationFails_data();
    void verificationFails();
    void saveCancelled_data();
    void saveCancelled();
    void existingTarget_data();
    void existingTarget();
    void targetCannotBeReplaced();
    void savedWhereItWasDownloaded();
    void downloadRedirectFollowedIntoItsOwnFile();
    void unsafeUrlName_data();
    void unsafeUrlName();
    void invalidDescription();
    void unreadableDescription();

    void cancelDuringTransfer_data();
    void cancelDuringTransfer();
    void cancelSurvivesRedirect();
    void cancelBeforeCheckThenRetry();
    void retryStartsFromEarlierLook();
    void transportError_data();
    void transportError();
    void errorRows_data();
    void errorRows();
    void unusableDownloadAddress_data();
    void unusableDownloadAddress();
    void targetCannotBeCreated_data();
    void targetCannotBeCreated();
    void failedWriteWhileStreaming();
    void closingWindowAbandonsCheck();
    void closingWindowDuringBox_data();
    void closingWindowDuringBox();
    void newCheckAbandonsOldOne();

private:
    // Scripts the description file and, when given, the new version.
    void serveDescription(const QByteArray& text);
    // Opens the window, or reuses the open one, and presses its Check button. It returns at once
    // while the check goes on in the event loop, so callers wait with the QTRY macros.
    class updateWin* startCheck();
    // Runs a check that ends with the new version in the chosen folder.
    QString descriptionFor(const QByteArray& body, const QString& path, const QString& extra = {});
    // The download and the description ("myapp.upd") land in this private folder before anything
    // is saved, so tests look there for partial or kept files.
    QString tempPath(const QString& name) const { return UpdateFiles::privateFolder() + '/' + name; }

    // Created in init and deleted in cleanup; raw pointers, so cleanup's order of deletion decides
    // what outlives what.
    TestHttpServer* mServer = nullptr;
    RecordingPresenter* mPresenter = nullptr;
    QTemporaryDir* mSaveFolder = nullptr;
    // A home folder of the test's own, with a Desktop folder.
    QTemporaryDir* mHomeFolder = nullptr;
    // Built over mHomeFolder in init and deleted before it in cleanup, so it is never left over a
    // folder that no longer exists.
    ScopedHome* mHome = nullptr;
};

void UpdateCheckTest::initTestCase()
{
    // Nothing leaves the machine.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

// Runs before every row, so no file, script or box carries over from one test to the next.
void UpdateCheckTest::init()
{
    // The network layer complains when a reply is failed twice (once by the
    // answer's status, once more by the checker): no check may cause that.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^QNetworkReply")));
    // A server per row, so scripted answers, logged requests and waiting answers start empty.
    mServer = new TestHttpServer;
    QVERIFY(mServer->listen());
    // Every check in this row asks this server for its description under "/dl/".
    AppEnvironment::setDownloadsUrl(mServer->url("/dl/"));
    mPresenter = new RecordingPresenter;
    mSaveFolder = new QTemporaryDir;
    QVERIFY(mSaveFolder->isValid());
    mHomeFolder = new QTemporaryDir;
    QVERIFY(mHomeFolder->isValid());
    // The folder chooser starts on the Desktop of this home; saveCancelled deletes it to see the
    // fallback to the home folder.
    QVERIFY(QDir(mHomeFolder->path()).mkpath(QStringLiteral("Desktop")));
    // Set before the private folder is asked for, so that folder lies inside this test's own home.
    mHome = new ScopedHome(mHomeFolder->path());
    const QString folder = UpdateFiles::privateFolder();
    QVERIFY(!folder.isEmpty());
    // Leftover downloads or descriptions from an earlier row are removed; the private folder must
    // still be found afterwards.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(!UpdateFiles::privateFolder().isEmpty());
}

// Runs after every row, even a failed one, and checks the box titles only once everything is
// freed, so a title failure never leaks a window or a folder.
void UpdateCheckTest::cleanup()
{
    // Every box is titled like the application, except a confirmation with a
    // title of its own (newerDeclined).
    QStringList wrongTitles;
    // A confirmation is recognised only by its exact buttons, OK then Cancel; every other box must
    // carry the application's title.
    for (const RecordingPresenter::Shown& shown : mPresenter->messages)
        if (shown.buttons != QStringList{"OK", "Cancel"} && shown.title != QLatin1String("Trevalune"))
            wrongTitles << shown.message + " titled \"" + shown.title + '"';

    // Closing hides the window, so openWindow moves on to the next one and the loop ends when none
    // is visible.
    while (class updateWin* w = openWindow())
        w->close();
    // Runs the pending deleteLater calls, so closed windows and their checks are gone before the
    // server and folders they use are deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete mSaveFolder;
    delete mHome;
    delete mHomeFolder;
    delete mPresenter;
    delete mServer;
    // Undoes setDownloadsUrl and setMainScreen, which outlive the row otherwise.
    AppEnvironment::reset();
    // Checked last so that a wrong title still lets every object above be freed.
    QVERIFY2(wrongTitles.isEmpty(), qPrintable(wrongTitles.join(", ")));
}

void UpdateCheckTest::serveDescription(const QByteArray& text)
{
    // Replaces any earlier answer for the description path; the last answer set for a path wins.
    mServer->setResponse(kDescriptionPath, TestHttpServer::ok(text));
}

QString UpdateCheckTest::descriptionFor(const QByteArray& body, const QString& path, const QString& extra)
{
    mServer->setResponse(path.toUtf8(), TestHttpServer::ok(body));
    const QString text = "NAME=Trevalune\nVERSION=" + runningVersion(1) + "\nURL=" + mServer->url(path) + "\n" + extra;
    serveDescription(text.toUtf8());
    return text;
}

class updateWin* UpdateCheckTest::startCheck()
{
    // The accessor opens the window when none is open and otherwise returns the existing one.
    class updateWin* w = updateWin();
    w->startTry()->click();
    return w;
}

// ---------------------------------------------------------------------------
// The window

void UpdateCheckTest::windowDesign()
{
    // With this screen the window of 367 by 147 is expected at (100 + 316, 50 + 276) = (416, 326),
    // the halves rounded down.
    AppEnvironment::setMainScreen(AppEnvironment::ScreenArea{100, 50, 1000, 700});
    class updateWin* w = updateWin();
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Check for updates"));
    QCOMPARE(w->size(), QSize(367, 147));
    // Equal minimum and maximum sizes keep the window from being resized, so the log below the
    // visible area never shows.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    // Centred on the main screen.
    QCOMPARE(w->pos(), QPoint(100 + (1000 - 367) / 2, 50 + (700 - 147) / 2));
    // A floating window without title-bar buttons.
    QCOMPARE(w->windowType(), Qt::Tool);
    // Each title-bar button hint is checked on its own, so one that slipped back into the flags is
    // reported alone.
    for (Qt::WindowType button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                  Qt::WindowMaximizeButtonHint, Qt::WindowFullscreenButtonHint})
        QVERIFY(!(w->windowFlags() & button));
    QVERIFY(!w->isModal());
    QCOMPARE(w->StaticText1()->text(), QStringLiteral("Status:"));
    QVERIFY(w->Status()->font().bold());
    QCOMPARE(w->ProgressBar1()->maximum(), 100);
    QCOMPARE(w->ProgressBar1()->value(), 0);
    QCOMPARE(w->startTry()->text(), QStringLiteral("Check"));
    QCOMPARE(w->stopDone()->text(), QStringLiteral("Cancel"));
    QVERIFY(w->startTry()->isEnabled());
    // The log lies below the visible area.
    QVERIFY(w->Log()->geometry().top() >= w->height());
    QCOMPARE(w->Log()->count(), 0);
    // The object names must be set, because controlDesign and other code find the controls by
    // these names.
    for (const char* name : {"StaticText1", "Status", "ProgressBar1", "stopDone", "Log", "StaticText3", "startTry"})
        QVERIFY2(w->findChild<QWidget*>(name), name);
}

// Geometry is in window coordinates. The Log row starts at 225, below the fixed height of 147, so
// it is present but never seen.
void UpdateCheckTest::controlDesign_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("StaticText1") << "StaticText1" << QRect(13, 14, 47, 20) << "Status:";
    QTest::newRow("Status") << "Status" << QRect(63, 14, 290, 20) << "";
    QTest::newRow("ProgressBar1") << "ProgressBar1" << QRect(13, 74, 340, 21) << "";
    QTest::newRow("stopDone") << "stopDone" << QRect(273, 107, 80, 20) << "Cancel";
    QTest::newRow("Log") << "Log" << QRect(6, 225, 354, 131) << "";
    QTest::newRow("StaticText3") << "StaticText3" << QRect(13, 42, 340, 20) << "";
    QTest::newRow("startTry") << "startTry" << QRect(181, 107, 80, 20) << "Check";
}

// The checks depend on the control's kind; StaticText3 and Status are labels, and the Log is the
// only list.
void UpdateCheckTest::controlDesign()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    class updateWin* w = updateWin();
    auto* control = w->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    QVERIFY(control->isEnabled());
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        // Of the labels, only Status is bold.
        QCOMPARE(label->font().bold(), name == QLatin1String("Status"));
        QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
        // Neither button is the default, which is why Return in accessorKeepsOneWindow presses
        // nothing.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(list->dragDropMode(), QAbstractItemView::NoDragDrop);
        // Below the visible area of a window that cannot grow.
        QVERIFY(list->geometry().top() >= w->maximumHeight());
    }
}

// What the second button does depends only on its caption. Cancel sets the cancel flag, shows
// "Operation cancelled", turns into Close and keeps the window; Done shows "Finished" and closes;
// Close closes; any other caption does nothing. Escape acts like a click for Cancel and Close.
void UpdateCheckTest::stopDoneByCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("stopDoneAfter");

    QTest::newRow("Cancel") << "Cancel" << false << false << "Operation cancelled" << "Close";
    QTest::newRow("Cancel by Escape") << "Cancel" << true << false << "Operation cancelled" << "Close";
    QTest::newRow("Done") << "Done" << false << true << "Finished" << "Done";
    QTest::newRow("Close by Escape") << "Close" << true << true << "" << "Close";
    QTest::newRow("other caption") << "Other" << false << false << "" << "Other";
}

void UpdateCheckTest::stopDoneByCaption()
{
    QFETCH(QString, caption);
    QFETCH(bool, escape);
    QFETCH(bool, closes);
    QFETCH(QString, status);
    QFETCH(QString, stopDoneAfter);

    class updateWin* w = updateWin();
    // Becomes null once the window is deleted, so the test can wait for the deletion that follows
    // a close.
    QPointer<class updateWin> guard(w);
    w->stopDone()->setText(caption);
    if (escape)
        QTest::keyClick(w, Qt::Key_Escape);
    else
        w->stopDone()->click();

    QCOMPARE(w->Status()->text(), status);
    QCOMPARE(w->stopDone()->text(), stopDoneAfter);
    QCOMPARE(w->isVisible(), !closes);
    // A Cancel leaves the window ready for a new check: the first button becomes an enabled Retry.
    if (caption == QLatin1String("Cancel")) {
        QVERIFY(w->cancel);
        QCOMPARE(w->startTry()->text(), QStringLiteral("Retry"));
        QVERIFY(w->startTry()->isEnabled());
    }
    if (closes) {
        // Waits for the deferred delete, after which the accessor must build a new window.
        QTRY_VERIFY(!guard);
        // A new window starts from its design.
        class updateWin* fresh = updateWin();
        QCOMPARE(fresh->stopDone()->text(), QStringLiteral("Cancel"));
        QCOMPARE(fresh->Status()->text(), QString());
        QVERIFY(!fresh->cancel);
    }
}

// While the window exists, the accessor returns it unchanged, with its log rows intact.
void UpdateCheckTest::accessorKeepsOneWindow()
{
    class updateWin* w = updateWin();
    w->appendLog("row");
    QCOMPARE(updateWin(), w);
    QCOMPARE(w->logRows(), QStringList{"row"});
    // Return presses neither button.
    QTest::keyClick(w, Qt::Key_Return);
    QVERIFY(!w->cancel);
    QCOMPARE(w->Status()->text(), QString());
}

// ---------------------------------------------------------------------------
// Failures of the description request

void UpdateCheckTest::failingStatus_data()
{
    // Only 403 and 404 leave Retry enabled; any other status, a redirect status such as 307
    // included, is an unexpected response. The download rows put the failing answer on the new
    // version's address instead of the description's.
    QTest::addColumn<bool>("download");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("retryEnabled");
    const QString forbidden = QStringLiteral("     Server reports 403: Forbidden. Unable to download");
    const QString notFound = QStringLiteral("     Server reports 404: File Not found. Unable to download.");
    QTest::newRow("403") << false << 403 << forbidden << true;
    QTest::newRow("404") << false << 404 << notFound << true;
    QTest::newRow("500") << false << 500 << "     Unexpected HTTP Response: 500. Cannot continue." << false;
    QTest::newRow("401") << false << 401 << "     Unexpected HTTP Response: 401. Cannot continue." << false;
    QTest::newRow("206") << false << 206 << "     Unexpected HTTP Response: 206. Cannot continue." << false;
    QTest::newRow("304") << false << 304 << "     Unexpected HTTP Response: 304. Cannot continue." << false;
    QTest::newRow("307") << false << 307 << "     Unexpected HTTP Response: 307. Cannot continue." << false;
    QTest::newRow("download 403") << true << 403 << forbidden << true;
    QTest::newRow("download 404") << true << 404 << notFound << true;
    QTest::newRow("download 500") << true << 500 << "     Unexpected HTTP Response: 500. Cannot continue." << false;
    QTest::newRow("download 206") << true << 206 << "     Unexpected HTTP Response: 206. Cannot continue." << false;
}

void UpdateCheckTest::failingStatus()
{
    QFETCH(bool, download);
    QFETCH(int, status);
    QFETCH(QString, row);
    QFETCH(bool, retryEnabled);

    // The answer's body is still coming when the checker gives up on it
    // (except for a 401, whose whole body the network layer reads before it
    // reports the headers, as it may ask for credentials).
    TestHttpServer::Response answer = TestHttpServer::statusOnly(status, "Whatever");
    // Two parts, so that with pacing the body is still unfinished when the status is judged.
    answer.parts = {"<html>", "</html>"};
    answer.paced = status != 401;
    const QByteArray downloadPath = "/files/Trevalune-2.zip";
    if (download)
        descriptionFor("PK", downloadPath);
    mServer->setResponse(download ? downloadPath : kDescriptionPath, answer);
    class updateWin* w = startCheck();
    // Up to 20 seconds, so a slow machine does not fail the row.
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Close"), 20000);
    // The connection is closed.
    QTRY_COMPARE_WITH_TIMEOUT(mServer->connectedWaitingCount(), 0, 20000);

    if (download)
        QCOMPARE(w->logRows().mid(4), (QStringList{kNewFound, kCommenced, kEstablished, row}));
    else
        QCOMPARE(w->logRows(), (QStringList{kConnecting, row}));
    QCOMPARE(w->Status()->text(), QStringLiteral("Server Error. Please try again later."));
    QCOMPARE(w->startTry()->text(), QStringLiteral("Retry"));
    QCOMPARE(w->startTry()->isEnabled(), retryEnabled);
    // Only the download's confirmation was asked.
    QCOMPARE(mPresenter->messages.size(), download ? 1 : 0);
    // A failed request leaves no partial file in the private folder.
    QVERIFY(!QFile::exists(tempPath(download ? "Trevalune-2.zip" : "myapp.upd")));
    const QList<QByteArray> requested = download ? QList<QByteArray>{kDescriptionPath, downloadPath}
                                                 : QList<QByteArray>{kDescriptionPath};
    QCOMPARE(mServer->requestedTargets(), requested);
    QCOMPARE(mServer->requests.last().method, QByteArray("GET"));
    // Each request is a GET carrying the updater's own User-Agent.
    QCOMPARE(mServer->requests.last().header("User-Agent"), QByteArray("App Updater"));
}

// Five 301 or 302 redirects are followed; the sixth fails. The two statuses log slightly different
// texts, and their final status lines differ in the case of one word.
void UpdateCheckTest::redirectLimit_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("followedRow");
    QTest::addColumn<QString>("finalRow");
    QTest::addColumn<QString>("statusText");
    QTest::newRow("six 302s") << 302 << "     Server reports 302: Found elsewhere. Following redirect"
                              << "     Server reports 302: Found elsewhere."
                              << "Server Error. Please try again later.";
    QTest::newRow("six 301s") << 301 << "     Server reports 301: Moved Permanently. Following Redirect"
                              << "     Server reports 301: Moved permanently."
                              << "Server error. Please try again later.";
}

void UpdateCheckTest::redirectLimit()
{
    QFETCH(int, status);
    QFETCH(QString, followedRow);
    QFETCH(QString, finalRow);
    QFETCH(QString, statusText);

    // A chain of six redirects, each to the next address, absolute.
    mServer->setResponse(kDescriptionPath, TestHttpServer::redirect(status, mServer->url("/r1").toUtf8()));
    // Builds /r1 to /r2 through /r5 to /r6, so with the description's own redirect to /r1 the
    // chain has six redirects and /r6 is never asked for.
    for (int i = 1; i <= 5; ++i)
        mServer->setResponse("/r" + QByteArray::number(i),
                             TestHttpServer::redirect(status, mServer->url("/r" + QString::number(i + 1)).toUtf8()));
    mServer->setResponse("/r6", TestHttpServer::ok("NAME=never"));

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Close"), 20000);

    // One Connecting, then five followed redirects each with its own Connecting, then the refused
    // sixth: 1 + 10 + 2 = 13 rows.
    QStringList rows;
    rows << kConnecting;
    for (int i = 0; i < 5; ++i)
        rows << followedRow << kConnecting;
    rows << finalRow << "          Already followed five redirects. Fail.";
    QCOMPARE(w->logRows(), rows);
    QCOMPARE(w->Status()->text(), statusText);
    QCOMPARE(w->startTry()->text(), QStringLiteral("Retry"));
    QVERIFY(w->startTry()->isEnabled());
    // Six requests: the description and /r1 to /r5.
    QCOMPARE(mServer->requestedTargets(), (QList<QByteArray>{kDescriptionPath, "/r1", "/r2", "/r3", "/r4", "/r5"}));
    QVERIFY(mPresenter->messages.isEmpty());
}

void UpdateCheckTest::relativeRedirect()
{
    // A relative Location is resolved against the description's address: "../moved/desc.upd" from
    // "/dl/trevalune.upd" becomes "/moved/desc.upd".
    mServer->setResponse(kDescriptionPath, TestHttpServer::redirect(302, "../moved/desc.upd"));
    // The same version as the running one, so the check ends with Done after the redirect.
    mServer->setResponse("/moved/desc.upd", TestHttpServer::ok(("NAME=Trevalune\nVERSION=" + runningVersion(0)).toUtf8()));

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Done"), 20000);
    QCOMPARE(mServer->requestedTargets(), (QList<QByteArray>{kDescriptionPath, "/moved/desc.upd"}));
    QCOMPARE(w->logRows().mid(0, 4),
             (QStringList{kConnecting, "     Server reports 302: Found elsewhere. Following redirect", kConnecting,
                          kHeaders}));
    // The request after the redirect keeps the User-Agent.
    QCOMPARE(mServer->requests[1].header("User-Agent"), QByteArray("App Updater"));
}

// ---------------------------------------------------------------------------
// The version check and what follows

void UpdateCheckTest::alreadyLatest_data()
{
    // A missing VERSION counts as the latest version too, and with no NAME the message ends after
    // "of ".
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("name");
    QTest::newRow("same version") << false << runningVersion(0) << "Trevalune";
    QTest::newRow("older version, chunked") << true << runningVersion(-1) << "Trevalune";
    QTest::newRow("no VERSION, no NAME") << false << QString() << QString();
}

void UpdateCheckTest::alreadyLatest()
{
    QFETCH(bool, chunked);
    QFETCH(QString, version);
    QFETCH(QString, name);

    // A line starting with "//" comes first, so parsing must pass over it.
    QByteArray text = "// what the maker offers\n";
    if (!name.isEmpty())
        text += "NAME=" + name.toUtf8() + "\n";
    if (!version.isEmpty())
        text += "VERSION=" + version.toUtf8() + "\n";
    mServer->setResponse(kDescriptionPath, TestHttpServer::ok(text, chunked));

    class updateWin* w = startCheck();
    // Checked at once after the click, before any event runs: the check has started and blocks a
    // second start.
    QVERIFY(!w->startTry()->isEnabled());
    QCOMPARE(w->Status()->text(), QStringLiteral("Attempting connection..."));
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Done"), 20000);

    QCOMPARE(mPresenter->messages.size(), 1);
    const RecordingPresenter::Shown& box = mPresenter->messages[0];
    QCOMPARE(box.message, "You have the latest version of " + name);
    QCOMPARE(box.icon, Presenter::Icon::None);
    QCOMPARE(box.buttons, QStringList{"OK"});
    // The box has no parent window.
    QCOMPARE(box.parent, nullptr);

    QCOMPARE(w->logRows(), (QStringList{kConnecting, kHeaders, kBeginning, kComplete,
                                        "All operations completed. No new versions were available."}));
    QCOMPARE(w->Status()->text(), QStringLiteral("Done. Already the latest version."));
    QCOMPARE(w->startTry()->text(), QStringLiteral("Retry"));
    QVERIFY(w->startTry()->isEnabled());
    // A chunked answer announces no length, so the bar stays at 0; with Content-Length it reaches
    // 100.
    QCOMPARE(w->ProgressBar1()->value(), chunked ? 0 : 100);
    // The amount shown is the size of the body received, formatted by prettyBytes.
    QCOMPARE(w->StaticText3()->text(), versioncheck::prettyBytes(text.size()));
    // After the check the description stays in the private folder as "myapp.upd", byte for byte.
    QCOMPARE(ReadFile(tempPath("myapp.upd")), text);

    // Retry deletes the old description and starts again below the old rows.
    mServer->setResponse(kDescriptionPath, TestHttpServer::statusOnly(404, "Not Found"));
    w->startTry()->click();
    QTRY_COMPARE_WITH_TIMEOUT(w->startTry()->isEnabled(), true, 20000);
    QVERIFY(!QFile::exists(tempPath("myapp.upd")));
    QCOMPARE(w->logRows().mid(5), (QStringList{kConnecting, "     Server reports 404: File Not found. Unable to download."}));
}

void UpdateCheckTest::newerDeclined_data()
{
    // The description's own title and message are used only when REQUIRE CONFIRM is yes in any
    // case; with "no" its CONFIRM TITLE is ignored. A missing own title falls back to the
    // application's name and a missing own message leaves it empty.
    QTest::addColumn<QByteArray>("confirmLines");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("built-in texts") << QByteArray() << "New version available"
                                    << "A new version is available.\nWould you like to downlaod the update now?";
    QTest::newRow("REQUIRE CONFIRM no") << QByteArray("REQUIRE CONFIRM=no\nCONFIRM TITLE=T\n") << "New version available"
                                        << "A new version is available.\nWould you like to downlaod the update now?";
    QTest::newRow("the file's own texts")
        << QByteArray("REQUIRE CONFIRM=Yes\nCONFIRM TITLE=Update ready\nCONFIRM MESSAGE=Get it?\n") << "Update ready"
        << "Get it?";
    QTest::newRow("own title missing") << QByteArray("REQUIRE CONFIRM=yes\nCONFIRM MESSAGE=Get it?\n")
                                       << "Trevalune" << "Get it?";
    QTest::newRow("own texts missing") << QByteArray("REQUIRE CONFIRM=yes\n") << "Trevalune" << "";
}

void UpdateCheckTest::newerDeclined()
{
    QFETCH(QByteArray, confirmLines);
    QFETCH(QString, title);
    QFETCH(QString, message);

    descriptionFor("new version", "/files/Trevalune.zip", QString::fromUtf8(confirmLines));
    // The presenter answers the first box with button 1, the second button, Cancel.
    mPresenter->buttonAnswers.enqueue(1);  // Cancel

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Done"), 20000);

    QCOMPARE(mPresenter->messages.size(), 1);
    const RecordingPresenter::Shown& box = mPresenter->messages[0];
    QCOMPARE(box.title, title);
    QCOMPARE(box.message, message);
    QCOMPARE(box.icon, Presenter::Icon::Question);
    QCOMPARE(box.buttons, (QStringList{"OK", "Cancel"}));
    // OK, button 0, is the box's default.
    QCOMPARE(box.defaultButton, 0);

    QCOMPARE(w->logRows(), (QStringList{kConnecting, kHeaders, kBeginning, kComplete, kNewFound,
                                        "User declined to upgrade. Done."}));
    QCOMPARE(w->Status()->text(), QStringLiteral("Upgrade cancelled."));
    QCOMPARE(w->startTry()->text(), QStringLiteral("Retry"));
    QVERIFY(w->startTry()->isEnabled());
    QCOMPARE(w->ProgressBar1()->value(), 100);
    // After a decline the new version is never requested.
    QCOMPARE(mServer->requestedTargets(), QList<QByteArray>{kDescriptionPath});
}

// The body is 15 + 70000 = 70015 bytes. With CHECKMD5=no any MD5SUM is ignored; with yes the
// digest matches whether written in upper or lower case, and the key "checkmd5" is matched in
// lower case too.
void UpdateCheckTest::newerDownloadedAndSaved_data()
{
    QTest::addColumn<QString>("md5Lines");
    QTest::addColumn<bool>("verifies");
    QTest::addColumn<bool>("chunked");
    const QByteArray body = "PK new version " + QByteArray(70000, 'x');
    QTest::newRow("no verification asked") << QString() << false << false;
    QTest::newRow("CHECKMD5 no") << "CHECKMD5=no\nMD5SUM=00\n" << false << false;
    QTest::newRow("upper-case digest") << "CHECKMD5=YES\nMD5SUM=" + QString::fromLatin1(md5Hex(body).toUpper()) << true
                                       << false;
    QTest::newRow("lower-case digest, chunked") << "checkmd5=yes\nMD5SUM=" + QString::fromLatin1(md5Hex(body)) << true
                                                << true;
}

void UpdateCheckTest::newerDownloadedAndSaved()
{
    QFETCH(QString, md5Lines);
    QFETCH(bool, verifies);
    QFETCH(bool, chunked);
    // Built the same way as in the _data slot, since the digests there were computed over it.
    const QByteArray body = "PK new version " + QByteArray(70000, 'x');

    descriptionFor(body, "/files/Trevalune-2.zip", md5Lines);
    // Replaces the plain answer with two chunks, of 30000 and 40015 bytes.
    if (chunked) {
        TestHttpServer::Response r;
        r.parts = {body.left(30000), body.mid(30000)};
        r.chunked = true;
        mServer->setResponse("/files/Trevalune-2.zip", r);
    }
    // The folder chooser answers with the temporary save folder.
    mPresenter->folderAnswers.enqueue(mSaveFolder->path());
    bool downloadGoneAtInfoBox = false;
    // Runs as each box is shown, and records whether the new version already lies in the chosen
    // folder when the information box appears.
    mPresenter->onMessage = [&](const RecordingPresenter::Shown& shown) {
        if (shown.message.startsWith(QLatin1String("The update file has been saved to ")))
            downloadGoneAtInfoBox = QFile::exists(mSaveFolder->filePath("Trevalune-2.zip"));
    };

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->Status()->text(), QStringLiteral("Saved to chosen folder."), 20000);

    // Four description rows, the confirmation and download start, then the download's own Headers,
    // Beginning and Complete.
    QStringList rows{kConnecting, kHeaders, kBeginning, kComplete, kNewFound, kCommenced, kEstablished, kHeaders,
                     kBeginning, kComplete};
    if (verifies)
        rows << "Verifying file integrity" << "     File verified.";
    rows << "New version saved to " + QDir::toNativeSeparators(mSaveFolder->path());
    QCOMPARE(w->logRows(), rows);

    QCOMPARE(ReadFile(mSaveFolder->filePath("Trevalune-2.zip")), body);
    // After the save, both files in the private folder are gone: the download was moved and the
    // description deleted.
    QVERIFY(!QFile::exists(tempPath("Trevalune-2.zip")));
    QVERIFY(!QFile::exists(tempPath("myapp.upd")));
    QCOMPARE(w->stopDone()->text(), QStringLiteral("Done"));
    // After a save a new check cannot be started from this window.
    QVERIFY(!w->startTry()->isEnabled());
    // Full from the description; a body of unknown length leaves it.
    QCOMPARE(w->ProgressBar1()->value(), 100);

    QCOMPARE(mPresenter->folderRequests.size(), 1);
    const Presenter::FolderRequest& request = mPresenter->folderRequests[0];
    QCOMPARE(request.title, QStringLiteral("Save to"));
    QCOMPARE(request.actionCaption, QStringLiteral("Select"));
    QCOMPARE(request.prompt, QStringLiteral("Folder to save downloaded file to"));
    // Qt's Desktop location, which with ScopedHome lies inside this test's home folder.
    QCOMPARE(request.startFolder, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));

    // The confirmation, then the information once the file is in place.
    QCOMPARE(mPresenter->messages.size(), 2);
    const RecordingPresenter::Shown& info = mPresenter->messages[1];
    QCOMPARE(info.message, "The update file has been saved to " + QDir::toNativeSeparators(mSaveFolder->path()));
    QCOMPARE(info.explanation, QStringLiteral("When ready, quit this app and unzip the download and move the new app "
                                              "into the Applications folder, overwriting the old version."));
    QCOMPARE(info.icon, Presenter::Icon::Note);
    // The information box comes only after the file is in the chosen folder.
    QVERIFY(downloadGoneAtInfoBox);

    QCOMPARE(mServer->requestedTargets(), (QList<QByteArray>{kDescriptionPath, "/files/Trevalune-2.zip"}));
    QCOMPARE(mServer->requests[1].header("User-Agent"), QByteArray("App Updater"));
}

// A wrong digest and a missing digest both fail when CHECKMD5 asks for a check.
void UpdateCheckTest::verificationFails_data()
{
    QTest::addColumn<QString>("md5Lines");
    QTest::newRow("wrong digest") << "CHECKMD5=yes\nMD5SUM=0123456789abcdef0123456789abcdef";
    QTest::newRow("digest missing") << "CHECKMD5=Yes\n";
}

void UpdateCheckTest::verificationFails()
{
    QFETCH(QString, md5Lines);
    descriptionFor("tampered", "/files/T.zip", md5Lines);
    mPresenter->folderAnswers.enqueue(mSaveFolder->path());

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Done"), 20000);

    // The first ten rows are those of a good transfer; only the two verification rows follow.
    QCOMPARE(w->logRows().mid(10), (QStringList{"Verifying file integrity", "     File not verified."}));
    QCOMPARE(mPresenter->messageTexts().last(), QStringLiteral("File failed verification."));
    QCOMPARE(w->Status()->text(), QStringLiteral("Complete"));
    QVERIFY(!w->startTry()->isEnabled());
    // An unverified download is never offered for saving; it stays in the private folder, while
    // the description is deleted.
    QVERIFY(mPresenter->folderRequests.isEmpty());
    QVERIFY(QDir(mSaveFolder->path()).isEmpty());
    QCOMPARE(ReadFile(tempPath("T.zip")), QByteArray("tampered"));
    QVERIFY(!QFile::exists(tempPath("myapp.upd")));
}

void UpdateCheckTest::saveCancelled_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::newRow("chooser starts on the desktop") << true;
    QTest::newRow("no desktop: chooser starts at home") << false;
}

// No folder answer is queued, and the check treats the chooser's answer as the user choosing not
// to save.
void UpdateCheckTest::saveCancelled()
{
    QFETCH(bool, desktop);
    const QString home = mHomeFolder->path();
    if (!desktop)
        QVERIFY(QDir(home + "/Desktop").removeRecursively());
    descriptionFor("bytes", "/files/T.zip");
    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Done"), 20000);

    QCOMPARE(mPresenter->folderRequests.size(), 1);
    // The start folder is given in native separators; without a Desktop folder it falls back to
    // the home folder.
    QCOMPARE(mPresenter->folderRequests[0].startFolder, QDir::toNativeSeparators(desktop ? home + "/Desktop" : home));
    QCOMPARE(w->Status()->text(), QStringLiteral("Updated file not saved."));
    QCOMPARE(w->lastLogRow(), QStringLiteral("User chose not to save the updated file."));
    QVERIFY(!w->startTry()->isEnabled());
    QCOMPARE(ReadFile(tempPath("T.zip")), QByteArray("bytes"));
    QVERIFY(!QFile::exists(tempPath("myapp.upd")));
}

void UpdateCheckTest::existingTarget_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("Yes replaces it") << 0 << QByteArray("new bytes");
    QTest::newRow("No keeps it") << 1 << QByteArray("old bytes");
}

void UpdateCheckTest::existingTarget()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, expected);

    descriptionFor("new bytes", "/files/T.zip");
    WriteFile(mSaveFolder->filePath("T.zip"), "old bytes");
    // Two answers in order: OK to the download, then Yes (0) or No (1) to the overwrite question.
    mPresenter->buttonAnswers << 0 << answer;  // OK to the download, then the overwrite question
    mPresenter->folderAnswers.enqueue(mSaveFolder->path());

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Done"), 20000);

    const RecordingPresenter::Shown& question = mPresenter->messages[1];
    QCOMPARE(question.message, QStringLiteral("File already exists, overwrite it?"));
    QCOMPARE(question.icon, Presenter::Icon::Question);
    QCOMPARE(question.buttons, (QStringList{"Yes", "No"}));
    QCOMPARE(ReadFile(mSaveFolder->filePath("T.zip")), expected);
    // In both cases the folder holds just the one file, with no copy under another name.
    QCOMPARE(QDir(mSaveFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"T.zip"});
    if (answer == 1) {
        QCOMPARE(w->Status()->text(), QStringLiteral("Updated file not saved."));
        QCOMPARE(w->lastLogRow(), QStringLiteral("User chose not to overwrite the updated file."));
    } else {
        QCOMPARE(w->Status()->text(), QStringLiteral("Saved to chosen folder."));
        QVERIFY(!QFile::exists(tempPath("T.zip")));
    }
}

// The chosen folder is the private folder itself, so source and target are the same file.
void UpdateCheckTest::savedWhereItWasDownloaded()
{
    // The folder chosen is the one the download already lies in.
    descriptionFor("new bytes", "/files/T.zip");
    mPresenter->folderAnswers.enqueue(UpdateFiles::privateFolder());

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Done"), 20000);

    QCOMPARE(ReadFile(tempPath("T.zip")), QByteArray("new bytes"));
    QCOMPARE(w->Status()->text(), QStringLiteral("Saved to chosen folder."));
    QCOMPARE(w->lastLogRow(), "New version saved to " + QDir::toNativeSeparators(UpdateFiles::privateFolder()));
    // Nothing to overwrite: it is the same file.
    QCOMPARE(mPresenter->messages.size(), 2);
    QVERIFY(!mPresenter->messageTexts().contains(QStringLiteral("File already exists, overwrite it?")));
}

// A folder named like the download stands in the target's place, so the replacement fails even
// after the overwrite is answered with Yes.
void UpdateCheckTest::targetCannotBeReplaced()
{
    descriptionFor("new bytes", "/files/T.zip");
    QVERIFY(QDir(mSaveFolder->path()).mkdir("T.zip"));  // a folder in the file's place
    mPresenter->buttonAnswers << 0 << 0;
    mPresenter->folderAnswers.enqueue(mSaveFolder->path());

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Done"), 20000);

    QCOMPARE(w->Status()->text(), QStringLiteral("Updated file not saved."));
    QCOMPARE(mPresenter->messageTexts().last(), QStringLiteral("Error."));
    QVERIFY(!w->logRows().last().startsWith(QLatin1String("New version saved to")));
    QVERIFY(QFileInfo(mSaveFolder->filePath("T.zip")).isDir());
    QCOMPARE(QDir(mSaveFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"T.zip"});
    // The download is kept.
    QCOMPARE(ReadFile(tempPath("T.zip")), QByteArray("new bytes"));
}

// The file name comes from the address in the description, "Trevalune.zip", not from the address
// it was redirected to.
void UpdateCheckTest::downloadRedirectFollowedIntoItsOwnFile()
{
    const QByteArray body = "the real new version";
    descriptionFor("unused", "/get/Trevalune.zip",
                   "CHECKMD5=yes\nMD5SUM=" + QString::fromLatin1(md5Hex(body)) + "\n");
    // Replaces descriptionFor's body with a redirect; the digest in the description is that of the
    // mirror's body.
    mServer->setResponse("/get/Trevalune.zip", TestHttpServer::redirect(302, "/mirror/abc123"));
    mServer->setResponse("/mirror/abc123", TestHttpServer::ok(body));
    mPresenter->folderAnswers.enqueue(mSaveFolder->path());

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Done"), 20000);

    QCOMPARE(mServer->requestedTargets(), (QList<QByteArray>{kDescriptionPath, "/get/Trevalune.zip", "/mirror/abc123"}));
    // Each connection logs its own "Connection established", so the row appears before and after
    // the redirect.
    QCOMPARE(w->logRows().mid(4), (QStringList{kNewFound, kCommenced, kEstablished,
                                               "     Server reports 302: Found elsewhere. Following redirect",
                                               kConnecting, kEstablished, kHeaders, kBeginning, kComplete,
                                               "Verifying file integrity", "     File verified.",
                                               "New version saved to " + QDir::toNativeSeparators(mSaveFolder->path())}));
    QCOMPARE(ReadFile(mSaveFolder->filePath("Trevalune.zip")), body);
}

// Names that decode to path separators, that match the description's own file name, or that hold a
// control character.
void UpdateCheckTest::unsafeUrlName_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("encoded slashes") << "/files/..%2F..%2Fescape.zip";
    QTest::newRow("the description's own name") << "/files/myapp.upd";
    QTest::newRow("encoded control character") << "/files/a%0Ab.zip";
}

void UpdateCheckTest::unsafeUrlName()
{
    QFETCH(QString, path);
    const QByteArray body = "payload";
    descriptionFor(body, path);
    mPresenter->folderAnswers.enqueue(mSaveFolder->path());

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Done"), 20000);

    // The address is requested exactly as written in the description.
    QCOMPARE(mServer->requestedTargets().last(), path.toUtf8());
    // The file is saved under the fallback name, and only once.
    QCOMPARE(QDir(mSaveFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{UpdateFiles::fallbackFileName()});
    QCOMPARE(ReadFile(mSaveFolder->filePath(UpdateFiles::fallbackFileName())), body);
    QVERIFY(!QFile::exists(QDir::tempPath() + "/escape.zip"));
    // Nothing is written outside the chosen folder.
    QVERIFY(!QFile::exists(mSaveFolder->filePath("../escape.zip")));
}

// A key outside the known set, PRICE here, makes the description unparsable; the check shows one
// box and then the window closes itself.
void UpdateCheckTest::invalidDescription()
{
    serveDescription("NAME=Trevalune\nVERSION=9.99\nPRICE=free\n");
    class updateWin* w = startCheck();
    QPointer<class updateWin> guard(w);
    QTRY_VERIFY_WITH_TIMEOUT(!guard, 20000);
    QCOMPARE(mPresenter->messageTexts(), QStringList{"Error parsing update file."});
    QCOMPARE(openWindow(), nullptr);
}

// The body is MaximumSize newlines after "NAME=x\n", 7 bytes over the limit. The transfer itself
// completes, so the error comes only when the file is read.
void UpdateCheckTest::unreadableDescription()
{
    // Larger than any description file.
    serveDescription("NAME=x\n" + QByteArray(UpdFile::MaximumSize, '\n'));
    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Close"), 20000);

    QCOMPARE(mPresenter->messageTexts(), QStringList{"Error."});
    QCOMPARE(w->Status()->text(), QStringLiteral("Error."));
    QCOMPARE(w->lastLogRow(), kComplete);
    QCOMPARE(w->startTry()->text(), QStringLiteral("Retry"));
    QVERIFY(w->startTry()->isEnabled());
}

// ---------------------------------------------------------------------------
// Cancelling, broken transfers, and the window's one check

void UpdateCheckTest::cancelDuringTransfer_data()
{
    QTest::addColumn<bool>("duringDownload");
    QTest::newRow("description") << false;
    QTest::newRow("new version") << true;
}

// Three paced parts of 1000 bytes: after the first, 1000 of 3000 gives 33 percent and 1000 / 1024
// shows "0.98KB".
void UpdateCheckTest::cancelDuringTransfer()
{
    QFETCH(bool, duringDownload);

    TestHttpServer::Response paced;
    paced.parts = {QByteArray(1000, 'a'), QByteArray(1000, 'b'), QByteArray(1000, 'c')};
    paced.paced = true;
    QString target;
    if (duringDownload) {
        // The empty body is only a placeholder; the line below replaces it with the paced answer.
        descriptionFor({}, "/files/T.zip");
        mServer->setResponse("/files/T.zip", paced);
        target = tempPath("T.zip");
    } else {
        mServer->setResponse(kDescriptionPath, paced);
        target = tempPath("myapp.upd");
    }
    bool partialGoneAtBox = false;
    // Records whether the partial file was already deleted when the "Transfer aborted" box
    // appeared.
    mPresenter->onMessage = [&](const RecordingPresenter::Shown& shown) {
        if (shown.message == QLatin1String("Transfer aborted"))
            partialGoneAtBox = !QFile::exists(target);
    };

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->lastLogRow(), kBeginning, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(w->ProgressBar1()->value(), 33, 20000);
    QCOMPARE(w->StaticText3()->text(), QStringLiteral("0.98KB"));
    // Received bytes are written to the file in the private folder as they come.
    QVERIFY(QFile::exists(target));

    // Only marks the check as cancelled; Retry stays disabled while the transfer still runs.
    w->stopDone()->click();
    QCOMPARE(w->Status()->text(), QStringLiteral("Operation cancelled"));
    QCOMPARE(w->stopDone()->text(), QStringLiteral("Close"));
    QCOMPARE(w->startTry()->text(), QStringLiteral("Retry"));
    QVERIFY(!w->startTry()->isEnabled());

    // The abort happens when the next data arrives: the next part brings the "aborted" row, the
    // deletion and the box.
    mServer->sendNextPart();
    QTRY_COMPARE_WITH_TIMEOUT(w->lastLogRow(), QStringLiteral("Update aborted by user."), 20000);
    QVERIFY(partialGoneAtBox);
    QCOMPARE(mPresenter->messageTexts().last(), QStringLiteral("Transfer aborted"));
    QCOMPARE(w->Status()->text(), QStringLiteral("Operation cancelled"));
    // The bar keeps the value it had at the abort.
    QCOMPARE(w->ProgressBar1()->value(), 33);
    QVERIFY(!QFile::exists(target));

    // Nothing more arrives from the ended transfer.
    const int rows = w->Log()->count();
    const int boxes = int(mPresenter->messages.size());
    // The last part is sent after the abort. Once the server has nothing waiting and the events
    // are run, neither the log nor the boxes may have grown.
    mServer->sendNextPart();
    QTRY_COMPARE_WITH_TIMEOUT(mServer->waitingCount(), 0, 20000);
    QCoreApplication::processEvents();
    QCOMPARE(w->Log()->count(), rows);
    QCOMPARE(mPresenter->messages.size(), boxes);
}

void UpdateCheckTest::cancelSurvivesRedirect()
{
    // Held: the server sends nothing, not even the status line, until sendNextPart.
    TestHttpServer::Response held = TestHttpServer::redirect(302, "/elsewhere.upd");
    held.held = true;
    mServer->setResponse(kDescriptionPath, held);
    // Overwritten on the next line; the last answer set for the description path is the held
    // redirect.
    serveDescription({});
    mServer->setResponse(kDescriptionPath, held);
    mServer->setResponse("/elsewhere.upd", TestHttpServer::ok("NAME=x\nVERSION=0"));

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(mServer->waitingCount(), 1, 20000);
    // Cancel is pressed before the redirect arrives; once it comes it must not be followed, so
    // only one request is made.
    w->stopDone()->click();
    mServer->sendNextPart();

    QTRY_COMPARE_WITH_TIMEOUT(w->lastLogRow(), QStringLiteral("Update aborted by user."), 20000);
    QCOMPARE(mPresenter->messageTexts(), QStringList{"Transfer aborted"});
    QVERIFY(w->cancel);
    QCOMPARE(w->Status()->text(), QStringLiteral("Operation cancelled"));
    QCOMPARE(mServer->requestedTargets(), QList<QByteArray>{kDescriptionPath});
    QVERIFY(!QFile::exists(tempPath("myapp.upd")));
}

// Cancel pressed before any check sets the cancel flag and offers Retry.
void UpdateCheckTest::cancelBeforeCheckThenRetry()
{
    class updateWin* w = updateWin();
    w->stopDone()->click();
    QVERIFY(w->cancel);
    QVERIFY(w->startTry()->isEnabled());
    QCOMPARE(w->startTry()->text(), QStringLiteral("Retry"));

    // The new check clears the earlier Cancel: its progress goes on.
    TestHttpServer::Response paced;
    paced.parts = {"NAME=Trevalune\n", "VERSION=0\n"};
    paced.paced = true;
    mServer->setResponse(kDescriptionPath, paced);
    // Starting a check clears the earlier cancel flag, so its progress is not taken for an abort.
    w->startTry()->click();
    QVERIFY(!w->cancel);
    QVERIFY(!w->startTry()->isEnabled());
    // The caption stays "Close" from the earlier Cancel while the check runs, and turns to Done at
    // the end.
    QCOMPARE(w->stopDone()->text(), QStringLiteral("Close"));
    QTRY_COMPARE_WITH_TIMEOUT(w->lastLogRow(), kBeginning, 20000);
    mServer->sendNextPart();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Done"), 20000);

    QCOMPARE(mPresenter->messageTexts(), QStringList{"You have the latest version of Trevalune"});
    QCOMPARE(w->logRows(), (QStringList{kConnecting, kHeaders, kBeginning, kComplete,
                                        "All operations completed. No new versions were available."}));
}

// The first check gets 100 of 1000 announced bytes before the connection closes: the error fills
// the bar and the amount shows 100 / 1024 = "0.10KB".
void UpdateCheckTest::retryStartsFromEarlierLook()
{
    // A first check broken off after 100 of 1000 bytes.
    TestHttpServer::Response broken;
    broken.parts = {QByteArray(100, 'x')};
    broken.contentLength = 1000;
    broken.closeEarly = true;
    mServer->setResponse(kDescriptionPath, broken);
    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->startTry()->isEnabled(), true, 20000);
    QCOMPARE(w->ProgressBar1()->value(), 100);
    QCOMPARE(w->StaticText3()->text(), QStringLiteral("0.10KB"));

    // The retry keeps the bar, the amount and the captions until its own
    // progress arrives.
    TestHttpServer::Response held = TestHttpServer::ok("NAME=Trevalune\nVERSION=0\n// " + QByteArray(3000, '-'));
    held.held = true;
    mServer->setResponse(kDescriptionPath, held);
    w->startTry()->click();
    QTRY_COMPARE_WITH_TIMEOUT(mServer->waitingCount(), 1, 20000);
    QCOMPARE(w->Status()->text(), QStringLiteral("Attempting connection..."));
    QCOMPARE(w->ProgressBar1()->value(), 100);
    QCOMPARE(w->StaticText3()->text(), QStringLiteral("0.10KB"));
    QCOMPARE(w->startTry()->text(), QStringLiteral("Retry"));
    QVERIFY(!w->startTry()->isEnabled());
    QCOMPARE(w->stopDone()->text(), QStringLiteral("Close"));
    QCOMPARE(w->lastLogRow(), kConnecting);

    mServer->sendNextPart();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Done"), 20000);
    // 3028 / 1024 gives "2.96KB", replacing the first check's amount.
    QCOMPARE(w->StaticText3()->text(), QStringLiteral("2.96KB"));
}

void UpdateCheckTest::transportError_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("tail");
    // A cut connection and a refused one log the same two rows; a redirect to a file address logs
    // 400.
    const QStringList lost{"Error 102 ocurred during transfer", "     Error Returned Was: 102, Connection Lost"};
    QTest::newRow("closed before Content-Length is reached") << "short" << lost;
    QTest::newRow("closed inside a chunked body") << "chunked" << lost;
    QTest::newRow("connection refused") << "refused" << lost;
    QTest::newRow("redirect to a file address")
        << "file" << QStringList{"Error 400 ocurred during transfer", "     Error Returned Was: 400, Bad Request"};
}

void UpdateCheckTest::transportError()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, tail);

    // 100 bytes and then a close; each kind below changes how that close looks.
    TestHttpServer::Response r;
    r.parts = {QByteArray(100, 'x')};
    r.closeEarly = true;
    if (kind == QLatin1String("short")) {
        r.contentLength = 1000;
    } else if (kind == QLatin1String("chunked")) {
        r.chunked = true;
    } else if (kind == QLatin1String("refused")) {
        // A port that was just free.
        TestHttpServer closed;
        QVERIFY(closed.listen());
        AppEnvironment::setDownloadsUrl(closed.url("/dl/"));
    } else {
        // Replaces the whole answer, so closeEarly and the parts no longer apply.
        r = TestHttpServer::redirect(302, "file:///etc/passwd");
    }
    mServer->setResponse(kDescriptionPath, r);

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Close"), 20000);

    // Only the last two rows are compared, since the earlier ones differ from kind to kind.
    QCOMPARE(w->logRows().mid(w->Log()->count() - 2), tail);
    QCOMPARE(w->Status()->text(), QStringLiteral("An error ocurred while updating."));
    QCOMPARE(w->ProgressBar1()->value(), 100);
    QCOMPARE(w->startTry()->text(), QStringLiteral("Retry"));
    QVERIFY(w->startTry()->isEnabled());
    // Transport errors show no box; they are reported in the log and the status only.
    QVERIFY(mPresenter->messages.isEmpty());
    QVERIFY(!QFile::exists(tempPath("myapp.upd")));
}

void UpdateCheckTest::errorRows_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("row");
    // Codes with a text of their own; every other code, 404 and negative ones included, gives the
    // unknown row with the code appended after the colon without a space.
    const QList<QPair<int, QString>> known{{100, "driver error"},
                                           {102, "Connection Lost"},
                                           {103, "Unresolved Host"},
                                           {105, "Port Bind Error"},
                                           {106, "Invalid Socket State"},
                                           {107, "Invalid Port"},
                                           {108, "Out Of Memory"},
                                           {400, "Bad Request"},
                                           {401, "Unauthorized"},
                                           {414, "Request-URI Too Long"},
                                           {500, "Internal Server Error"},
                                           {505, "HTTP Version Not Supported"},
                                           {509, "Bandwidth Limit Exceeded"}};
    for (const auto& [code, text] : known)
        QTest::addRow("%d", code) << code << "     Error Returned Was: " + QString::number(code) + ", " + text;
    for (int code : {1, 101, 104, 404, -3})
        QTest::addRow("unknown %d", code)
            << code << "     Error Type Unknown or Undefined. Error Code:" + QString::number(code);
}

void UpdateCheckTest::errorRows()
{
    QFETCH(int, code);
    QFETCH(QString, row);

    // The window is put in a finished state first, so the rows can show that Event_Error itself
    // sets the captions and enables Retry.
    class updateWin* w = updateWin();
    w->stopDone()->setText(QStringLiteral("Done"));
    w->startTry()->setEnabled(false);
    // A checker built on the window with the running version, used without any network so that
    // only the error row for each code is checked.
    versioncheck check(w, App()->MajorVersion(), App()->MinorVersion());
    check.Event_Error(code);

    QCOMPARE(w->logRows(), (QStringList{"Error " + QString::number(code) + " ocurred during transfer", row}));
    QCOMPARE(w->Status()->text(), QStringLiteral("An error ocurred while updating."));
    QCOMPARE(w->ProgressBar1()->value(), w->ProgressBar1()->maximum());
    QCOMPARE(w->stopDone()->text(), QStringLiteral("Close"));
    QCOMPARE(w->startTry()->text(), QStringLiteral("Retry"));
    QVERIFY(w->startTry()->isEnabled());
    QVERIFY(mPresenter->messages.isEmpty());
}

void UpdateCheckTest::unusableDownloadAddress_data()
{
    // A missing URL, an ftp address and a file address are all unusable for the download.
    QTest::addColumn<QString>("urlLine");
    QTest::newRow("no URL") << "";
    QTest::newRow("not http") << "URL=ftp://127.0.0.1/T.zip\n";
    QTest::newRow("local file") << "URL=file:///etc/passwd\n";
}

void UpdateCheckTest::unusableDownloadAddress()
{
    QFETCH(QString, urlLine);
    serveDescription(("NAME=Trevalune\nVERSION=" + runningVersion(1) + "\n" + urlLine).toUtf8());

    class updateWin* w = startCheck();
    // Waits for the second box, the error that follows the confirmation.
    QTRY_COMPARE_WITH_TIMEOUT(mPresenter->messages.size(), 2, 20000);
    QCOMPARE(mPresenter->messageTexts().last(), QStringLiteral("Error."));
    // The check stops after "Download commenced.": the status, the buttons and the captions keep
    // what they showed then.
    QCOMPARE(w->lastLogRow(), kCommenced);
    QCOMPARE(w->Status()->text(), QStringLiteral("Downloading latest version..."));
    // The buttons stay as the check left them.
    QVERIFY(!w->startTry()->isEnabled());
    QCOMPARE(w->startTry()->text(), QStringLiteral("Check"));
    QCOMPARE(w->stopDone()->text(), QStringLiteral("Cancel"));
    // Only the description was requested; the unusable address is never asked for.
    QCOMPARE(mServer->requests.size(), 1);
    QVERIFY(QDir(mSaveFolder->path()).isEmpty());
}

void UpdateCheckTest::targetCannotBeCreated_data()
{
    QTest::addColumn<bool>("duringDownload");
    QTest::addColumn<bool>("link");
    QTest::newRow("folder in the description's place") << false << false;
    QTest::newRow("folder in the new version's place") << true << false;
    QTest::newRow("link in the description's place") << false << true;
    QTest::newRow("link in the new version's place") << true << true;
}

// A folder or a link stands where the private file must be created; both are reported as error
// code 1.
void UpdateCheckTest::targetCannotBeCreated()
{
    QFETCH(bool, duringDownload);
    QFETCH(bool, link);
    descriptionFor("bytes", "/files/T.zip");
    const QString obstacle = tempPath(duringDownload ? "T.zip" : "myapp.upd");
    const QString victim = mSaveFolder->filePath("victim");
    if (link) {
        WriteFile(victim, "untouched");
        // The link points at a file in the save folder, which must stay unchanged, so writing must
        // not go through the link.
        QVERIFY(QFile::link(victim, obstacle));
    } else {
        QVERIFY(QDir().mkdir(obstacle));
    }

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Close"), 20000);

    QStringList tail{"Error 1 ocurred during transfer", "     Error Type Unknown or Undefined. Error Code:1"};
    QCOMPARE(w->logRows().mid(w->Log()->count() - 2), tail);
    // For the description the error comes right after Connecting, before any request is made, as
    // the request count below shows.
    if (!duringDownload)
        QCOMPARE(w->logRows(), QStringList{kConnecting} + tail);
    else
        QCOMPARE(w->logRows().mid(4, 2), (QStringList{kNewFound, kCommenced}));
    QCOMPARE(w->Status()->text(), QStringLiteral("An error ocurred while updating."));
    QCOMPARE(w->ProgressBar1()->value(), 100);
    QVERIFY(w->startTry()->isEnabled());
    // The target is opened before the request: with the description blocked no request is made,
    // and with the download blocked only the description was asked for.
    QCOMPARE(mServer->requests.size(), duringDownload ? 1 : 0);
    if (link)
        QCOMPARE(ReadFile(victim), QByteArray("untouched"));
}

void UpdateCheckTest::failedWriteWhileStreaming()
{
    // Files may not grow beyond 64 KiB while the body streams in.
    TestHttpServer::Response r;
    // 32 KiB are written before the limit is set; the 96 KiB part then takes the file to 128 KiB,
    // past the limit of 64 KiB.
    r.parts = {QByteArray(32 * 1024, 'a'), QByteArray(96 * 1024, 'b')};
    r.paced = true;
    mServer->setResponse(kDescriptionPath, r);

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->lastLogRow(), kBeginning, 20000);

    {
        // Scoped so the limit is lifted before the checks below and the following rows.
        testsupport::ScopedFileSizeLimit limit(64 * 1024);
        QVERIFY(limit.IsSet());
        mServer->sendNextPart();
        QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Close"), 20000);
    }

    QCOMPARE(w->logRows().mid(w->Log()->count() - 2),
             (QStringList{"Error 1 ocurred during transfer", "     Error Type Unknown or Undefined. Error Code:1"}));
    // The failed write is reported as error code 1, the partial description is deleted, and no
    // Complete row is logged.
    QVERIFY(!QFile::exists(tempPath("myapp.upd")));
    QVERIFY(mPresenter->messages.isEmpty());
    QVERIFY(!w->logRows().contains(kComplete));
}

// After a 404 the second button reads "Close", and the retry below runs with that caption.
void UpdateCheckTest::closingWindowAbandonsCheck()
{
    // A failed first check leaves "Close"; the retry runs under it.
    mServer->setResponse(kDescriptionPath, TestHttpServer::statusOnly(404, "Not Found"));
    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->startTry()->isEnabled(), true, 20000);

    TestHttpServer::Response paced;
    paced.parts = {"NAME=x\n", "VERSION=0\n"};
    paced.paced = true;
    mServer->setResponse(kDescriptionPath, paced);
    w->startTry()->click();
    QTRY_COMPARE_WITH_TIMEOUT(w->lastLogRow(), kBeginning, 20000);
    QVERIFY(QFile::exists(tempPath("myapp.upd")));

    // Clicking Close during the transfer closes and deletes the window and deletes the partial
    // description.
    QPointer<class updateWin> guard(w);
    QCOMPARE(w->stopDone()->text(), QStringLiteral("Close"));
    w->stopDone()->click();
    QTRY_VERIFY(!guard);
    QVERIFY(!QFile::exists(tempPath("myapp.upd")));

    // The rest of the abandoned answer must bring back no window and no box.
    mServer->sendNextPart();
    QTRY_COMPARE_WITH_TIMEOUT(mServer->waitingCount(), 0, 20000);
    QCoreApplication::processEvents();
    QCOMPARE(openWindow(), nullptr);
    QVERIFY(mPresenter->messages.isEmpty());
}

void UpdateCheckTest::closingWindowDuringBox_data()
{
    QTest::addColumn<bool>("newer");
    QTest::newRow("the confirmation") << true;
    QTest::newRow("already the latest version") << false;
}

// The window is closed while a box is shown; the confirmation and the latest-version box are each
// tried.
void UpdateCheckTest::closingWindowDuringBox()
{
    QFETCH(bool, newer);
    if (newer)
        descriptionFor("bytes", "/files/T.zip");
    else
        serveDescription("NAME=Trevalune\nVERSION=0\n");

    // The window goes while the box is open; the box, like a modal one, runs
    // an event loop before it returns.
    QPointer<versioncheck> checker;
    bool checkerAliveAtAnswer = false;
    // Closes the window from inside the box, then runs one nested event loop as a modal box would,
    // and records whether the checker still exists when the box returns.
    mPresenter->onMessage = [&](const RecordingPresenter::Shown&) {
        if (class updateWin* w = openWindow()) {
            checker = w->checker();
            w->close();
        }
        QEventLoop loop;
        // A zero timer quits the loop once the events already pending, the deferred deletes
        // included, have run.
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        checkerAliveAtAnswer = !checker.isNull();
    };
    // OK is given to the download after the window has gone; no download request may follow.
    mPresenter->buttonAnswers.enqueue(0);  // OK to the download, after the window has gone

    class updateWin* w = startCheck();
    QPointer<class updateWin> guard(w);
    QTRY_VERIFY_WITH_TIMEOUT(!guard, 20000);
    // The checker outlives the nested loop under the box and is deleted only afterwards.
    QVERIFY(checkerAliveAtAnswer);
    QTRY_VERIFY(!checker);
    QCOMPARE(mPresenter->messages.size(), 1);
    QCOMPARE(mServer->requests.size(), 1);
    QCOMPARE(openWindow(), nullptr);
}

// A second check started while the first one's paced answer is unfinished.
void UpdateCheckTest::newCheckAbandonsOldOne()
{
    TestHttpServer::Response paced;
    paced.parts = {"NAME=first\n", "VERSION=0\n"};
    paced.paced = true;
    mServer->setResponse(kDescriptionPath, paced);

    class updateWin* w = startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(w->lastLogRow(), kBeginning, 20000);
    QPointer<versioncheck> first = w->checker();

    // A new check in the same window (as Retry would start it).
    mServer->setResponse(kDescriptionPath, TestHttpServer::ok("NAME=second\nVERSION=0\n"));
    // Calls the button's action directly, since a click on the Retry button, disabled during a
    // check, would do nothing.
    w->startTry_Action(w->startTry());
    QPointer<versioncheck> second = w->checker();
    // The new check gets a new checker, and the old one is deleted.
    QVERIFY(first != second);
    QTRY_VERIFY(!first);
    QTRY_COMPARE_WITH_TIMEOUT(w->stopDone()->text(), QStringLiteral("Done"), 20000);

    // The rest of the first answer is sent late; the window must show only the second check's box
    // and rows.
    mServer->sendNextPart();
    QTRY_COMPARE_WITH_TIMEOUT(mServer->waitingCount(), 0, 20000);
    QCoreApplication::processEvents();
    QCOMPARE(mPresenter->messageTexts(), QStringList{"You have the latest version of second"});
    // The first check's three rows stay, followed by all five of the second.
    QCOMPARE(w->logRows(), (QStringList{kConnecting, kHeaders, kBeginning, kConnecting, kHeaders, kBeginning,
                                        kComplete, "All operations completed. No new versions were available."}));
}

int main(int argc, char** argv)
{
    // Created before the tests because they call App() for the running version and need an
    // application for their widgets.
    class App app(argc, argv);
    UpdateCheckTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updatecheck.moc"
