#include "DialogTestSupport.h"
#include "support/DamagedDatabase.h"
#include "support/DatabaseHolder.h"
#include "support/LiveMessageBoxes.h"
#include "support/RecordingPresenter.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScopedHome.h"
#include "support/WatchingProgram.h"

#include "dialogs/DatabaseBackup.h"
#include "dialogs/PictureCanvas.h"
#include "dialogs/PrefsWindow.h"
#include "shell/App.h"
#include "shell/AppEnvironment.h"
#include "shell/AppResources.h"
#include "model/Database.h"
#include "model/DatabaseCursor.h"
#include "model/DecisionStore.h"
#include "shell/Globals.h"
#include "shell/SupPrefs.h"
#include "workspace/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace DialogTest;

namespace {
const QString kMissing = QStringLiteral("<missing>");
const QString kInvalid = QStringLiteral("That file is not a Trevalune database, or it is damaged.");
const QString kRefused = QStringLiteral("Please choose a folder other than the application's data folder.");
}  // namespace

class TestPrefsBackup : public QObject {
    Q_OBJECT

private:
    RecordingPresenter* mPresenter = nullptr;
    QTemporaryDir* mWork = nullptr;
    QString mLive;

    QString PrefPath() const
    {
        return QDir(Globals::ContainerFolder())
            .filePath(SupPrefs::PrefFileBaseName(AppEnvironment::executableFileName()));
    }

    // Writes the preference file with exactly these two options; kMissing
    // leaves a key out.
    void WritePrefs(const QString& confirm, const QString& sound)
    {
        QByteArray text = "X=10\n";
        if (confirm != kMissing)
            text += "ConfirmDeletes=" + confirm.toUtf8() + "\n";
        if (sound != kMissing)
            text += "RatingSound=" + sound.toUtf8() + "\n";
        QVERIFY(WriteBytes(PrefPath(), text));
        // Written behind the application's back: it reads the file again.
        SupPrefs::Reload();
    }

    QString Folder(const QString& name)
    {
        const QString path = mWork->filePath(name);
        QDir().mkpath(path);
        return path;
    }

    static bool DatabaseOpen() { return Globals::DB && Globals::DB->IsConnected(); }

    static QStringList StoredTitles()
    {
        QStringList titles;
        if (!DatabaseOpen())
            return titles;
        auto cursor = Globals::DB->Select(QStringLiteral("SELECT Decision FROM Decisions ORDER BY ID"));
        for (; cursor && !cursor->AtEnd(); cursor->MoveNext())
            titles.append(cursor->Text(QStringLiteral("Decision")));
        return titles;
    }

    // The files beside the live database other than the database and the
    // preference file.
    QStringList Leftovers() const
    {
        QStringList names = QDir(Globals::ContainerFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("Trevalune.db"));
        names.removeAll(QFileInfo(PrefPath()).fileName());
        return names;
    }

    // Opens the dialog as the main window's Preferences command does,
    // handing it the reopening of the database and the main window's refill.
    class PrefsWindow* OpenPrefs()
    {
        class PrefsWindow* window = PrefsWindow();
        window->openDatabase = [] { App()->OpenDatabase(); };
        window->displayData = [] { MainWindow()->DisplayData(); };
        window->show();
        return window;
    }

    // Opens the dialog and presses "Restore database" (else "Backup
    // database") with `folder` as the chooser's answer.
    class PrefsWindow* RunChooser(bool restore, const QString& folder)
    {
        mPresenter->folderAnswers.enqueue(folder);
        class PrefsWindow* window = OpenPrefs();
        QTest::mouseClick(restore ? window->BevelButton2() : window->BevelButton1(), Qt::LeftButton);
        return window;
    }

    // Opens Preferences from the main window's menu, from the application's
    // event loop as in use, and presses "Restore database" (else "Backup
    // database") with `folder` as the chooser's answer; the dialog is closed
    // once the button's work is done. Returns when the menu command has
    // returned or the quit request has ended the loop.
    void RunFromTheMenu(testsupport::LiveMessageBoxes& boxes, bool restore, const QString& folder)
    {
        boxes.folderAnswers.enqueue(folder);
        boxes.onWindow = [restore](QWidget* window) {
            const QPointer<class PrefsWindow> prefs = qobject_cast<class PrefsWindow*>(window);
            if (!prefs)
                return;
            QTimer::singleShot(0, prefs, [prefs, restore] {
                (restore ? prefs->BevelButton2() : prefs->BevelButton1())->click();
                if (prefs)
                    prefs->close();
            });
        };
        MainWindow()->show();
        testsupport::RunFromEventLoop([] { MainWindow()->miPrefs()->trigger(); });
        MainWindow()->hide();
    }

    // The live database file still holds `liveBytes` and is open with the
    // sample decision; beside it are exactly `leftovers`.
    void CheckLiveDataKept(const QByteArray& liveBytes, const QStringList& leftovers = {})
    {
        QCOMPARE(ReadBytes(mLive), liveBytes);
        QCOMPARE(Leftovers(), leftovers);
        QVERIFY(DatabaseOpen());
        QCOMPARE(StoredTitles(), QStringList{QStringLiteral("Should I order pizza?")});
    }

    // Replaces the live database with one of `decisions` decisions ("Decision
    // 0", ...) and opens it; true when it is open.
    bool OpenLiveWithDecisions(int decisions)
    {
        Globals::DB->Close();
        if (!testsupport::WriteDecisions(mLive, decisions))
            return false;
        App()->OpenDatabase();
        return DatabaseOpen();
    }

    // Another program opened `file` and was cut off in `lock`, leaving
    // `companion` (its journal or log) beside the file: true when it did.
    static bool LeaveCutOff(const QString& file, testsupport::DatabaseHolder::Lock lock, const QString& companion)
    {
        if (!testsupport::WriteDecisions(file, 3000))
            return false;
        testsupport::DatabaseHolder cutOff;
        return cutOff.Hold(file, lock) && cutOff.Kill() && QFileInfo(companion).size() > 0;
    }

    // A database holding one decision of the given title, written with the
    // given page size ("1024", "512"), in write-ahead-log mode ("wal"), or
    // both ("wal 1024").
    static bool MakeOneDecision(const QString& path, const QString& title, const QString& form)
    {
        QStringList statements;
        const QString pageSize = form.section(QLatin1Char(' '), -1);
        if (pageSize.toInt() > 0)
            statements.append(QStringLiteral("PRAGMA page_size = ") + pageSize);
        if (form.startsWith(QLatin1String("wal")))
            statements.append(QStringLiteral("PRAGMA journal_mode = WAL"));
        statements.append(kCreateDecisions);
        statements.append(QStringLiteral("INSERT INTO Decisions (Decision, Pros, ProRatings, ID) "
                                         "VALUES ('%1', 'Cheap', '6', 5)")
                              .arg(title));
        return MakeDatabase(path, statements);
    }

    // A folder this process cannot write into: a folder without write
    // permission, or, for root, whom permissions do not stop, the sysfs root,
    // which takes no new files from anyone. Empty text when there is none.
    QString UnwritableFolder()
    {
        QString folder = QStringLiteral("/sys");
        if (::geteuid() != 0) {
            folder = Folder(QStringLiteral("read-only"));
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("probe-XXXXXX")));
        return QFileInfo(folder).isDir() && !probe.open() ? folder : QString();
    }

private slots:
    void initTestCase()
    {
        // Another program watching the database sees the statements of every
        // connection the application opens.
        testsupport::WatchingProgram::TraceConnections();
    }

    void init()
    {
        mPresenter = new RecordingPresenter;
        mWork = new QTemporaryDir;
        QVERIFY(mWork->isValid());
        App()->ClearQuitRequest();
        if (Globals::DB)
            Globals::DB->Close();
        QDir container(Globals::ContainerFolder());
        QVERIFY(container.removeRecursively());
        App()->OpenDatabase();
        QVERIFY(DatabaseOpen());
        mLive = Globals::DB->DatabaseFile();
        QCOMPARE(StoredTitles(), QStringList{QStringLiteral("Should I order pizza?")});
        WritePrefs(QStringLiteral("True"), QStringLiteral("True"));
        Globals::RatingSound = true;
    }

    void cleanup()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<class PrefsWindow*>(widget))
                delete widget;
        }
        // A folder made read-only must be writable again to go.
        QFile::setPermissions(mWork->filePath(QStringLiteral("read-only")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        delete mWork;
        delete mPresenter;
        mPresenter = nullptr;
    }

    // ---- options ----------------------------------------------------------

    void openingShowsStoredOptions_data()
    {
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<bool>("confirmChecked");
        QTest::addColumn<bool>("soundChecked");
        QTest::newRow("both True") << "True" << "True" << true << true;
        QTest::newRow("both False") << "False" << "False" << false << false;
        QTest::newRow("both missing: the sound is on") << kMissing << kMissing << false << true;
        QTest::newRow("both empty") << "" << "" << false << true;
        QTest::newRow("other capitals") << "TRUE" << "false" << false << true;
    }
    void openingShowsStoredOptions()
    {
        QFETCH(QString, confirm);
        QFETCH(QString, sound);
        QFETCH(bool, confirmChecked);
        QFETCH(bool, soundChecked);
        WritePrefs(confirm, sound);
        class PrefsWindow* window = OpenPrefs();
        QCOMPARE(window->cbConfirm()->isChecked(), confirmChecked);
        QCOMPARE(window->cbRatingSound()->isChecked(), soundChecked);
        QCOMPARE(window->Canvas1()->Backdrop().cacheKey(), prefs32()->cacheKey());
    }

    // Each control's place, size, caption and focus; no push button is a
    // default button.
    void controlsStandWhereDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("takesFocus");
        QTest::newRow("btnCancel") << "btnCancel" << QRect(274, 103, 80, 20) << "Cancel" << true;
        QTest::newRow("btnOK") << "btnOK" << QRect(182, 103, 80, 20) << "OK" << true;
        QTest::newRow("Canvas1") << "Canvas1" << QRect(322, 14, 32, 32) << "" << false;
        QTest::newRow("cbConfirm") << "cbConfirm" << QRect(20, 14, 139, 20) << "Confirm deletions" << true;
        QTest::newRow("cbRatingSound") << "cbRatingSound" << QRect(20, 38, 281, 20)
                                       << "Play sound when changing rating stars" << true;
        QTest::newRow("BevelButton1") << "BevelButton1" << QRect(20, 70, 135, 22) << "Backup database" << false;
        QTest::newRow("BevelButton2") << "BevelButton2" << QRect(20, 101, 135, 22) << "Restore database" << false;
    }
    void controlsStandWhereDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(bool, takesFocus);
        class PrefsWindow* window = OpenPrefs();
        QCOMPARE(window->windowTitle(), QStringLiteral("Preferences"));
        QCOMPARE(window->size(), QSize(374, 143));
        QCOMPARE(window->minimumSize(), window->maximumSize());
        auto* control = window->findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), geometry);
        QVERIFY(control->isEnabled());
        QCOMPARE(control->focusPolicy() != Qt::NoFocus, takesFocus);
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            QCOMPARE(button->text(), caption);
        if (auto* push = qobject_cast<QPushButton*>(control)) {
            QVERIFY(!push->isDefault());
            QVERIFY(!push->autoDefault());
        }
        // Tab goes Cancel, OK, then the two boxes.
        auto nextTab = [](QWidget* widget) {
            do
                widget = widget->nextInFocusChain();
            while (!(widget->focusPolicy() & Qt::TabFocus));
            return widget;
        };
        QCOMPARE(nextTab(window->btnCancel()), window->btnOK());
        QCOMPARE(nextTab(window->btnOK()), window->cbConfirm());
        QCOMPARE(nextTab(window->cbConfirm()), window->cbRatingSound());
        QCOMPARE(nextTab(window->cbRatingSound()), window->btnCancel());
    }

    void okStoresBothOptions_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("sound");
        // A hand-edited file (empty: as the test's set-up writes it) and the
        // file after OK.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("both on") << true << true << QByteArray() << QByteArray();
        QTest::newRow("confirm only") << true << false << QByteArray() << QByteArray();
        QTest::newRow("sound only") << false << true << QByteArray() << QByteArray();
        QTest::newRow("both off") << false << false << QByteArray() << QByteArray();
        QTest::newRow("past a line without =")
            << false << false << QByteArray("X=10\njunk\nConfirmDeletes=True\nRatingSound=True\n")
            << QByteArray("X=10\njunk\nConfirmDeletes=False\nRatingSound=False\n");
        QTest::newRow("past an empty line")
            << true << false << QByteArray("ConfirmDeletes=False\n\nW=500\n")
            << QByteArray("ConfirmDeletes=True\n\nW=500\nRatingSound=False\n");
    }
    void okStoresBothOptions()
    {
        QFETCH(bool, confirm);
        QFETCH(bool, sound);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        if (!before.isEmpty()) {
            QVERIFY(WriteBytes(PrefPath(), before));
            SupPrefs::Reload();
        }
        Globals::RatingSound = !sound;
        QPointer<class PrefsWindow> window = OpenPrefs();
        window->cbConfirm()->setChecked(confirm);
        window->cbRatingSound()->setChecked(sound);
        QTest::mouseClick(window->btnOK(), Qt::LeftButton);
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("ConfirmDeletes")), QString(confirm ? "True" : "False"));
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("RatingSound")), QString(sound ? "True" : "False"));
        QCOMPARE(Globals::RatingSound, sound);
        if (!after.isEmpty())
            QCOMPARE(ReadBytes(PrefPath()), after);
        QTRY_VERIFY(window.isNull());

        // The next run's opening shows what was stored in the file.
        SupPrefs::Reload();
        window = OpenPrefs();
        QCOMPARE(window->cbConfirm()->isChecked(), confirm);
        QCOMPARE(window->cbRatingSound()->isChecked(), sound);
    }

    // A preference file that cannot be written (a folder in its place, which
    // holds for root too): OK says so, naming the file, and the dialog stays
    // open with the user's choice; once the file can be written, OK stores.
    void okReportsAPreferenceFileThatCannotBeWritten()
    {
        QVERIFY(QFile::remove(PrefPath()));
        QVERIFY(QDir().mkpath(PrefPath()));
        SupPrefs::Reload();
        Globals::RatingSound = true;
        QPointer<class PrefsWindow> window = OpenPrefs();
        window->cbConfirm()->setChecked(true);
        window->cbRatingSound()->setChecked(false);

        QTest::mouseClick(window->btnOK(), Qt::LeftButton);

        QCOMPARE(mPresenter->messageTexts(), QStringList{QStringLiteral("Your preferences could not be saved.")});
        const RecordingPresenter::Shown& shown = mPresenter->messages.first();
        QCOMPARE(shown.icon, Presenter::Icon::Caution);
        QVERIFY(shown.parent == window);
        QVERIFY2(shown.explanation.startsWith(QStringLiteral("The preference file ")
                                              + QDir::toNativeSeparators(PrefPath())
                                              + QStringLiteral(" could not be written: ")),
                 qPrintable(shown.explanation));
        QVERIFY2(!shown.explanation.endsWith(QStringLiteral(": ")), qPrintable(shown.explanation));
        QCoreApplication::processEvents();
        QVERIFY(window && window->isVisible());
        QVERIFY(window->cbConfirm()->isChecked());
        QVERIFY(!window->cbRatingSound()->isChecked());
        QCOMPARE(Globals::RatingSound, true);
        QVERIFY(QFileInfo(PrefPath()).isDir());

        QVERIFY(QDir(PrefPath()).removeRecursively());
        QTest::mouseClick(window->btnOK(), Qt::LeftButton);
        QCOMPARE(mPresenter->messages.size(), 1);
        QCOMPARE(ReadBytes(PrefPath()), QByteArray("ConfirmDeletes=True\nRatingSound=False\n"));
        QCOMPARE(Globals::RatingSound, false);
        QTRY_VERIFY(window.isNull());
    }

    void untouchedOkKeepsTheSoundOnWhenTheKeyWasMissing()
    {
        WritePrefs(QStringLiteral("True"), kMissing);
        class PrefsWindow* window = OpenPrefs();
        QTest::mouseClick(window->btnOK(), Qt::LeftButton);
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("RatingSound")), QStringLiteral("True"));
        QCOMPARE(Globals::RatingSound, true);
    }

    void closingWithoutOkStoresNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close box") << "close";
    }
    void closingWithoutOkStoresNothing()
    {
        QFETCH(QString, how);
        WritePrefs(QStringLiteral("True"), kMissing);
        const QByteArray before = ReadBytes(PrefPath());
        QPointer<class PrefsWindow> window = OpenPrefs();
        window->cbConfirm()->setChecked(false);
        window->cbRatingSound()->setChecked(false);
        if (how == QLatin1String("Cancel"))
            QTest::mouseClick(window->btnCancel(), Qt::LeftButton);
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(window, Qt::Key_Escape);
        else
            window->close();
        QTRY_VERIFY(window.isNull());
        QCOMPARE(ReadBytes(PrefPath()), before);
        QCOMPARE(Globals::RatingSound, true);
    }

    void onlyEscapeIsConsumed_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("consumed");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << true;
        QTest::newRow("Return") << int(Qt::Key_Return) << false;
        QTest::newRow("Enter") << int(Qt::Key_Enter) << false;
        QTest::newRow("a letter") << int(Qt::Key_A) << false;
    }
    void onlyEscapeIsConsumed()
    {
        QFETCH(int, key);
        QFETCH(bool, consumed);
        const QByteArray before = ReadBytes(PrefPath());
        QPointer<class PrefsWindow> window = OpenPrefs();
        window->cbConfirm()->setChecked(false);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        QCOMPARE(press.isAccepted(), consumed);
        QCOMPARE(window->isVisible(), !consumed);
        QCOMPARE(ReadBytes(PrefPath()), before);
    }

    void eachOpeningIsFresh()
    {
        QPointer<class PrefsWindow> first = OpenPrefs();
        QCOMPARE(PrefsWindow(), first.data());
        first->DlgFolder = mWork->path();
        first->cbConfirm()->setChecked(false);
        QTest::mouseClick(first->btnOK(), Qt::LeftButton);
        QTRY_VERIFY(first.isNull());

        class PrefsWindow* second = OpenPrefs();
        QVERIFY(!second->cbConfirm()->isChecked());
        QVERIFY(second->cbRatingSound()->isChecked());
        QVERIFY(second->DlgFolder.isEmpty());
    }

    // ---- folder chooser ---------------------------------------------------

    void choosersStartInTheFolderChosenLast()
    {
        const ScopedHome home(Folder(QStringLiteral("home")));
        const QString documents = Folder(QStringLiteral("home/Documents"));
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents);
        const QString chosen = Folder(QStringLiteral("chosen"));
        class PrefsWindow* window = OpenPrefs();

        // Cancelled: nothing shown, the next chooser starts in Documents.
        QTest::mouseClick(window->BevelButton1(), Qt::LeftButton);
        // A folder that does not exist: likewise.
        mPresenter->folderAnswers.enqueue(mWork->filePath(QStringLiteral("gone")));
        QTest::mouseClick(window->BevelButton2(), Qt::LeftButton);
        // An existing folder becomes the start of the next chooser.
        mPresenter->folderAnswers.enqueue(chosen);
        QTest::mouseClick(window->BevelButton2(), Qt::LeftButton);
        QTest::mouseClick(window->BevelButton1(), Qt::LeftButton);

        QCOMPARE(mPresenter->folderRequests.size(), 4);
        const QStringList titles{"Backup to", "Restore from folder", "Restore from folder", "Backup to"};
        const QStringList starts{documents, documents, documents, chosen};
        for (int i = 0; i < 4; ++i) {
            const Presenter::FolderRequest& request = mPresenter->folderRequests.at(i);
            QCOMPARE(request.title, titles.at(i));
            QCOMPARE(request.actionCaption, QStringLiteral("Select"));
            QVERIFY(request.prompt.isEmpty());
            QCOMPARE(request.startFolder, starts.at(i));
            QCOMPARE(request.parent.data(), window);
        }
        // Only the restore from the chosen (empty) folder said anything.
        QCOMPARE(mPresenter->messageTexts(), QStringList{QStringLiteral("No database found in that location.")});
        QVERIFY(window->isVisible());
    }

    // A chooser never opens in a folder that is not there.
    void chooserStartsInAnExistingFolder_data()
    {
        QTest::addColumn<bool>("documents");
        QTest::addColumn<bool>("chosenGone");
        QTest::addColumn<QString>("start");
        QTest::newRow("Documents") << true << false << "home/Documents";
        QTest::newRow("no Documents: home") << false << false << "home";
        QTest::newRow("folder chosen last gone: its parent") << true << true << "work";
    }
    void chooserStartsInAnExistingFolder()
    {
        QFETCH(bool, documents);
        QFETCH(bool, chosenGone);
        QFETCH(QString, start);
        const ScopedHome home(Folder(QStringLiteral("home")));
        if (documents)
            Folder(QStringLiteral("home/Documents"));
        class PrefsWindow* window = OpenPrefs();
        if (chosenGone) {
            const QString chosen = Folder(QStringLiteral("work/chosen"));
            mPresenter->folderAnswers.enqueue(chosen);
            QTest::mouseClick(window->BevelButton2(), Qt::LeftButton);
            QCOMPARE(window->DlgFolder, chosen);
            QVERIFY(QDir(chosen).removeRecursively());
            mPresenter->clear();
        }

        QTest::mouseClick(window->BevelButton1(), Qt::LeftButton);

        QCOMPARE(mPresenter->folderRequests.size(), 1);
        QCOMPARE(mPresenter->folderRequests[0].startFolder, QDir::toNativeSeparators(mWork->filePath(start)));
        QVERIFY(mPresenter->messages.isEmpty());
    }

    // The dialog goes away while its chooser is open: the button's work ends
    // there, touching neither the dialog nor the files.
    void dialogClosedDuringTheChooser_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("backup") << false;
        QTest::newRow("restore") << true;
    }
    void dialogClosedDuringTheChooser()
    {
        QFETCH(bool, restore);
        // Answers with `folder` after deleting the chooser's parent.
        class DeletingChooser final : public Presenter {
        public:
            QString folder;
            int messages = 0;
            DeletingChooser() { Presenter::install(this); }
            ~DeletingChooser() override { Presenter::install(nullptr); }
            int showMessage(const Message&) override { return ++messages, 0; }
            QString chooseFolder(const FolderRequest& request) override
            {
                delete request.parent.data();
                return folder;
            }
            bool openUrl(const QUrl&) override { return true; }
            void playSound(QSoundEffect&) override {}
        };
        const QString folder = Folder(QStringLiteral("backups"));
        QVERIFY(MakeBackup(QDir(folder).filePath(QStringLiteral("Trevalune.db")), QStringLiteral("Restored decision")));
        const QByteArray backupBytes = ReadBytes(QDir(folder).filePath(QStringLiteral("Trevalune.db")));
        const QByteArray liveBytes = ReadBytes(mLive);
        delete mPresenter;
        mPresenter = nullptr;
        {
            DeletingChooser chooser;
            chooser.folder = folder;
            QPointer<class PrefsWindow> window = OpenPrefs();
            if (restore)
                window->BevelButton2_Action();
            else
                window->BevelButton1_Action();
            QVERIFY(window.isNull());
            QCOMPARE(chooser.messages, 0);
        }
        mPresenter = new RecordingPresenter;
        QCOMPARE(ReadBytes(QDir(folder).filePath(QStringLiteral("Trevalune.db"))), backupBytes);
        CheckLiveDataKept(liveBytes);
    }

    // ---- backup -----------------------------------------------------------

    void backupIntoAnEmptyFolder()
    {
        const QString folder = Folder(QStringLiteral("backups"));
        class PrefsWindow* window = OpenPrefs();
        window->cbConfirm()->setChecked(false);
        mPresenter->folderAnswers.enqueue(folder);
        QTest::mouseClick(window->BevelButton1(), Qt::LeftButton);

        QCOMPARE(mPresenter->messageTexts(), QStringList{QStringLiteral("Backup was successful.")});
        QCOMPARE(mPresenter->messages.first().icon, Presenter::Icon::Note);
        QCOMPARE(mPresenter->messages.first().parent, window);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Trevalune.db")});
        QCOMPARE(ReadBytes(QDir(folder).filePath(QStringLiteral("Trevalune.db"))), ReadBytes(mLive));
        QVERIFY(DatabaseOpen());
        QCOMPARE(StoredTitles(), QStringList{QStringLiteral("Should I order pizza?")});
        // The dialog stays open with the user's choices.
        QVERIFY(window->isVisible());
        QVERIFY(!window->cbConfirm()->isChecked());
    }

    void backupOverAnOldBackup_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("No keeps the old backup") << 1 << false;
        QTest::newRow("Yes replaces it") << 0 << true;
    }
    void backupOverAnOldBackup()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        const QString folder = Folder(QStringLiteral("backups"));
        const QString old = QDir(folder).filePath(QStringLiteral("Trevalune.db"));
        QVERIFY(MakeBackup(old, QStringLiteral("Older decision")));
        const QByteArray oldBytes = ReadBytes(old);
        mPresenter->buttonAnswers.enqueue(answer);
        RunChooser(false, folder);

        QStringList expected{QStringLiteral("Database already exists in that location, overwrite?")};
        if (replaced)
            expected.append(QStringLiteral("Backup was successful."));
        QCOMPARE(mPresenter->messageTexts(), expected);
        QCOMPARE(mPresenter->messages.first().icon, Presenter::Icon::Question);
        if (replaced)
            QCOMPARE(DatabasePages(old), DatabasePages(mLive));
        else
            QCOMPARE(ReadBytes(old), oldBytes);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        QVERIFY(DatabaseOpen());
    }

    // What stands under the backup's name and is no database is replaced
    // whole by the copy; a journal or log beside it, which belongs to no
    // database of ours, goes with it; a link is replaced, not followed.
    void backupReplacesWhatIsNoDatabase_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a text file") << "text";
        QTest::newRow("a text file with a log beside it") << "log";
        QTest::newRow("a link to a database elsewhere") << "link";
    }
    void backupReplacesWhatIsNoDatabase()
    {
        QFETCH(QString, kind);
        const QString folder = Folder(QStringLiteral("backups"));
        const QString target = QDir(folder).filePath(QStringLiteral("Trevalune.db"));
        const QString elsewhere = mWork->filePath(QStringLiteral("elsewhere.db"));
        if (kind == QLatin1String("link")) {
            QVERIFY(MakeBackup(elsewhere, QStringLiteral("Linked decision")));
            QVERIFY(QFile::link(elsewhere, target));
        } else {
            QVERIFY(WriteBytes(target, QByteArray("Decision=Should I?\n").repeated(200)));
        }
        if (kind == QLatin1String("log")) {
            // A log with committed pages, as a program cut off leaves one.
            QVERIFY(LeaveCutOff(elsewhere, testsupport::DatabaseHolder::Lock::Log, elsewhere + QStringLiteral("-wal")));
            QVERIFY(QFile::copy(elsewhere + QStringLiteral("-wal"), target + QStringLiteral("-wal")));
        }
        const QByteArray elsewhereBytes = ReadBytes(elsewhere);
        mPresenter->buttonAnswers.enqueue(0);  // Yes, overwrite
        RunChooser(false, folder);

        QCOMPARE(mPresenter->messageTexts(),
                 (QStringList{QStringLiteral("Database already exists in that location, overwrite?"),
                              QStringLiteral("Backup was successful.")}));
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Trevalune.db"});
        QCOMPARE(Query(target, "PRAGMA integrity_check"), QStringList{"ok"});
        QCOMPARE(Query(target, "SELECT Decision FROM Decisions ORDER BY ID"), StoredTitles());
        QCOMPARE(ReadBytes(elsewhere), elsewhereBytes);
    }

    // The copy fails while it is written into the older backup: SQLite rolls
    // the older backup back, byte for byte.
    void failedBackupCopyKeepsTheOldBackup_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("the disk fills up") << "full";
        QTest::newRow("the journal's place is taken") << "journal";
    }
    void failedBackupCopyKeepsTheOldBackup()
    {
        QFETCH(QString, failure);
        QVERIFY(OpenLiveWithDecisions(3000));
        const QString folder = Folder(QStringLiteral("backups"));
        const QString old = QDir(folder).filePath(QStringLiteral("Trevalune.db"));
        QVERIFY(MakeBackup(old, QStringLiteral("Older decision")));
        const QByteArray oldBytes = ReadBytes(old);
        std::optional<testsupport::ScopedFileSizeLimit> limit;
        if (failure == QLatin1String("full")) {
            // Room for the older backup and its journal, not for the copy.
            QVERIFY(QFileInfo(mLive).size() > 4 * oldBytes.size());
            limit.emplace(2 * oldBytes.size());
            QVERIFY(limit->IsSet());
        } else {
            QVERIFY(QDir().mkpath(old + QStringLiteral("-journal")));
        }
        RunChooser(false, folder);
        limit.reset();

        QCOMPARE(mPresenter->messageTexts(),
                 (QStringList{QStringLiteral("Database already exists in that location, overwrite?"),
                              QStringLiteral("Unable to backup the database.")}));
        QCOMPARE(mPresenter->messages.last().icon, Presenter::Icon::Caution);
        QVERIFY(!mPresenter->messages.last().explanation.isEmpty());
        QCOMPARE(ReadBytes(old), oldBytes);
        QVERIFY(DatabaseOpen());
        QCOMPARE(StoredTitles().size(), 3000);
    }

    void theDataFolderIsRefused_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("backup") << false;
        QTest::newRow("restore") << true;
    }
    void theDataFolderIsRefused()
    {
        QFETCH(bool, restore);
        const QByteArray liveBytes = ReadBytes(mLive);
        RunChooser(restore, Globals::ContainerFolder());

        QCOMPARE(mPresenter->messageTexts(), QStringList{kRefused});
        CheckLiveDataKept(liveBytes);
    }

    // ---- restore ----------------------------------------------------------

    void restoreOfAGoodFile_data()
    {
        QTest::addColumn<bool>("leftover");
        QTest::addColumn<QString>("folderName");
        QTest::newRow("first restore") << false << "backups";
        QTest::newRow("a set-aside file left from before") << true << "backups";
        QTest::newRow("a folder name with URL and non-ASCII characters")
            << false << QString::fromUtf8("Back?ups #1 %20 f\u00fcr mode=rw");
    }
    void restoreOfAGoodFile()
    {
        QFETCH(bool, leftover);
        QFETCH(QString, folderName);
        if (leftover)
            QVERIFY(WriteBytes(mLive + QStringLiteral(" old"), "left over"));
        const QString folder = Folder(folderName);
        const QString source = QDir(folder).filePath(QStringLiteral("Trevalune.db"));
        QVERIFY(MakeBackup(source, QStringLiteral("Restored decision")));
        MainWindow()->DisplayData();
        class PrefsWindow* window = RunChooser(true, folder);

        QCOMPARE(mPresenter->messageTexts(), QStringList{QStringLiteral("Restore was successful.")});
        QCOMPARE(mPresenter->messages.first().icon, Presenter::Icon::Note);
        QCOMPARE(DatabasePages(mLive), DatabasePages(source));
        QVERIFY(DatabaseOpen());
        QCOMPARE(StoredTitles(), QStringList{QStringLiteral("Restored decision")});
        QCOMPARE(Leftovers(), QStringList());
        QComboBox* selector = MainWindow()->pmDecisions();
        QCOMPARE(selector->count(), 1);
        QCOMPARE(selector->itemText(0), QStringLiteral("Restored decision"));
        QVERIFY(window->isVisible());
    }

    // A restore is the way out of a damaged database: the damaged data is
    // set aside and replaced like any other.
    void restoreOverADamagedDatabase_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("the table's root page") << int(testsupport::DamagedPage::Root);
        QTest::newRow("a leaf page of the table") << int(testsupport::DamagedPage::LastLeaf);
    }
    void restoreOverADamagedDatabase()
    {
        QFETCH(int, page);
        Globals::DB->Close();
        QVERIFY(testsupport::WriteDecisions(mLive, 3000));
        QVERIFY(testsupport::DamagePage(mLive, testsupport::DamagedPage(page)));
        App()->OpenDatabase();
        QVERIFY(DatabaseOpen());
        const QString folder = Folder(QStringLiteral("backups"));
        const QString source = QDir(folder).filePath(QStringLiteral("Trevalune.db"));
        QVERIFY(MakeBackup(source, QStringLiteral("Restored decision")));
        RunChooser(true, folder);

        QCOMPARE(mPresenter->messageTexts(), QStringList{QStringLiteral("Restore was successful.")});
        QCOMPARE(DatabasePages(mLive), DatabasePages(source));
        QCOMPARE(StoredTitles(), QStringList{QStringLiteral("Restored decision")});
        QCOMPARE(Leftovers(), QStringList());
    }

    // The restored file is open but the set-aside file cannot be deleted:
    // the user hears of both, the warning first.
    void setAsideThatStaysIsReportedBeforeTheSuccess()
    {
        const QString folder = Folder(QStringLiteral("backups"));
        QVERIFY(MakeBackup(QDir(folder).filePath(QStringLiteral("Trevalune.db")), QStringLiteral("Restored decision")));
        class PrefsWindow* window = OpenPrefs();
        const QString setAside = mLive + QStringLiteral(" old");

        DatabaseBackup backup(window);
        backup.displayData = window->displayData;
        backup.openDatabase = [&] {
            App()->OpenDatabase();
            // Something that cannot be deleted as a file takes the set-aside
            // file's place.
            QVERIFY(QFile::remove(setAside));
            QVERIFY(QDir().mkpath(setAside + QStringLiteral("/inside")));
        };
        backup.Restore(folder);

        QCOMPARE(mPresenter->messageTexts(), (QStringList{QStringLiteral("Unable to delete old backup."),
                                                          QStringLiteral("Restore was successful.")}));
        QCOMPARE(mPresenter->messages.first().explanation, QStringLiteral("This may prevent another restore."));
        QCOMPARE(mPresenter->messages.first().icon, Presenter::Icon::Note);
        QCOMPARE(mPresenter->messages.first().parent, window);
        QVERIFY(DatabaseOpen());
        QCOMPARE(StoredTitles(), QStringList{QStringLiteral("Restored decision")});
        QCOMPARE(MainWindow()->pmDecisions()->itemText(0), QStringLiteral("Restored decision"));
    }

    void restoreFromAFolderWithoutTheFile()
    {
        const QByteArray liveBytes = ReadBytes(mLive);
        RunChooser(true, Folder(QStringLiteral("empty")));

        QCOMPARE(mPresenter->messages.size(), 1);
        QCOMPARE(mPresenter->messages.first().message, QStringLiteral("No database found in that location."));
        QCOMPARE(mPresenter->messages.first().explanation, QStringLiteral("You're looking for Trevalune.db"));
        QCOMPARE(mPresenter->messages.first().icon, Presenter::Icon::Caution);
        CheckLiveDataKept(liveBytes);
    }

    void invalidFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text file") << "text";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("no Decisions table") << "notable";
        QTest::newRow("a column missing") << "column";
        QTest::newRow("Decisions is a view") << "view";
        QTest::newRow("a folder of that name") << "folder";
        QTest::newRow("damaged pages") << "damaged";
        // The right columns, but ID is not the table's row id: rows that
        // share an ID, or that get none, could not be told apart.
        const QString columns = QStringLiteral(
            "CREATE TABLE Decisions (Decision varchar, Notes varchar, Pros varchar, Cons varchar, ProRatings varchar, "
            "ConRatings varchar, ");
        QTest::newRow("ID not a key, two rows share it") << columns + "ID integer)";
        QTest::newRow("ID a text key") << columns + "ID text PRIMARY KEY)";
        QTest::newRow("ID an int key") << columns + "ID int PRIMARY KEY)";
        QTest::newRow("ID a descending key") << columns + "ID integer PRIMARY KEY DESC)";
        QTest::newRow("ID one of two key columns") << columns + "ID integer, PRIMARY KEY (ID, Decision))";
        QTest::newRow("a table without row ids") << columns + "ID integer PRIMARY KEY) WITHOUT ROWID";
    }
    void invalidFilesAreRefused()
    {
        QFETCH(QString, kind);
        const QString folder = Folder(QStringLiteral("backups"));
        const QString source = QDir(folder).filePath(QStringLiteral("Trevalune.db"));
        if (kind == QLatin1String("text")) {
            QVERIFY(WriteBytes(source, QByteArray("Decision=Should I?\n").repeated(200)));
        } else if (kind == QLatin1String("empty")) {
            QVERIFY(WriteBytes(source, QByteArray()));
        } else if (kind == QLatin1String("notable")) {
            QVERIFY(MakeDatabase(source, {QStringLiteral("CREATE TABLE Other (ID integer)")}));
        } else if (kind == QLatin1String("column")) {
            QVERIFY(MakeDatabase(source, {QStringLiteral("CREATE TABLE Decisions (Decision varchar, Notes varchar, "
                                                         "Pros varchar, Cons varchar, ProRatings varchar, ID integer "
                                                         "PRIMARY KEY)")}));
        } else if (kind == QLatin1String("view")) {
            QVERIFY(MakeDatabase(source, {QStringLiteral("CREATE TABLE T (a)"),
                                          QStringLiteral("CREATE VIEW Decisions AS SELECT a AS Decision, a AS Notes, "
                                                         "a AS Pros, a AS Cons, a AS ProRatings, a AS ConRatings, "
                                                         "a AS ID FROM T")}));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(source));
        } else if (kind.startsWith(QLatin1String("CREATE TABLE"))) {
            // Both rows with ID 1, where the table lets them.
            QVERIFY(MakeDatabase(source, {kind,
                                          QStringLiteral("INSERT OR IGNORE INTO Decisions (Decision, Pros, ProRatings, "
                                                         "ID) VALUES ('First', 'Cheap', '6', 1)"),
                                          QStringLiteral("INSERT OR IGNORE INTO Decisions (Decision, Pros, ProRatings, "
                                                         "ID) VALUES ('Second', 'Near', '4', 1)")}));
        } else {
            QStringList statements{QStringLiteral("BEGIN"), kCreateDecisions,
                                   QStringLiteral("CREATE INDEX ByTitle ON Decisions (Decision)")};
            for (int i = 0; i < 300; ++i)
                statements.append(QStringLiteral("INSERT INTO Decisions (Decision, Pros) VALUES ('Decision %1', '%2')")
                                      .arg(i)
                                      .arg(QString(200, QLatin1Char('x'))));
            statements.append(QStringLiteral("COMMIT"));
            QVERIFY(MakeDatabase(source, statements));
            QByteArray bytes = ReadBytes(source);
            QVERIFY(bytes.size() > 8 * 4096);
            // Overwrite the middle of the file, leaving the header and the
            // schema page intact.
            bytes.replace(3 * 4096, 4 * 4096, QByteArray(4 * 4096, '\xA5'));
            QVERIFY(WriteBytes(source, bytes));
        }

        const QByteArray liveBytes = ReadBytes(mLive);
        RunChooser(true, folder);

        QCOMPARE(mPresenter->messageTexts(), QStringList{kInvalid});
        CheckLiveDataKept(liveBytes);
    }

    // A step of the restore fails; the current data stays in place, open.
    void failedRestoreStepsChangeNothing_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("message");
        QTest::newRow("copying the chosen file in") << " restore" << "Unable to copy selected database to new location.";
        QTest::newRow("setting the current file aside") << " old" << "Unable to set aside the current database.";
    }
    void failedRestoreStepsChangeNothing()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, message);
        QVERIFY(QDir().mkpath(mLive + blocked));
        const QString folder = Folder(QStringLiteral("backups"));
        QVERIFY(MakeBackup(QDir(folder).filePath(QStringLiteral("Trevalune.db")), QStringLiteral("Restored decision")));
        const QByteArray liveBytes = ReadBytes(mLive);
        RunChooser(true, folder);

        QCOMPARE(mPresenter->messageTexts(), QStringList{message});
        CheckLiveDataKept(liveBytes, {QFileInfo(mLive + blocked).fileName()});
    }

    // The restored data is in place but does not open, or opens but does not
    // read whole: the current data is put back and opened again.
    void failureAfterTheSetAsidePutsTheOriginalBack_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("reported failure") << "open";
        QTest::newRow("failure that requests the quit") << "quit";
        QTest::newRow("restored data that does not read whole") << "damaged";
    }
    void failureAfterTheSetAsidePutsTheOriginalBack()
    {
        QFETCH(QString, failure);
        const QString folder = Folder(QStringLiteral("backups"));
        QVERIFY(MakeBackup(QDir(folder).filePath(QStringLiteral("Trevalune.db")), QStringLiteral("Restored decision")));
        const QByteArray livePages = DatabasePages(mLive);
        class PrefsWindow* window = OpenPrefs();

        DatabaseBackup backup(window);
        backup.displayData = window->displayData;
        int openings = 0;
        backup.openDatabase = [&] {
            if (++openings == 1) {
                if (failure == QLatin1String("damaged")) {
                    QCOMPARE(Query(mLive, "SELECT Decision FROM Decisions"), QStringList{"Restored decision"});
                    QVERIFY(testsupport::DamagePage(mLive, testsupport::DamagedPage::Root));
                    App()->OpenDatabase();
                    return;
                }
                Globals::DB = std::make_shared<Database>();
                if (failure == QLatin1String("quit"))
                    App()->RequestQuit();
                return;
            }
            App()->OpenDatabase();
        };
        backup.Restore(folder);

        QCOMPARE(DatabasePages(mLive), livePages);
        QCOMPARE(Leftovers(), QStringList());
        // Said also when the application is about to quit.
        QCOMPARE(mPresenter->messageTexts(), QStringList{QStringLiteral("Unable to retore the database.")});
        QCOMPARE(mPresenter->messages.first().explanation, QStringLiteral("Your current database was left as it was."));
        if (failure == QLatin1String("quit")) {
            QCOMPARE(openings, 1);
            App()->ClearQuitRequest();
            App()->OpenDatabase();
        }
        QVERIFY(DatabaseOpen());
        QCOMPARE(StoredTitles(), QStringList{QStringLiteral("Should I order pizza?")});
        QCOMPARE(Query(mLive, "PRAGMA integrity_check"), QStringList{"ok"});
    }

    // ---- another program at the database ----------------------------------

    // Another program holds the database in the middle of a change, has begun
    // one, or reads it, while the user backs up or restores. The operation
    // either waits for it and completes with a whole file, or, when the lock
    // outlasts the wait, says so and changes nothing; the application keeps
    // running either way.
    void anotherProgramAtTheDatabase_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<int>("lock");  // DatabaseHolder::Lock
        QTest::addColumn<int>("releaseAfterMs");  // 0: held until the operation has ended
        QTest::addColumn<QString>("refusal");  // the message, or empty when the operation completes
        using Lock = testsupport::DatabaseHolder::Lock;
        const QString backupFailed = QStringLiteral("Unable to backup the database.");
        QTest::newRow("backup during a change half written")
            << false << int(Lock::Write) << 0 << backupFailed;
        QTest::newRow("backup during a change let go after a second")
            << false << int(Lock::Write) << 1000 << QString();
        QTest::newRow("backup during a change begun") << false << int(Lock::Reserve) << 0 << QString();
        QTest::newRow("backup during a read") << false << int(Lock::Read) << 0 << QString();
        QTest::newRow("restore during a change half written")
            << true << int(Lock::Write) << 0 << QStringLiteral("Unable to set aside the current database.");
        QTest::newRow("restore during a change let go after a second")
            << true << int(Lock::Write) << 1000 << QString();
        QTest::newRow("restore during a change begun")
            << true << int(Lock::Reserve) << 0 << QStringLiteral("Unable to copy selected database to new location.");
        QTest::newRow("restore during a read")
            << true << int(Lock::Read) << 0 << QStringLiteral("Unable to copy selected database to new location.");
    }
    void anotherProgramAtTheDatabase()
    {
        QFETCH(bool, restore);
        QFETCH(int, lock);
        QFETCH(int, releaseAfterMs);
        QFETCH(QString, refusal);
        const int kDecisions = 3000;
        QVERIFY(OpenLiveWithDecisions(kDecisions));
        MainWindow()->DisplayData();
        // The folder holds an older backup, or the backup to restore.
        const QString folder = Folder(QStringLiteral("backups"));
        const QString chosen = QDir(folder).filePath(QStringLiteral("Trevalune.db"));
        QVERIFY(MakeBackup(chosen, restore ? QStringLiteral("Restored decision") : QStringLiteral("Older decision")));
        const QByteArray chosenBytes = ReadBytes(chosen);
        if (!restore)
            mPresenter->buttonAnswers.enqueue(0);  // Yes, overwrite

        testsupport::DatabaseHolder other;
        QVERIFY(other.Hold(mLive, testsupport::DatabaseHolder::Lock(lock), releaseAfterMs));
        if (lock == int(testsupport::DatabaseHolder::Lock::Write))
            QVERIFY2(other.Spilled(), "the other program's change is not in the file yet");
        RunChooser(restore, folder);
        QVERIFY(other.Release());

        QStringList messages = mPresenter->messageTexts();
        if (!restore)
            QCOMPARE(messages.takeFirst(), QStringLiteral("Database already exists in that location, overwrite?"));
        const QString done = restore ? QStringLiteral("Restore was successful.") : QStringLiteral("Backup was successful.");
        QCOMPARE(messages, QStringList{refusal.isEmpty() ? done : refusal});
        if (!refusal.isEmpty()) {
            QCOMPARE(mPresenter->messages.last().icon, Presenter::Icon::Caution);
            QCOMPARE(mPresenter->messages.last().explanation,
                     QStringLiteral("Another program is using the database. Try again when it has finished with it."));
        }

        // The application runs on, with the live file whole.
        QVERIFY(!App()->QuitRequested());
        QVERIFY(DatabaseOpen());
        QCOMPARE(Query(mLive, "PRAGMA integrity_check"), QStringList{"ok"});
        QCOMPARE(Leftovers().join(QLatin1Char(',')), QString());
        const bool restored = restore && refusal.isEmpty();
        const int liveDecisions = restored ? 1 : kDecisions;
        QCOMPARE(StoredTitles().size(), liveDecisions);
        QCOMPARE(MainWindow()->pmDecisions()->count(), liveDecisions);
        // The other program's change was rolled back: none of it is kept.
        QCOMPARE(Query(mLive, "SELECT count(*) FROM Decisions WHERE Notes IS NULL"),
                 QStringList{QString::number(liveDecisions)});

        if (restored)
            QCOMPARE(StoredTitles(), QStringList{QStringLiteral("Restored decision")});
        // The chosen folder's file: restored from, kept as it was after a
        // refusal, or a whole copy of the committed decisions.
        if (restore || !refusal.isEmpty()) {
            QCOMPARE(ReadBytes(chosen), chosenBytes);
        } else {
            QCOMPARE(Query(chosen, "PRAGMA integrity_check"), QStringList{"ok"});
            QCOMPARE(Query(chosen, "SELECT count(*) FROM Decisions WHERE Notes IS NULL"),
                     QStringList{QString::number(kDecisions)});
        }
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Trevalune.db"});
    }

    // ---- what other programs leave beside a file ---------------------------

    // An older backup in the chosen folder was being changed by another
    // program when that program was cut off, leaving its journal (a change
    // half written) or its write-ahead log (a change committed) beside it.
    // The backup settles what was left and writes the copy into it: the next
    // program to open the backup finds the current data, whole, with nothing
    // beside it, whether the database uses a rollback journal or a
    // write-ahead log. A database kept in use past the wait leaves the older
    // backup and what lies beside it as they were.
    void backupOverWhatAnotherProgramLeft_data()
    {
        QTest::addColumn<int>("left");  // DatabaseHolder::Lock the other program was cut off in
        QTest::addColumn<bool>("liveInWal");
        QTest::addColumn<bool>("liveInUse");
        using Lock = testsupport::DatabaseHolder::Lock;
        for (const bool wal : {false, true}) {
            const char* mode = wal ? "the database in WAL mode" : "the database with a rollback journal";
            QTest::addRow("a journal left beside it, %s", mode) << int(Lock::Write) << wal << false;
            QTest::addRow("a log left beside it, %s", mode) << int(Lock::Log) << wal << false;
        }
        QTest::newRow("a journal left beside it, the database in use past the wait")
            << int(Lock::Write) << false << true;
    }
    void backupOverWhatAnotherProgramLeft()
    {
        QFETCH(int, left);
        QFETCH(bool, liveInWal);
        QFETCH(bool, liveInUse);
        using Lock = testsupport::DatabaseHolder::Lock;
        const QString folder = Folder(QStringLiteral("backups"));
        const QString old = QDir(folder).filePath(QStringLiteral("Trevalune.db"));
        const QString companion = old + (Lock(left) == Lock::Write ? "-journal" : "-wal");
        QVERIFY(LeaveCutOff(old, Lock(left), companion));
        if (liveInWal)
            QVERIFY(testsupport::DatabaseHolder::Change(mLive, QStringLiteral("PRAGMA journal_mode = WAL")));
        const QByteArray oldBytes = ReadBytes(old);
        const QByteArray companionBytes = ReadBytes(companion);

        testsupport::DatabaseHolder other;
        if (liveInUse)
            QVERIFY(other.Hold(mLive, Lock::Write));
        mPresenter->buttonAnswers.enqueue(0);  // Yes, overwrite
        RunChooser(false, folder);
        QVERIFY(other.Release());

        QStringList messages = mPresenter->messageTexts();
        QCOMPARE(messages.takeFirst(), QStringLiteral("Database already exists in that location, overwrite?"));
        QVERIFY(DatabaseOpen());
        if (liveInUse) {
            QCOMPARE(messages, QStringList{QStringLiteral("Unable to backup the database.")});
            QCOMPARE(mPresenter->messages.last().explanation,
                     QStringLiteral("Another program is using the database. Try again when it has finished with it."));
            QCOMPARE(ReadBytes(old), oldBytes);
            QCOMPARE(ReadBytes(companion), companionBytes);
            return;
        }
        QCOMPARE(messages, QStringList{QStringLiteral("Backup was successful.")});
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Trevalune.db"});
        QCOMPARE(Query(old, "PRAGMA integrity_check"), QStringList{"ok"});
        QCOMPARE(Query(old, "SELECT Decision FROM Decisions ORDER BY ID"), StoredTitles());
        QCOMPARE(HeaderJournalMode(old), QStringLiteral("rollback"));
    }

    // Any valid Trevalune database restores, whatever its page size or
    // journal mode and whatever a program that was cut off left beside it.
    // The database keeps its rollback journal, so that a file with pages of
    // another size restores after it too.
    void restoreWhateverTheJournalMode_data()
    {
        QTest::addColumn<QString>("chosen");  // how the chosen file was written
        QTest::addColumn<bool>("liveInWal");
        QTest::addColumn<int>("decisions");  // what the restored database holds
        QTest::addColumn<int>("withNotes");
        for (const bool wal : {false, true}) {
            const char* mode = wal ? ", the database in WAL mode" : "";
            QTest::addRow("1024-byte pages%s", mode) << "1024" << wal << 1 << 0;
            QTest::addRow("WAL mode%s", mode) << "wal" << wal << 1 << 0;
            QTest::addRow("WAL mode, 1024-byte pages%s", mode) << "wal 1024" << wal << 1 << 0;
            // The change half written is rolled back; the committed one is read.
            QTest::addRow("a journal left beside it%s", mode) << "journal" << wal << 3000 << 0;
            QTest::addRow("a log left beside it%s", mode) << "log" << wal << 3000 << 300;
        }
    }
    void restoreWhateverTheJournalMode()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, liveInWal);
        QFETCH(int, decisions);
        QFETCH(int, withNotes);
        using Lock = testsupport::DatabaseHolder::Lock;
        const QString folder = Folder(QStringLiteral("backups"));
        const QString source = QDir(folder).filePath(QStringLiteral("Trevalune.db"));
        if (chosen == QLatin1String("journal")) {
            QVERIFY(LeaveCutOff(source, Lock::Write, source + QStringLiteral("-journal")));
        } else if (chosen == QLatin1String("log")) {
            QVERIFY(LeaveCutOff(source, Lock::Log, source + QStringLiteral("-wal")));
        } else {
            QVERIFY(MakeOneDecision(source, QStringLiteral("Restored decision"), chosen));
            QCOMPARE(HeaderJournalMode(source), chosen.startsWith(QLatin1String("wal")) ? "wal" : "rollback");
        }
        if (liveInWal)
            QVERIFY(testsupport::DatabaseHolder::Change(mLive, QStringLiteral("PRAGMA journal_mode = WAL")));

        RunChooser(true, folder);

        QCOMPARE(mPresenter->messageTexts(), QStringList{QStringLiteral("Restore was successful.")});
        QVERIFY(DatabaseOpen());
        QCOMPARE(Query(mLive, "PRAGMA integrity_check"), QStringList{"ok"});
        QCOMPARE(Query(mLive, "SELECT count(*) FROM Decisions"), QStringList{QString::number(decisions)});
        QCOMPARE(Query(mLive, "SELECT count(*) FROM Decisions WHERE Notes IS NOT NULL"),
                 QStringList{QString::number(withNotes)});
        QCOMPARE(MainWindow()->pmDecisions()->count(), decisions);
        QCOMPARE(HeaderJournalMode(mLive), QStringLiteral("rollback"));
        QCOMPARE(Leftovers(), QStringList());

        // Then a valid file with pages of another size than the database's.
        const QString next = Folder(QStringLiteral("next"));
        QVERIFY(MakeOneDecision(QDir(next).filePath(QStringLiteral("Trevalune.db")), QStringLiteral("Next decision"),
                                chosen == QLatin1String("1024") ? QStringLiteral("512") : QStringLiteral("1024")));
        mPresenter->clear();
        RunChooser(true, next);
        QCOMPARE(mPresenter->messageTexts(), QStringList{QStringLiteral("Restore was successful.")});
        QCOMPARE(StoredTitles(), QStringList{QStringLiteral("Next decision")});
        QCOMPARE(Query(mLive, "PRAGMA integrity_check"), QStringList{"ok"});
        QCOMPARE(HeaderJournalMode(mLive), QStringLiteral("rollback"));
    }

    // Another program keeps the chosen file locked: the restore says so, and
    // waits for a lock let go within the wait.
    void chosenFileInUse_data()
    {
        QTest::addColumn<int>("releaseAfterMs");  // 0: held until the restore has ended
        QTest::newRow("held past the wait") << 0;
        QTest::newRow("let go after a second") << 1000;
    }
    void chosenFileInUse()
    {
        QFETCH(int, releaseAfterMs);
        const QString folder = Folder(QStringLiteral("backups"));
        const QString source = QDir(folder).filePath(QStringLiteral("Trevalune.db"));
        QVERIFY(MakeBackup(source, QStringLiteral("Restored decision")));
        const QByteArray liveBytes = ReadBytes(mLive);
        testsupport::DatabaseHolder other;
        QVERIFY(other.Hold(source, testsupport::DatabaseHolder::Lock::Exclusive, releaseAfterMs));
        RunChooser(true, folder);
        QVERIFY(other.Release());

        if (releaseAfterMs > 0) {
            QCOMPARE(mPresenter->messageTexts(), QStringList{QStringLiteral("Restore was successful.")});
            QCOMPARE(StoredTitles(), QStringList{QStringLiteral("Restored decision")});
            return;
        }
        QCOMPARE(mPresenter->messageTexts(),
                 QStringList{QStringLiteral("Unable to copy selected database to new location.")});
        QCOMPARE(mPresenter->messages.first().explanation,
                 QStringLiteral("Another program is using the chosen file. Try again when it has finished with it."));
        CheckLiveDataKept(liveBytes);
    }

    // A backup into a folder that cannot be written says which folder.
    void backupIntoAFolderThatCannotBeWritten()
    {
        const QString folder = UnwritableFolder();
        if (folder.isEmpty())
            QSKIP("No folder here refuses new files to this process.");
        RunChooser(false, folder);

        QCOMPARE(mPresenter->messageTexts(), QStringList{QStringLiteral("Unable to backup the database.")});
        const QString explanation = mPresenter->messages.first().explanation;
        QVERIFY2(explanation.startsWith(QStringLiteral("The folder %1 cannot be written: ")
                                            .arg(QDir::toNativeSeparators(folder))),
                 qPrintable(explanation));
        QVERIFY(DatabaseOpen());
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Trevalune.db"))));
    }

    // Another program takes the database the moment the restored data has
    // been committed into it (a program that watches the file) and keeps it
    // past the reopening's wait: the reopening fails with "Database error: 5"
    // and requests the quit. Before the application ends, the user sees what
    // became of the restore, in boxes that come up in the running event
    // loop: the previous data put back, or, when the lock outlasts that too,
    // where it is kept: in a folder of its own, or, when no such folder can
    // be made, where it was set aside. No later restore deletes it.
    void lockTakenAsTheRestoredDataIsCommitted_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::newRow("let go while the locked database is reported") << "let go";
        QTest::newRow("held past the put-back") << "held";
        QTest::newRow("held past the put-back, no folder can be made") << "held, no folder";
    }
    void lockTakenAsTheRestoredDataIsCommitted()
    {
        QFETCH(QString, lock);
        const int kDecisions = 3000;
        QVERIFY(OpenLiveWithDecisions(kDecisions));
        MainWindow()->DisplayData();
        const QString folder = Folder(QStringLiteral("backups"));
        QVERIFY(MakeBackup(QDir(folder).filePath(QStringLiteral("Trevalune.db")), QStringLiteral("Restored decision")));
        const QString lockedError =
            QStringLiteral("Database error: 5") + Globals::EndOfLine + QStringLiteral("database is locked");
        // Every name the folder for the previous data could take in the next
        // two minutes is taken by a link that leads nowhere.
        QStringList blockers;
        auto blockTheFolder = [&] {
            const QDateTime now = QDateTime::currentDateTime();
            for (int second = 0; second < 120; ++second) {
                blockers.append(QDir(Globals::ContainerFolder())
                                    .filePath(QStringLiteral("Previous database ")
                                              + now.addSecs(second).toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"))));
                QVERIFY(QFile::link(mWork->filePath(QStringLiteral("nowhere")), blockers.last()));
            }
        };

        delete mPresenter;
        mPresenter = nullptr;
        QStringList asked;
        QStringList shown;
        QString explanation;
        {
            testsupport::LiveMessageBoxes boxes;
            testsupport::WatchingProgram other(mLive);
            boxes.onBox = [&](const testsupport::LiveMessageBoxes::Box& box) {
                if (box.message != lockedError)
                    return;
                if (lock == QLatin1String("let go"))
                    QVERIFY(other.Release());
                else if (lock == QLatin1String("held, no folder"))
                    blockTheFolder();
            };
            RunFromTheMenu(boxes, true, folder);
            QVERIFY(other.Locked());
            QVERIFY(other.Release());
            asked = boxes.Messages(boxes.asked);
            shown = boxes.Messages(boxes.shown);
            if (!boxes.shown.isEmpty())
                explanation = boxes.shown.last().explanation;
        }
        mPresenter = new RecordingPresenter;
        for (const QString& blocker : blockers)
            QVERIFY(QFile::remove(blocker));

        const QStringList told{lockedError, QStringLiteral("Unable to retore the database.")};
        QCOMPARE(asked, told);
        QCOMPARE(shown, told);
        QVERIFY(App()->QuitRequested());
        QString previous = mLive;
        if (lock == QLatin1String("let go")) {
            QCOMPARE(explanation, QStringLiteral("Your current database was left as it was."));
            QCOMPARE(Leftovers(), QStringList());
        } else {
            QCOMPARE(Leftovers().size(), 1);
            previous = QDir(Globals::ContainerFolder()).filePath(Leftovers().first());
            if (lock == QLatin1String("held")) {
                QVERIFY(QFileInfo(previous).isDir());
                previous = QDir(previous).filePath(QStringLiteral("Trevalune.db"));
                QCOMPARE(explanation, QStringLiteral("Your previous database is kept as %1. To bring it back, restore "
                                                     "from the folder that holds it.")
                                          .arg(QDir::toNativeSeparators(previous)));
            } else {
                QCOMPARE(previous, mLive + QStringLiteral(" old"));
                QCOMPARE(explanation,
                         QStringLiteral("Your previous database is kept as %1.").arg(QDir::toNativeSeparators(previous)));
            }
            QCOMPARE(Query(mLive, "SELECT Decision FROM Decisions"), QStringList{"Restored decision"});
        }
        QCOMPARE(Query(previous, "PRAGMA integrity_check"), QStringList{"ok"});
        QCOMPARE(Query(previous, "SELECT count(*) FROM Decisions"), QStringList{QString::number(kDecisions)});

        // The next run's restore keeps the data it was told of.
        const QByteArray previousBytes = ReadBytes(previous);
        App()->ClearQuitRequest();
        App()->OpenDatabase();
        RunChooser(true, folder);
        QCOMPARE(mPresenter->messageTexts(), QStringList{QStringLiteral("Restore was successful.")});
        if (previous != mLive)
            QCOMPARE(ReadBytes(previous), previousBytes);
    }

    // Another program takes the backup file the moment the copy has been
    // committed into it. The copy is whole, so the backup says it succeeded
    // and the file holds the current data. (With the database in
    // write-ahead-log mode, which another program may have switched it to,
    // the backup goes on to give the copy its rollback journal back: that is
    // when it meets the lock.)
    void lockTakenAsTheBackupIsCommitted_data()
    {
        QTest::addColumn<bool>("olderBackup");
        QTest::newRow("into an older backup") << true;
        QTest::newRow("into an empty folder") << false;
    }
    void lockTakenAsTheBackupIsCommitted()
    {
        QFETCH(bool, olderBackup);
        const int kDecisions = 3000;
        QVERIFY(OpenLiveWithDecisions(kDecisions));
        QVERIFY(testsupport::DatabaseHolder::Change(mLive, QStringLiteral("PRAGMA journal_mode = WAL")));
        const QString folder = Folder(QStringLiteral("backups"));
        const QString target = QDir(folder).filePath(QStringLiteral("Trevalune.db"));
        if (olderBackup)
            QVERIFY(MakeBackup(target, QStringLiteral("Older decision")));

        delete mPresenter;
        mPresenter = nullptr;
        QStringList shown;
        {
            testsupport::LiveMessageBoxes boxes;
            testsupport::WatchingProgram other(target);
            RunFromTheMenu(boxes, false, folder);  // "Yes", the default, to the overwrite question
            QVERIFY(other.Locked());
            QVERIFY(other.Release());
            shown = boxes.Messages(boxes.shown);
        }
        mPresenter = new RecordingPresenter;

        QStringList told{QStringLiteral("Backup was successful.")};
        if (olderBackup)
            told.prepend(QStringLiteral("Database already exists in that location, overwrite?"));
        QCOMPARE(shown, told);
        QVERIFY(!App()->QuitRequested());
        QVERIFY(DatabaseOpen());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Trevalune.db"});
        QCOMPARE(Query(target, "PRAGMA integrity_check"), QStringList{"ok"});
        QCOMPARE(Query(target, "SELECT count(*) FROM Decisions"), QStringList{QString::number(kDecisions)});
    }

    // What a restore finds under the set-aside name, the database's name
    // followed by " old". A database there may be the only copy of data a
    // failed restore told the user of: it stays as it is, and the restore
    // keeps the current data under the next free name (" old 2", ...) until
    // the restored data has been checked. Anything else there is cleared
    // away.
    void whatStandsUnderTheSetAsideName_data()
    {
        QTest::addColumn<QStringList>("standing");  // what stands under " old", " old 2", ...
        QTest::newRow("a database a failed restore kept") << QStringList{"database"};
        QTest::newRow("two such databases") << QStringList{"database", "database"};
        QTest::newRow("a text file") << QStringList{"text"};
        QTest::newRow("an empty file") << QStringList{"empty"};
        QTest::newRow("a text file, then a database") << QStringList{"text", "database"};
    }
    void whatStandsUnderTheSetAsideName()
    {
        QFETCH(QStringList, standing);
        QStringList kept;
        for (int i = 0; i < standing.size(); ++i) {
            const QString path = mLive + QStringLiteral(" old") + (i == 0 ? QString() : QStringLiteral(" %1").arg(i + 1));
            if (standing.at(i) == QLatin1String("database")) {
                QVERIFY(MakeBackup(path, QStringLiteral("Kept decision %1").arg(i)));
                kept.append(QFileInfo(path).fileName());
            } else {
                QVERIFY(WriteBytes(path, standing.at(i) == QLatin1String("text") ? QByteArray("Decision=Should I?\n")
                                                                                : QByteArray()));
            }
        }
        QHash<QString, QByteArray> keptBytes;
        for (const QString& name : kept)
            keptBytes.insert(name, ReadBytes(QDir(Globals::ContainerFolder()).filePath(name)));
        const QString folder = Folder(QStringLiteral("backups"));
        QVERIFY(MakeBackup(QDir(folder).filePath(QStringLiteral("Trevalune.db")), QStringLiteral("Restored decision")));

        RunChooser(true, folder);

        QCOMPARE(mPresenter->messageTexts(), QStringList{QStringLiteral("Restore was successful.")});
        QCOMPARE(StoredTitles(), QStringList{QStringLiteral("Restored decision")});
        QCOMPARE(Leftovers(), kept);
        for (const QString& name : kept)
            QCOMPARE(ReadBytes(QDir(Globals::ContainerFolder()).filePath(name)), keptBytes.value(name));
    }
};

int main(int argc, char** argv)
{
    class App app(argc, argv);
    TestPrefsBackup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_prefs_backup.moc"
