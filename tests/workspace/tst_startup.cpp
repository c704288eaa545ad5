// Start-up and shutdown: the first and a later start, the first-launch note,
// a preference file left as it is, and a data folder that cannot be made.
// The cases run in order, like the starts of one user's machine.

#include "WorkspaceTestSupport.h"
#include "support/DamagedDatabase.h"
#include "support/CompactionCount.h"
#include "support/DatabaseHolder.h"
#include "support/DatabaseQuery.h"
#include "support/FileBytes.h"
#include "support/RecordingPresenter.h"

#include "dialogs/DecisionWindow.h"
#include "dialogs/FirstLaunchWindow.h"
#include "shell/App.h"
#include "shell/AppEnvironment.h"
#include "model/Database.h"
#include "shell/Globals.h"
#include "shell/SupPrefs.h"
#include "workspace/MainWindow.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace WorkspaceTest;

namespace {

// What a run of Event_Open met while its first-launch note was up.
struct NoteSeen {
    bool shown = false;
    bool modal = false;
    QString firstLaunchWhileShown;
    bool mainWindowVisible = false;
};

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<RecordingPresenter> mPresenter;

    // Ends the previous "run": the window, the connection and the quit.
    static void EndRun()
    {
        if (class MainWindow* window = MainWindow::Existing())
            delete window;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (Globals::DB)
            Globals::DB->Close();
        Globals::DB.reset();
        App()->ClearQuitRequest();
    }

    // Runs Event_Open; a note that comes up is looked at and closed with its
    // button.
    NoteSeen RunStart()
    {
        NoteSeen seen;
        auto watch = std::make_shared<std::function<void()>>();
        *watch = [&seen, watch] {
            class FirstLaunchWindow* note = FirstLaunchWindow::Existing();
            if (!note || !note->isVisible()) {
                QTimer::singleShot(0, [watch] { (*watch)(); });
                return;
            }
            seen.shown = true;
            seen.modal = note->isModal() && QApplication::activeModalWidget() == note;
            seen.firstLaunchWhileShown = SupPrefs::GetPref(QStringLiteral("FirstLaunch"));
            seen.mainWindowVisible = MainWindow::Existing() && MainWindow::Existing()->isVisible();
            QTest::mouseClick(note->btnClose(), Qt::LeftButton);
        };
        // The watcher only ever runs inside the note's own event loop.
        QTimer::singleShot(0, [watch] { (*watch)(); });
        App()->Event_Open();
        // Drop a watcher still queued when no note came up.
        *watch = [] {};
        QCoreApplication::processEvents();
        return seen;
    }

private slots:
    void initTestCase()
    {
        RemoveDataFolder();
        EndRun();
    }

    void init() { mPresenter = std::make_unique<RecordingPresenter>(); }

    void cleanup() { mPresenter.reset(); }

    void firstStart()
    {
        QVERIFY(SupPrefs::PrefFileName().isEmpty());

        const NoteSeen seen = RunStart();

        QVERIFY(!App()->QuitRequested());
        QCOMPARE(mPresenter->messages.size(), 0);
        // The twelve first-run preferences in their order; the note's flag
        // was cleared after the note closed.
        QCOMPARE(PrefLines(), (QStringList{"X=-1", "Y=-1", "W=451", "H=400", "SPc=-1", "SPp=-1", "ProIdx=-1",
                                           "ConIdx=-1", "Decision=0", "ConfirmDeletes=True", "RatingSound=True",
                                           "FirstLaunch=False"}));
        QVERIFY(QFile::exists(DatabasePath()));

        class MainWindow* window = MainWindow::Existing();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->pmDecisions()->count(), 1);
        QCOMPARE(window->pmDecisions()->currentText(), QStringLiteral("Should I order pizza?"));
        QCOMPARE(window->ProList()->count(), 1);
        QCOMPARE(window->ProList()->item(0)->text(), QStringLiteral("They are yummy"));
        QCOMPARE(window->ProList()->item(0)->data(MainWindow::RatingLineRole).toString(),
                 QStringLiteral("Rated 9 out of 10"));
        QCOMPARE(window->ConList()->count(), 1);
        QCOMPARE(window->ConList()->item(0)->text(), QStringLiteral("Fattening and expensive"));
        QCOMPARE(window->ConList()->item(0)->data(MainWindow::RatingLineRole).toString(),
                 QStringLiteral("Rated 7 out of 10"));
        QCOMPARE(window->lblResult()->text(), QStringLiteral("In favour of \"Should I order pizza?\" by a margin of 22%"));
        QCOMPARE(window->lblResult()->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF, QRgb(0x008000));
        QVERIFY(window->btnEdit()->isVisible());
        QVERIFY(Globals::RatingSound);

        QVERIFY(seen.shown);
        QVERIFY(seen.modal);
        QVERIFY(seen.mainWindowVisible);
        QCOMPARE(seen.firstLaunchWhileShown, QStringLiteral("True"));
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("FirstLaunch")), QStringLiteral("False"));
    }

    void secondStartShowsNoNote()
    {
        // The first run ends by its main window's close box.
        QVERIFY(MainWindow::Existing());
        MainWindow::Existing()->move(21, 22);
        QTRY_COMPARE(MainWindow::Existing()->pos(), QPoint(21, 22));
        QVERIFY(MainWindow::Existing()->close());
        App()->Event_Close();
        QVERIFY(!Globals::DB->IsConnected());
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("X")), QStringLiteral("21"));
        EndRun();

        const NoteSeen seen = RunStart();

        QVERIFY(!seen.shown);
        QVERIFY(!App()->QuitRequested());
        QCOMPARE(mPresenter->messages.size(), 0);
        QVERIFY(MainWindow::Existing());
        QCOMPARE(MainWindow::Existing()->x(), 21);
        QCOMPARE(MainWindow::Existing()->pmDecisions()->currentText(), QStringLiteral("Should I order pizza?"));
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("FirstLaunch")), QStringLiteral("False"));
    }

    void quitSavesTheWindowSettings()
    {
        // The Quit command only requests the quit; shutdown closes the main
        // window, whose close handling saves its settings.
        class MainWindow* window = MainWindow::Existing();
        QVERIFY(window);
        window->move(55, 66);
        QTRY_COMPARE(window->pos(), QPoint(55, 66));
        window->pmDecisions()->setCurrentIndex(-1);
        App()->RequestQuit();

        App()->Event_Close();

        QCOMPARE(SupPrefs::GetPref(QStringLiteral("X")), QStringLiteral("55"));
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("Y")), QStringLiteral("66"));
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("Decision")), QStringLiteral("-1"));
        QVERIFY(MainWindow::Existing() == nullptr);
        QVERIFY(!Globals::DB->IsConnected());
        EndRun();
    }

    void existingPreferencesLeftAsTheyAre_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("no FirstLaunch key") << "W=600\nDecision=0\n";
        QTest::newRow("FirstLaunch not True") << "FirstLaunch=yes\nX=5\n";
    }

    void existingPreferencesLeftAsTheyAre()
    {
        QFETCH(QString, content);
        const QString path = SupPrefs::PrefFileName();
        QVERIFY(!path.isEmpty());
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content.toUtf8());
        }

        const NoteSeen seen = RunStart();

        QVERIFY(!seen.shown);
        QVERIFY(MainWindow::Existing());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), content);
        EndRun();
    }

    // A stored selection that outlasted its decisions (a restored database
    // with fewer of them): the last decision is shown with its reasons.
    void storedSelectionBeyondTheDecisions()
    {
        testsupport::WriteFile(SupPrefs::PrefFileName(), "Decision=7\nFirstLaunch=False\n");
        QVERIFY(MakeEmptyDatabase());
        AddDecision(QStringLiteral("First"), QStringLiteral("f"), QStringLiteral("5"));
        AddDecision(QStringLiteral("Second"), QStringLiteral("s"), QStringLiteral("8"), QStringLiteral("t"),
                    QStringLiteral("2"));
        EndRun();

        const NoteSeen seen = RunStart();

        QVERIFY(!seen.shown);
        QVERIFY(!App()->QuitRequested());
        QCOMPARE(mPresenter->messages.size(), 0);
        class MainWindow* window = MainWindow::Existing();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->pmDecisions()->count(), 2);
        QCOMPARE(window->pmDecisions()->currentIndex(), 1);
        QCOMPARE(window->pmDecisions()->currentText(), QStringLiteral("Second"));
        QVERIFY(window->btnEdit()->isVisible());
        QCOMPARE(window->ProList()->count(), 1);
        QCOMPARE(window->ProList()->item(0)->text(), QStringLiteral("s"));
        QCOMPARE(window->ConList()->count(), 1);
        QCOMPARE(window->ConList()->item(0)->text(), QStringLiteral("t"));
        QCOMPARE(window->lblResult()->text(), QStringLiteral("In favour of \"Second\" by a margin of 75%"));
        EndRun();
    }

    // A database one of whose table's pages a disk or a copy damaged: the
    // start shows SQLite's error once and whatever decisions could be read;
    // a decision added then is refused with the same error rather than
    // written unseen; the file is left as it was, and so is the stored
    // selection.
    void damagedDatabase_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("the table's root page") << int(testsupport::DamagedPage::Root);
        QTest::newRow("a leaf page of the table") << int(testsupport::DamagedPage::LastLeaf);
    }

    void damagedDatabase()
    {
        QFETCH(int, page);
        const auto which = testsupport::DamagedPage(page);
        testsupport::WriteFile(SupPrefs::PrefFileName(), "Decision=2999\nFirstLaunch=False\n");
        SupPrefs::Reload();
        QVERIFY(testsupport::WriteDecisions(DatabasePath(), 3000));
        QVERIFY(testsupport::DamagePage(DatabasePath(), which));
        const QByteArray damaged = testsupport::ReadFile(DatabasePath());
        const QString error = QStringLiteral("Database error: 11") + Globals::EndOfLine
                              + QStringLiteral("database disk image is malformed");

        RunStart();

        QCOMPARE(mPresenter->messageTexts(), QStringList{error});
        QCOMPARE(mPresenter->messages.first().icon, Presenter::Icon::Caution);
        QVERIFY(!App()->QuitRequested());
        class MainWindow* window = MainWindow::Existing();
        QVERIFY(window && window->isVisible());
        QComboBox* selector = window->pmDecisions();
        if (which == testsupport::DamagedPage::Root) {
            QCOMPARE(selector->count(), 0);
            QCOMPARE(selector->currentIndex(), -1);
        } else {
            // The decisions before the damaged page, the last of them shown.
            QVERIFY(selector->count() > 0 && selector->count() < 3000);
            QCOMPARE(selector->currentIndex(), selector->count() - 1);
            QCOMPARE(window->ProList()->count(), 1);
            QCOMPARE(window->ProList()->item(0)->text(), QStringLiteral("Reason %1").arg(selector->count() - 1));
        }

        // Adding a decision: its title cannot be checked against them all.
        QPointer<class DecisionWindow> editor = DecisionWindow();
        editor->SetDecision(-1);
        editor->edDecision()->setText(QStringLiteral("Move to the coast"));
        editor->show();
        editor->btnOK()->click();
        QCOMPARE(mPresenter->messageTexts(), (QStringList{error, error}));
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->edDecision()->text(), QStringLiteral("Move to the coast"));
        editor->reject();

        QVERIFY(window->close());
        App()->Event_Close();
        QCOMPARE(testsupport::ReadFile(DatabasePath()), damaged);
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("Decision")), QStringLiteral("2999"));
        QCOMPARE(mPresenter->messages.size(), 2);
        EndRun();
        QFile::remove(DatabasePath());
    }

    // Another program holds the database in the middle of a change as the
    // application starts: a lock let go within the wait is waited for,
    // unseen; one that outlasts it is reported, and the start ends there.
    void anotherProgramHoldsTheDatabase_data()
    {
        QTest::addColumn<int>("releaseAfterMs");  // 0: held until the start has ended
        QTest::newRow("let go after a second") << 1000;
        QTest::newRow("held past the wait") << 0;
    }

    void anotherProgramHoldsTheDatabase()
    {
        QFETCH(int, releaseAfterMs);
        testsupport::WriteFile(SupPrefs::PrefFileName(), "Decision=2999\nFirstLaunch=False\n");
        SupPrefs::Reload();
        QVERIFY(testsupport::WriteDecisions(DatabasePath(), 3000));
        testsupport::DatabaseHolder other;
        QVERIFY(other.Hold(DatabasePath(), testsupport::DatabaseHolder::Lock::Write, releaseAfterMs));
        QVERIFY2(other.Spilled(), "the other program's change is not in the file yet");

        RunStart();
        QVERIFY(other.Release());

        if (releaseAfterMs > 0) {
            QCOMPARE(mPresenter->messageTexts(), QStringList());
            QVERIFY(!App()->QuitRequested());
            class MainWindow* window = MainWindow::Existing();
            QVERIFY(window && window->isVisible());
            QCOMPARE(window->pmDecisions()->count(), 3000);
            QCOMPARE(window->pmDecisions()->currentText(), QStringLiteral("Decision 2999"));
        } else {
            QCOMPARE(mPresenter->messageTexts(),
                     QStringList{QStringLiteral("Database error: 5") + Globals::EndOfLine
                                 + QStringLiteral("database is locked")});
            QVERIFY(App()->QuitRequested());
        }
        EndRun();
        QFile::remove(DatabasePath());
    }

    // Another program holds the database as the application quits: the quit
    // waits for its lock once, leaves out the compaction that cannot get it
    // (a compaction changes no data), and saves the window's settings as
    // always. Without another program both compactions run.
    void quitWhileAnotherProgramHoldsTheDatabase_data()
    {
        QTest::addColumn<int>("lock");  // DatabaseHolder::Lock; -1: no other program
        QTest::addColumn<int>("compactions");
        using Lock = testsupport::DatabaseHolder::Lock;
        QTest::newRow("no other program") << -1 << 2;
        QTest::newRow("a change half written") << int(Lock::Write) << 1;
        QTest::newRow("a change begun") << int(Lock::Reserve) << 1;
        QTest::newRow("a read") << int(Lock::Read) << 1;
    }

    void quitWhileAnotherProgramHoldsTheDatabase()
    {
        QFETCH(int, lock);
        QFETCH(int, compactions);
        testsupport::WriteFile(SupPrefs::PrefFileName(), "Decision=0\nFirstLaunch=False\n");
        SupPrefs::Reload();
        QVERIFY(testsupport::WriteDecisions(DatabasePath(), 3000));
        RunStart();
        class MainWindow* window = MainWindow::Existing();
        QVERIFY(window && !App()->QuitRequested());
        window->pmDecisions()->setCurrentIndex(7);
        int compacted = 0;
        testsupport::CountCompactions(Globals::DB->Handle(), &compacted);

        testsupport::DatabaseHolder other;
        if (lock >= 0)
            QVERIFY(other.Hold(DatabasePath(), testsupport::DatabaseHolder::Lock(lock)));
        App()->RequestQuit();
        App()->Event_Close();
        QVERIFY(other.Release());

        QCOMPARE(compacted, compactions);
        QCOMPARE(mPresenter->messageTexts(), QStringList());
        QCOMPARE(SupPrefs::GetPref(QStringLiteral("Decision")), QStringLiteral("7"));
        QVERIFY(MainWindow::Existing() == nullptr);
        QVERIFY(!Globals::DB->IsConnected());
        QCOMPARE(testsupport::Query(DatabasePath(), "PRAGMA integrity_check"), QStringList{"ok"});
        QCOMPARE(testsupport::Query(DatabasePath(), "SELECT count(*) FROM Decisions WHERE Notes IS NULL"),
                 QStringList{"3000"});
        EndRun();
        QFile::remove(DatabasePath());
    }

    void dataFolderCannotBeMade()
    {
        RemoveDataFolder();
        {
            QFile blocker(MakerFolder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.write("not a folder");
        }

        App()->Event_Open();

        QCOMPARE(mPresenter->messageTexts(), QStringList{"Unable to create app data folder."});
        QCOMPARE(mPresenter->messages.first().explanation, QString());
        QCOMPARE(mPresenter->messages.first().icon, Presenter::Icon::Caution);
        QVERIFY(mPresenter->messages.first().parent == nullptr);
        QCOMPARE(mPresenter->soundsPlayed, 0);
        QVERIFY(App()->QuitRequested());
        QVERIFY(!Globals::DB);
        QVERIFY(MainWindow::Existing() == nullptr);
        QVERIFY(FirstLaunchWindow::Existing() == nullptr);
        QVERIFY(QFileInfo(MakerFolder()).isFile());

        // Shutdown after that compacts and closes nothing.
        App()->Event_Close();
        QVERIFY(!Globals::DB);
        QCOMPARE(mPresenter->messages.size(), 1);
        RemoveDataFolder();
    }
};

int main(int argc, char** argv)
{
    class App app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
