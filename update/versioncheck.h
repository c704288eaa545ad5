#pragma once

#include "update/UpdFile.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QFile;
class QNetworkAccessManager;
class updateWin;

// One attempt at an update check, run in an update window that owns it:
// fetches the update description file over HTTP into the private temporary
// folder, compares the offered version with the running one, and on the
// user's confirmation downloads the new version, verifies its MD5 digest
// when the description asks for it and saves it where the user chooses.
//
// Every step is reported in the window's status line, amount, progress bar,
// buttons and log. Redirects (301, 302) are followed by the checker itself,
// five at most, each into the file of the request that received it. Bodies
// are streamed into their files as they arrive.
//
// Transport failures are reported with these codes (see errorCode()):
//     1    the target file cannot be created or written
//   100    any other failure of the network layer (unknown, TLS, proxy
//          set-up, temporary network failure)
//   102    the connection was refused, lost, closed early or timed out
//   103    the host (or the proxy) could not be found
//   400    the address is empty, malformed or not an http/https address
class versioncheck : public QObject {
    Q_OBJECT
public:
    // A check in `window` for a newer version than the running one, whose
    // major and minor numbers are given.
    versioncheck(class updateWin* window, int runningMajor, int runningMinor);
    ~versioncheck() override;

    // Starts the check: requests the description file.
    void checkVer();
    // Starts the new version's download (the address in updInfo's URL).
    // False when the address is unusable; nothing is requested then.
    bool getupdate();
    // After the description's download: compares versions and asks.
    void checkforupdate();
    // After the new version's download: verifies and saves.
    void launchUpdate();
    // Reads the description file into updInfo; nothing when it cannot be
    // read, false when it names an unknown key.
    std::optional<bool> parseUpdFile();
    // True when the new version's MD5 digest is the expected one; nothing
    // when the file cannot be read.
    std::optional<bool> verifyMD5();

    // A byte count as "1.00KB" (up to 512000 bytes) or "0.49MB".
    static QString prettyBytes(qint64 bytes);
    // received / total in percent, truncated; -1 when the total is unknown.
    static int progressPercent(qint64 received, qint64 total);
    // The running version as a number: major + "." + minor padded to two
    // digits (1.5 gives 1.05).
    static double versionNumber(int major, int minor);
    // The leading decimal number of a text (point as separator), 0 when the
    // text does not begin with one.
    static double leadingNumber(const QString& text);
    // The description file's address below the downloads page.
    static QString descriptionAddress();
    // The code reported for a failed request (see the class comment).
    static int errorCode(QNetworkReply::NetworkError error);

    // Stops the check quietly: the transfer is ended, a partly written file
    // is deleted, and nothing more is shown.
    void abandon();
    bool abandoned() const { return mAbandoned; }
    // Abandons the check and deletes it once none of its handlers is running
    // any more: a box that a handler shows runs an event loop, which must not
    // delete the check under the handler's feet.
    void dispose();

    // The events of a request.
    void Event_Connected();
    void Event_HeadersReceived(int status);
    void Event_ReceiveProgress(qint64 received, qint64 total, const QByteArray& data);
    void Event_DownloadComplete();
    void Event_Error(int code);

    QString updateaddress;
    bool update = false;
    double currentversion = 0;
    UpdInfo updInfo;
    QString upgradename;
    QString updateFile;
    QString upgrdFile;
    int redirCount = 0;

private:
    class updateWin* win() const;

    int mRunningMajor = 0;
    int mRunningMinor = 0;
    void startGet(const QUrl& address, const QString& targetPath);
    void startRequest(bool followingRedirect);
    void followDownloadRedirect(const QUrl& address);
    void postError(int code);
    void closeConnection();
    void cancelTransfer();
    void finishSaving();
    bool saveTo(const QString& target);
    void showSimpleMessage(const QString& text);

    // Marks a handler of the check as running (see dispose()).
    class Busy {
    public:
        explicit Busy(versioncheck* check) : mCheck(check) { ++mCheck->mBusy; }
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        versioncheck* mCheck;
    };

    void onHeaders();
    void onReadyRead();
    void onFinished();
    bool writeBody();

    QPointer<class updateWin> mWindow;
    QNetworkAccessManager* mNetwork = nullptr;
    QPointer<QNetworkReply> mReply;
    QUrl mRequestAddress;
    std::unique_ptr<QFile> mTarget;
    QString mTargetPath;
    bool mHeadersSeen = false;
    bool mConnectedSeen = false;
    qint64 mReceived = 0;
    qint64 mTotal = 0;
    bool mAbandoned = false;
    int mBusy = 0;
    bool mDisposeWhenIdle = false;
};
