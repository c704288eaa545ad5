/*
 * Runs one update check in two phases over the same request machinery. First, checkVer fetches the
 * description file into the private folder, and checkforupdate compares its version with the
 * running one and asks the user whether to download. Second, getupdate sets `update` and fetches
 * the new version, which launchUpdate verifies, copies to a folder the user picks, and tidies away
 * through finishSaving. Every request goes through startGet, and its reply's signals lead to
 * onHeaders, onReadyRead and onFinished, which report through the Event_* handlers. Only the reply
 * held in mReply is acted on, and mTarget is the open download file. Every handler first asks
 * win(), which returns nothing once the check is abandoned or the window is gone. Busy counts the
 * handlers on the stack so that dispose can delay deletion until they have all returned.
 */
#include "update/versioncheck.h"

#include "shell/AppEnvironment.h"
#include "shell/Globals.h"
#include "shell/Presenter.h"
#include "shell/SupMisc.h"
#include "update/UpdateFiles.h"
#include "update/updateWin.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace {
// The description file's name is built from this name (see descriptionAddress).
const QString kProductName = QStringLiteral("Trevalune");
const QByteArray kUserAgent = QByteArrayLiteral("App Updater");

// Accepts only a valid address with a non-empty host and an http or https scheme, in any letter
// case.
bool isHttpAddress(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    return address.isValid() && !address.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
}  // namespace

// Redirects are not followed automatically, so Event_HeadersReceived sees each 301 or 302 and can
// count it.
versioncheck::versioncheck(class updateWin* window, int runningMajor, int runningMinor)
    : mRunningMajor(runningMajor), mRunningMinor(runningMinor), mWindow(window),
      mNetwork(new QNetworkAccessManager(this))
{
    // Redirects are ours to follow.
    mNetwork->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Marking the check abandoned first makes win() return nothing from here on. closeConnection then
// drops any open reply and deletes an unfinished target file.
versioncheck::~versioncheck()
{
    mAbandoned = true;
    closeConnection();
}

// Null after abandon() or dispose(), or once the window has been deleted.
class updateWin* versioncheck::win() const
{
    return mAbandoned ? nullptr : mWindow.data();
}

// ---------------------------------------------------------------------------
// Requests

QString versioncheck::descriptionAddress()
{
    // A lowercased name with the ".upd" suffix, built from the product name. It is appended
    // straight to downloadsUrl; no separator is added here.
    const QString fileName = (SupMisc::RemoveFromStr(kProductName, QStringLiteral(" "), false)
                              + QStringLiteral(".upd")).toLower();
    return AppEnvironment::downloadsUrl() + fileName;
}

void versioncheck::checkVer()
{
    startRequest(false);
}

// With followingRedirect set, the address that Event_HeadersReceived placed in updateaddress is
// kept. Otherwise the fixed description address is used again. Retry stays disabled while the
// request runs.
void versioncheck::startRequest(bool followingRedirect)
{
    class updateWin* w = win();
    if (!w)
        return;
    // A followed redirect keeps the user's Cancel.
    if (!followingRedirect)
        w->cancel = false;
    w->startTry()->setEnabled(false);
    if (!followingRedirect)
        updateaddress = descriptionAddress();
    // The header says this path is empty when the private folder is unavailable; startGet then
    // reports error 1 if the file cannot be created.
    updateFile = UpdateFiles::descriptionFilePath();
    w->appendLog(QStringLiteral("Connecting to server"));
    w->Status()->setText(QStringLiteral("Attempting connection..."));
    startGet(QUrl(updateaddress), updateFile);
}

// Returns false, without starting anything, when the description's Url field is not an http(s)
// address; checkforupdate then shows "Error.". upgrdFile is empty when there is no private folder,
// which makes startGet report error 1.
bool versioncheck::getupdate()
{
    const QString address = updInfo[UpdFile::Url];
    const QUrl url(address);
    if (!isHttpAddress(url))
        return false;
    upgradename = UpdateFiles::safeFileName(address);
    const QString folder = UpdateFiles::privateFolder();
    upgrdFile = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + upgradename;
    startGet(url, upgrdFile);
    return true;
}

// Like startRequest, but for the download phase: it writes to the same upgrdFile and leaves cancel
// and updateaddress untouched.
void versioncheck::followDownloadRedirect(const QUrl& address)
{
    class updateWin* w = win();
    if (!w)
        return;
    w->startTry()->setEnabled(false);
    w->appendLog(QStringLiteral("Connecting to server"));
    w->Status()->setText(QStringLiteral("Attempting connection..."));
    startGet(address, upgrdFile);
}

void versioncheck::startGet(const QUrl& address, const QString& targetPath)
{
    // Drops the previous reply, and also deletes that reply's unfinished file, because mTargetPath
    // still names it at this point.
    closeConnection();

    // The target is created (or emptied) as the request starts.
    mTargetPath = targetPath;
    // The file is created before the address is checked. On a bad address, the closeConnection
    // call below deletes it again.
    mTarget = UpdateFiles::createForWriting(targetPath);
    if (!mTarget) {
        mTargetPath.clear();
        postError(1);
        return;
    }
    if (!isHttpAddress(address)) {
        closeConnection();
        postError(errorCode(QNetworkReply::ProtocolUnknownError));
        return;
    }

    QNetworkRequest request(address);
    request.setRawHeader("User-Agent", kUserAgent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // AlwaysNetwork makes every check reach the server instead of a cached copy.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    // Per-request state is reset. redirCount is not reset, so it counts redirects across both
    // phases of one check.
    mRequestAddress = address;
    mHeadersSeen = false;
    mConnectedSeen = false;
    mReceived = 0;
    mTotal = 0;

    QNetworkReply* reply = mNetwork->get(request);
    mReply = reply;
    // Each handler first compares reply with mReply, so signals from a reply that has since been
    // replaced or dropped do nothing. Busy keeps dispose() from deleting this object while a
    // handler runs. mConnectedSeen limits Event_Connected to one call per request.
    connect(reply, &QNetworkReply::requestSent, this, [this, reply] {
        Busy busy(this);
        if (reply == mReply && !mConnectedSeen) {
            mConnectedSeen = true;
            Event_Connected();
        }
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        Busy busy(this);
        if (reply == mReply)
            onHeaders();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        Busy busy(this);
        if (reply == mReply)
            onReadyRead();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        Busy busy(this);
        if (reply == mReply)
            onFinished();
    });
}

void versioncheck::postError(int code)
{
    // Reported from the event loop, as the network layer would.
    QTimer::singleShot(0, this, [this, code] {
        Busy busy(this);
        if (!mAbandoned)
            Event_Error(code);
    });
}

// The order matters. The reply is detached before it is aborted, so no finished signal reaches
// onFinished. The target is removed only while mTarget is still open, and onFinished resets
// mTarget before Event_DownloadComplete runs, so a completed file survives later calls.
void versioncheck::closeConnection()
{
    if (QNetworkReply* reply = mReply) {
        mReply = nullptr;
        // abort() reports synchronously: nothing of it may reach us.
        disconnect(reply, nullptr, this, nullptr);
        // An answer with an error status (400 and up) is failed by the
        // network layer itself, by a call already on its way when its
        // headers are seen: aborting it too would fail it a second time.
        // Deleting the reply ends what is left of such a transfer.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 400 && reply->error() == QNetworkReply::NoError)
            reply->abort();
        reply->deleteLater();
    }
    // A transfer that did not complete leaves no file behind.
    if (mTarget) {
        mTarget->close();
        mTarget.reset();
        UpdateFiles::removeFile(mTargetPath);
    }
}

void versioncheck::abandon()
{
    // From now on win() returns nothing, so no handler touches the window again.
    mAbandoned = true;
    closeConnection();
}

void versioncheck::dispose()
{
    abandon();
    // While a handler is on the stack (mBusy above 0), deletion waits until the last Busy guard
    // ends.
    if (mBusy > 0)
        mDisposeWhenIdle = true;
    else
        deleteLater();
}

versioncheck::Busy::~Busy()
{
    // Posted only now, so that the event loop that carries it out is one
    // that the handler has already returned to.
    if (--mCheck->mBusy == 0 && mCheck->mDisposeWhenIdle)
        mCheck->deleteLater();
}

// Maps network errors to the codes Event_Error names. For example, TimeoutError gives 102
// ("Connection Lost"), an unusable scheme gives 400 ("Bad Request"), and any error not listed
// gives 100 ("driver error").
int versioncheck::errorCode(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProtocolFailure:
        return 102;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return 103;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return 400;
    default:
        return 100;
    }
}

// ---------------------------------------------------------------------------
// Reply signals

void versioncheck::onHeaders()
{
    // Runs once per request, and only after the status code is known. Without a Content-Length,
    // mTotal stays 0, progressPercent returns -1, and the progress bar is left as it is.
    if (mHeadersSeen || !mReply)
        return;
    const QVariant status = mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    mHeadersSeen = true;
    const QVariant length = mReply->header(QNetworkRequest::ContentLengthHeader);
    mTotal = length.isValid() ? length.toLongLong() : 0;
    Event_HeadersReceived(status.toInt());
}

bool versioncheck::writeBody()
{
    // Returns false when the request has ended (write failure, cancel, …).
    QNetworkReply* reply = mReply;
    if (!reply || !mTarget)
        return false;
    // Each call takes everything the reply has buffered so far. An empty read is not an error.
    const QByteArray data = reply->readAll();
    if (data.isEmpty())
        return true;
    if (mTarget->write(data) != data.size()) {
        closeConnection();
        Event_Error(1);
        return false;
    }
    mReceived += data.size();
    // The progress handler may cancel, or may start another request. Either way mReply no longer
    // equals reply, and the caller must stop.
    Event_ReceiveProgress(mReceived, mTotal, data);
    return mReply == reply;
}

void versioncheck::onReadyRead()
{
    // Body data can arrive before headers have been handled. Until a status is known the data
    // stays in the reply's buffer. A redirect or failure handled in onHeaders clears mReply, which
    // ends the request here.
    if (!mHeadersSeen)
        onHeaders();
    if (!mHeadersSeen || !mReply)
        return;
    writeBody();
}

void versioncheck::onFinished()
{
    QNetworkReply* reply = mReply;
    if (!reply)
        return;

    // A network error wins over everything else. Its code is taken before closeConnection deletes
    // the reply.
    if (reply->error() != QNetworkReply::NoError) {
        const int code = errorCode(reply->error());
        closeConnection();
        Event_Error(code);
        return;
    }
    // Headers handled this late can still end the request, for example by following a redirect.
    // The `mReply != reply` test catches that.
    if (!mHeadersSeen) {
        onHeaders();
        if (mReply != reply)
            return;
    }
    // Drains whatever body remains. A write failure or a cancel here has already ended the
    // request.
    if (!writeBody())
        return;

    // The whole body is in its file.
    mReply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    // QFile::close returns nothing, so its failure is read from error() afterwards. A failed flush
    // skips the close, and the reset on the next line closes the file.
    const bool closed = mTarget->flush() && (mTarget->close(), mTarget->error() == QFileDevice::NoError);
    mTarget.reset();
    if (!closed) {
        UpdateFiles::removeFile(mTargetPath);
        Event_Error(1);
        return;
    }
    Event_DownloadComplete();
}

// ---------------------------------------------------------------------------
// Events

void versioncheck::Event_Connected()
{
    class updateWin* w = win();
    // Reports the connection only while the new version downloads. The description request shows
    // nothing here.
    if (!w || !update)
        return;
    w->Status()->setText(QStringLiteral("Connection established"));
    w->appendLog(QStringLiteral("Connection established"));
}

void versioncheck::Event_HeadersReceived(int status)
{
    class updateWin* w = win();
    if (!w) {
        closeConnection();
        return;
    }

    // fail shows the status, adds the rows, sets Retry and Close, and drops the reply along with
    // its partial file. Retry is enabled only if enableRetry is set.
    auto fail = [&](const QString& statusText, const QStringList& rows, bool enableRetry) {
        w->Status()->setText(statusText);
        for (const QString& row : rows)
            w->appendLog(row);
        w->startTry()->setText(QStringLiteral("Retry"));
        if (enableRetry)
            w->startTry()->setEnabled(true);
        w->stopDone()->setText(QStringLiteral("Close"));
        closeConnection();
    };
    const QString limitRow = QStringLiteral("          Already followed five redirects. Fail.");

    switch (status) {
    case 200:
        w->Status()->setText(QStringLiteral("Receiving data."));
        w->appendLog(QStringLiteral("     Headers received"));
        return;
    case 301:
    case 302: {
        // The count covers the whole check. After five redirects have been followed, the sixth
        // fails with the limit row.
        ++redirCount;
        // A cancel is noticed here only when the server sends a redirect.
        if (w->cancel) {
            // Cancelled: the redirect is not followed.
            cancelTransfer();
            return;
        }
        if (redirCount > 5) {
            if (status == 301)
                fail(QStringLiteral("Server error. Please try again later."),
                     {QStringLiteral("     Server reports 301: Moved permanently."), limitRow}, true);
            else
                fail(QStringLiteral("Server Error. Please try again later."),
                     {QStringLiteral("     Server reports 302: Found elsewhere."), limitRow}, true);
            return;
        }
        w->appendLog(status == 301 ? QStringLiteral("     Server reports 301: Moved Permanently. Following Redirect")
                                   : QStringLiteral("     Server reports 302: Found elsewhere. Following redirect"));
        const QString location = mReply ? QString::fromUtf8(mReply->rawHeader("Location")).trimmed() : QString();
        // The Location header is resolved against the address just requested, so a relative path
        // works. A missing Location gives an empty address, which startGet rejects with error 400.
        const QUrl next = location.isEmpty() ? QUrl() : mRequestAddress.resolved(QUrl(location));
        // Ends this answer and deletes what it wrote so far.
        closeConnection();
        // The phase decides where the new request writes: the download keeps upgrdFile, and the
        // description request restarts with the new address.
        if (update) {
            followDownloadRedirect(next);
        } else {
            updateaddress = next.toString();
            startRequest(true);
        }
        return;
    }
    case 403:
        fail(QStringLiteral("Server Error. Please try again later."),
             {QStringLiteral("     Server reports 403: Forbidden. Unable to download")}, true);
        return;
    case 404:
        fail(QStringLiteral("Server Error. Please try again later."),
             {QStringLiteral("     Server reports 404: File Not found. Unable to download.")}, true);
        return;
    // Any other status ends the check with Retry still disabled, although its caption reads Retry.
    default:
        fail(QStringLiteral("Server Error. Please try again later."),
             {QStringLiteral("     Unexpected HTTP Response: ") + QString::number(status)
              + QStringLiteral(". Cannot continue.")},
             false);
        return;
    }
}

void versioncheck::Event_ReceiveProgress(qint64 received, qint64 total, const QByteArray&)
{
    // Calls that carry no bytes change nothing.
    if (received <= 0)
        return;
    class updateWin* w = win();
    if (!w) {
        closeConnection();
        return;
    }
    // A cancel is noticed here as data arrives, because stopDone only sets the flag.
    if (w->cancel) {
        cancelTransfer();
        return;
    }
    // For example, 300 of 1200 bytes gives 25. An unknown total gives -1, and the bar is left as
    // it is.
    const int percent = progressPercent(received, total);
    if (percent >= 0)
        w->ProgressBar1()->setValue(percent);
    w->StaticText3()->setText(prettyBytes(received));
    // The row is added only when it is not already the last one, so a steady stream of data adds
    // it once.
    if (w->lastLogRow() != QLatin1String("Beginning transfer"))
        w->appendLog(QStringLiteral("Beginning transfer"));
    w->Status()->setText(QStringLiteral("Receiving..."));
}

void versioncheck::cancelTransfer()
{
    // The transfer ends (and its partial file goes) before the box is shown,
    // so that nothing of it arrives while the box is open.
    closeConnection();
    // win() is checked again after the box, because the window may have been closed while the box
    // was open.
    showSimpleMessage(QStringLiteral("Transfer aborted"));
    if (class updateWin* w = win())
        w->appendLog(QStringLiteral("Update aborted by user."));
}

void versioncheck::Event_DownloadComplete()
{
    class updateWin* w = win();
    if (!w) {
        closeConnection();
        return;
    }
    // A cancel that comes only after the whole file has arrived still discards it, and the window
    // keeps its cancelled state.
    if (w->cancel) {
        // Cancelled: the finished file is not used.
        UpdateFiles::removeFile(update ? upgrdFile : updateFile);
        return;
    }
    w->appendLog(QStringLiteral("Transfer complete"));
    w->Status()->setText(QStringLiteral("Complete"));
    if (update)
        launchUpdate();
    else
        checkforupdate();
}

void versioncheck::Event_Error(int code)
{
    class updateWin* w = win();
    if (!w) {
        closeConnection();
        return;
    }
    w->Status()->setText(QStringLiteral("An error ocurred while updating."));
    // Codes that have no detail text fall into the generic row. For example, 1 (a file that could
    // not be written) gives "Error Type Unknown or Undefined. Error Code:1".
    w->appendLog(QStringLiteral("Error ") + QString::number(code) + QStringLiteral(" ocurred during transfer"));

    QString detail;
    switch (code) {
    case 100: detail = QStringLiteral("100, driver error"); break;
    case 102: detail = QStringLiteral("102, Connection Lost"); break;
    case 103: detail = QStringLiteral("103, Unresolved Host"); break;
    case 105: detail = QStringLiteral("105, Port Bind Error"); break;
    case 106: detail = QStringLiteral("106, Invalid Socket State"); break;
    case 107: detail = QStringLiteral("107, Invalid Port"); break;
    case 108: detail = QStringLiteral("108, Out Of Memory"); break;
    case 400: detail = QStringLiteral("400, Bad Request"); break;
    case 401: detail = QStringLiteral("401, Unauthorized"); break;
    case 414: detail = QStringLiteral("414, Request-URI Too Long"); break;
    case 500: detail = QStringLiteral("500, Internal Server Error"); break;
    case 505: detail = QStringLiteral("505, HTTP Version Not Supported"); break;
    case 509: detail = QStringLiteral("509, Bandwidth Limit Exceeded"); break;
    default: break;
    }
    w->appendLog(detail.isEmpty()
                     ? QStringLiteral("     Error Type Unknown or Undefined. Error Code:") + QString::number(code)
                     : QStringLiteral("     Error Returned Was: ") + detail);
    // The full bar marks the end of the check, not a finished transfer.
    w->ProgressBar1()->setValue(w->ProgressBar1()->maximum());
    w->stopDone()->setText(QStringLiteral("Close"));
    w->startTry()->setText(QStringLiteral("Retry"));
    w->startTry()->setEnabled(true);
}

// ---------------------------------------------------------------------------
// Version check, verification and saving

double versioncheck::versionNumber(int major, int minor)
{
    // The running version becomes "major.minor" text and is read back through leadingNumber, so it
    // is compared with the offered version as a decimal number.
    const QString text = QString::number(major) + QLatin1Char('.')
                         + SupMisc::PadRight(QString::number(minor), QStringLiteral("0"), 2);
    return leadingNumber(text);
}

// Reads the number at the start of the text. It skips spaces and tabs, takes an optional sign,
// ASCII digits and at most one point with more digits, and stops at the first other character. For
// example, " 2.5beta" gives 2.5, "1.2.3" gives 1.2, "3." gives 3 and "abc" gives 0.
double versioncheck::leadingNumber(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    const int start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    QString number = text.mid(start, i - start);
    if (number.endsWith(QLatin1Char('.')))
        number.chop(1);
    // A leading point gets a zero, so ".5" becomes "0.5" before conversion.
    if (number.startsWith(QLatin1Char('.')) || number.startsWith(QLatin1String("+."))
        || number.startsWith(QLatin1String("-.")))
        number.insert(number.indexOf(QLatin1Char('.')), QLatin1Char('0'));
    // The C locale always reads the point as the decimal separator.
    return QLocale::c().toDouble(number);
}

std::optional<bool> versioncheck::parseUpdFile()
{
    // No path means no readable description. The result feeds checkforupdate: nullopt means
    // unreadable, false means a parse error, and true means updInfo is filled.
    if (updateFile.isEmpty())
        return std::nullopt;
    return UpdFile::parseFile(updateFile, updInfo);
}

void versioncheck::showSimpleMessage(const QString& text)
{
    Presenter::Message box;
    box.icon = Presenter::Icon::None;
    box.message = text;
    box.buttons = {QStringLiteral("OK")};
    box.defaultButton = 0;
    // The window may be closed while the box is open, so callers check win() again afterwards.
    Presenter::current().showMessage(box);
}

void versioncheck::checkforupdate()
{
    class updateWin* w = win();
    if (!w) {
        closeConnection();
        return;
    }
    // Runs when the description file has finished downloading.
    currentversion = versionNumber(mRunningMajor, mRunningMinor);

    const std::optional<bool> parsed = parseUpdFile();
    if (!parsed) {
        // The description cannot be read: a failed check.
        closeConnection();
        showSimpleMessage(QStringLiteral("Error."));
        if (!(w = win()))
            return;
        w->Status()->setText(QStringLiteral("Error."));
        w->stopDone()->setText(QStringLiteral("Close"));
        w->startTry()->setText(QStringLiteral("Retry"));
        w->startTry()->setEnabled(true);
        return;
    }
    // Closing the window disposes this check. It survives to run closeConnection only because the
    // handler's Busy guard defers its deletion.
    if (!*parsed) {
        showSimpleMessage(QStringLiteral("Error parsing update file."));
        if ((w = win()))
            w->close();
        closeConnection();
        return;
    }

    // A Version field that does not start with a number reads as 0, so it never counts as newer.
    const double offered = leadingNumber(updInfo[UpdFile::Version]);
    if (currentversion >= offered) {
        closeConnection();
        showSimpleMessage(QStringLiteral("You have the latest version of ") + updInfo[UpdFile::Name]);
        if (!(w = win()))
            return;
        w->Status()->setText(QStringLiteral("Done. Already the latest version."));
        w->appendLog(QStringLiteral("All operations completed. No new versions were available."));
        w->startTry()->setEnabled(true);
        w->startTry()->setText(QStringLiteral("Retry"));
        w->stopDone()->setText(QStringLiteral("Done"));
        return;
    }

    w->Status()->setText(QStringLiteral("New version available. Please confirm download."));
    w->appendLog(QStringLiteral("New version found. Awaiting user confirmation."));

    Presenter::Message confirm;
    confirm.icon = Presenter::Icon::Question;
    // With RequireConfirm set to "TRUE" in any letter case, the description supplies the box's
    // text.
    if (updInfo[UpdFile::RequireConfirm].toUpper() == QLatin1String("TRUE")) {
        confirm.message = updInfo[UpdFile::ConfirmMessage];
        // Without a title of its own the box keeps the application's.
        if (!updInfo[UpdFile::ConfirmTitle].isEmpty())
            confirm.title = updInfo[UpdFile::ConfirmTitle];
    } else {
        confirm.message = QStringLiteral("A new version is available.") + Globals::EndOfLine
                          + QStringLiteral("Would you like to downlaod the update now?");
        confirm.title = QStringLiteral("New version available");
    }
    confirm.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    confirm.defaultButton = 0;
    const int answer = Presenter::current().showMessage(confirm);
    if (!(w = win()))
        return;

    // Button 0 is OK. Setting update switches the shared handlers to the download phase before
    // getupdate starts the request.
    if (answer == 0) {
        w->Status()->setText(QStringLiteral("Downloading latest version..."));
        w->appendLog(QStringLiteral("Download commenced."));
        update = true;
        if (!getupdate()) {
            closeConnection();
            showSimpleMessage(QStringLiteral("Error."));
        }
        return;
    }

    w->Status()->setText(QStringLiteral("Upgrade cancelled."));
    w->appendLog(QStringLiteral("User declined to upgrade. Done."));
    w->startTry()->setEnabled(true);
    w->startTry()->setText(QStringLiteral("Retry"));
    w->stopDone()->setText(QStringLiteral("Done"));
    w->ProgressBar1()->setValue(w->ProgressBar1()->maximum());
    closeConnection();
}

// Returns nullopt when there is no window or the file cannot be read. The digest comparison
// ignores letter case.
std::optional<bool> versioncheck::verifyMD5()
{
    class updateWin* w = win();
    if (!w)
        return std::nullopt;
    w->appendLog(QStringLiteral("Verifying file integrity"));

    QFile file(upgrdFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return std::nullopt;
    file.close();

    const QString digest = QString::fromLatin1(hash.result().toHex().toUpper());
    const bool same = digest.compare(updInfo[UpdFile::MD5Sum], Qt::CaseInsensitive) == 0;
    w->appendLog(same ? QStringLiteral("     File verified.") : QStringLiteral("     File not verified."));
    return same;
}

bool versioncheck::saveTo(const QString& target)
{
    // Written beside the target under a temporary name and renamed over it,
    // so that the target is either the whole new file or left as it was.
    QFile source(upgrdFile);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        // A read of 0 means the end of the file. On any failure, cancelWriting discards the
        // temporary file and the target is left untouched.
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

void versioncheck::launchUpdate()
{
    class updateWin* w = win();
    if (!w) {
        closeConnection();
        return;
    }
    // The download has already been detached and closed, so this only drops leftovers and does not
    // delete upgrdFile.
    closeConnection();

    bool verified = true;
    // Verification runs only when CheckMD5 is "YES" in any letter case; otherwise the file is
    // accepted as it is.
    if (updInfo[UpdFile::CheckMD5].toUpper() == QLatin1String("YES")) {
        const std::optional<bool> result = verifyMD5();
        if (!result) {
            showSimpleMessage(QStringLiteral("Error."));
            finishSaving();
            return;
        }
        verified = *result;
    }
    if (!verified) {
        showSimpleMessage(QStringLiteral("File failed verification."));
        finishSaving();
        return;
    }

    if (!(w = win()))
        return;
    w->Status()->setText(QStringLiteral("Complete"));

    Presenter::FolderRequest request;
    request.title = QStringLiteral("Save to");
    request.actionCaption = QStringLiteral("Select");
    request.prompt = QStringLiteral("Folder to save downloaded file to");
    request.startFolder = Presenter::StartFolder(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    const QString folder = Presenter::current().chooseFolder(request);
    if (!(w = win()))
        return;
    if (folder.isEmpty()) {
        w->Status()->setText(QStringLiteral("Updated file not saved."));
        w->appendLog(QStringLiteral("User chose not to save the updated file."));
        finishSaving();
        return;
    }

    // The saved copy keeps the safe file name derived from the download address.
    const QString target = QDir(folder).filePath(upgradename);
    const QFileInfo existing(target);
    // The folder the download already lies in: it is there, nothing to do.
    const bool inPlace = existing.exists() && existing.canonicalFilePath() == QFileInfo(upgrdFile).canonicalFilePath();
    if (!inPlace && (existing.exists() || existing.isSymLink())) {
        const bool overwrite = Globals::AskUser(QStringLiteral("File already exists, overwrite it?"), QString(), nullptr);
        if (!(w = win()))
            return;
        if (!overwrite) {
            w->Status()->setText(QStringLiteral("Updated file not saved."));
            w->appendLog(QStringLiteral("User chose not to overwrite the updated file."));
            finishSaving();
            return;
        }
    }

    if (!inPlace) {
        if (!saveTo(target)) {
            // The download stays in the temporary folder.
            w->Status()->setText(QStringLiteral("Updated file not saved."));
            showSimpleMessage(QStringLiteral("Error."));
            finishSaving();
            return;
        }
        // The download is removed only after a successful copy. When the chosen folder already
        // holds it, it stays as the saved file.
        UpdateFiles::removeFile(upgrdFile);
    }

    const QString shownFolder = QDir::toNativeSeparators(folder);
    w->Status()->setText(QStringLiteral("Saved to chosen folder."));
    w->appendLog(QStringLiteral("New version saved to ") + shownFolder);
    Globals::ShowInfoMsg(QStringLiteral("The update file has been saved to ") + shownFolder,
                         QStringLiteral("When ready, quit this app and unzip the download and move the new app "
                                        "into the Applications folder, overwriting the old version."),
                         nullptr);
    // Every exit that still has a window ends in finishSaving; the exits taken when the window has
    // gone return without it.
    finishSaving();
}

void versioncheck::finishSaving()
{
    closeConnection();
    // The description file is no longer needed once the check is over.
    UpdateFiles::removeFile(updateFile);
    class updateWin* w = win();
    if (!w)
        return;
    w->stopDone()->setText(QStringLiteral("Done"));
    // Retry stays disabled after this point, and "Done" lets stopDone close the window.
    w->startTry()->setEnabled(false);
}

QString versioncheck::prettyBytes(qint64 bytes)
{
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    // Up to 512000 bytes the size is shown in KB (of 1024 bytes), so the KB figure never exceeds
    // 500.00; anything larger is shown in MB. For example, 1048576 gives "1.00MB".
    if (bytes <= 512000)
        return c.toString(double(bytes) / 1024.0, 'f', 2) + QStringLiteral("KB");
    return c.toString(double(bytes) / 1048576.0, 'f', 2) + QStringLiteral("MB");
}

int versioncheck::progressPercent(qint64 received, qint64 total)
{
    // -1 when the total is unknown. Otherwise the result is clamped to 0–100 and truncated, so 1
    // of 3 gives 33.
    if (total <= 0)
        return -1;
    const double percent = double(received) / double(total) * 100.0;
    if (percent <= 0)
        return 0;
    if (percent >= 100)
        return 100;
    return static_cast<int>(percent);
}
