// The reason editor's stars and the real pointer, on a real X server that the
// test starts itself (Xvfb): an editor that appears with a star under a
// pointer that has not moved keeps its rating; the pointer's first real
// movement into a star rates, and a sweep passes through every rating. The
// editor is opened through the main window, as a user opens it, and saved
// with Return. Only where no X server can be started are the cases skipped.

#include "dialogs/PictureCanvas.h"
#include "dialogs/ReasonWindow.h"
#include "model/Database.h"
#include "model/DatabaseCursor.h"
#include "shell/App.h"
#include "shell/Globals.h"
#include "shell/Presenter.h"
#include "shell/SupPrefs.h"
#include "support/RecordingPresenter.h"
#include "support/VirtualXServer.h"
#include "workspace/AddRemoveButtons.h"
#include "workspace/MainWindow.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace {

// Why the cases cannot run here; empty when the X server came up.
QString gNoDisplay;

// Generous: a loaded machine may be slow to pass an event through the server.
constexpr int kWithin = 20000;

// Where the pointer rests while no window should be under it.
const QPoint kParked(2, 2);

// The last place at which a window of the application saw the pointer move.
class PointerWatcher : public QObject {
public:
    QPoint last;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove && watched->isWindowType())
            last = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        return false;
    }
};

QString Stored(bool isPro)
{
    std::unique_ptr<DatabaseCursor> cursor =
        Globals::DB->Select(QStringLiteral("SELECT ProRatings, ConRatings FROM Decisions WHERE ID = 0"));
    if (!cursor || cursor->AtEnd())
        return QStringLiteral("<no row>");
    return cursor->Text(isPro ? 0 : 1).replace(Globals::EndOfLine, QStringLiteral("|"));
}

PictureCanvas* Star(const class ReasonWindow* editor, int n)
{
    return editor->findChild<PictureCanvas*>(QStringLiteral("r%1").arg(n));
}

}  // namespace

class TestRatingPointer : public QObject {
    Q_OBJECT

    RecordingPresenter mPresenter;
    PointerWatcher mWatcher;
    // What went wrong while an editor was open; checked once it has closed.
    QString mFailure;

    bool Check(bool condition, const QString& what)
    {
        if (!condition && mFailure.isEmpty())
            mFailure = what;
        return condition;
    }

    // Moves the real pointer to `global` (a warp through the X server, which
    // the application sees as a movement) and waits until the application
    // has seen it there.
    bool MovePointer(const QPoint& global)
    {
        QCursor::setPos(global);
        return Check(QTest::qWaitFor([&] { return mWatcher.last == global; }, kWithin),
                     QStringLiteral("the pointer's move to (%1, %2) never arrived").arg(global.x()).arg(global.y()));
    }

    // Waits until the window system has put the resting pointer over star n.
    bool WaitForPointerOver(const class ReasonWindow* editor, int n)
    {
        return Check(QTest::qWaitFor([&] { return Star(editor, n)->underMouse(); }, kWithin),
                     QStringLiteral("the pointer never came over star %1").arg(n));
    }

    bool WaitForRating(const class ReasonWindow* editor, const QString& rating)
    {
        return Check(QTest::qWaitFor([&] { return editor->lblRating()->text() == rating; }, kWithin),
                     QStringLiteral("rating %1 expected, %2 shown").arg(rating, editor->lblRating()->text()));
    }

    // Opens the reason editor as the user does (a double-click on the first
    // row of the side's list, or the side's plus button) and runs `drive`
    // on it once it is on the screen; the editor is cancelled when `drive`
    // leaves it open.
    void OpenEditor(bool isPro, const QString& opener, const std::function<void(class ReasonWindow*)>& drive)
    {
        class MainWindow* main = MainWindow();
        QTimer::singleShot(0, this, [this, drive] {
            QPointer<class ReasonWindow> editor = qobject_cast<class ReasonWindow*>(QApplication::activeModalWidget());
            if (Check(!editor.isNull(), QStringLiteral("no reason editor came up"))
                && Check(QTest::qWaitForWindowExposed(editor, kWithin), QStringLiteral("the editor never showed")))
                drive(editor);
            if (editor && editor->isVisible())
                editor->reject();
        });
        if (opener == QLatin1String("edit")) {
            QListWidget* list = isPro ? main->ProList() : main->ConList();
            const QPoint row = list->visualItemRect(list->item(0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
        } else {
            QTest::mouseClick(isPro ? main->btnPro() : main->btnCon(), Qt::LeftButton, {}, QPoint(10, 10));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Where star n of the editor stands on the screen, for this opener: the
    // editor is opened once with the pointer away from it and cancelled.
    QRect StarOnScreen(bool isPro, const QString& opener, int n)
    {
        QRect place;
        OpenEditor(isPro, opener, [&](class ReasonWindow* editor) {
            const PictureCanvas* star = Star(editor, n);
            place = QRect(star->mapToGlobal(QPoint(0, 0)), star->size());
        });
        return place;
    }

private slots:
    void initTestCase();
    void init();
    void appearingUnderThePointer_data();
    void appearingUnderThePointer();
    void messageClosingOverAStar();
};

void TestRatingPointer::initTestCase()
{
    if (!gNoDisplay.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no X server could be started here: ") + gNoDisplay));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(Globals::InitContainerFolder());
    qApp->installEventFilter(&mWatcher);
}

void TestRatingPointer::init()
{
    if (Globals::DB)
        Globals::DB->Close();
    QFile::remove(QDir(Globals::ContainerFolder()).filePath(QStringLiteral("Trevalune.db")));
    App()->OpenDatabase();
    QVERIFY(Globals::DB && Globals::DB->IsConnected());
    QVERIFY(Globals::DB->Execute(QStringLiteral("UPDATE Decisions SET Pros = ?, ProRatings = ?, Cons = ?, "
                                                "ConRatings = ? WHERE ID = 0"),
                                 {QStringLiteral("They are yummy"), QStringLiteral("8"),
                                  QStringLiteral("Fattening"), QStringLiteral("3")}));
    QVERIFY(Globals::DB->Commit());
    SupPrefs::SetPref(QStringLiteral("Decision"), QStringLiteral("0"));
    Globals::RatingSound = false;

    QCursor::setPos(kParked);
    class MainWindow* main = MainWindow();
    main->DisplayData();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main, kWithin));
    mFailure.clear();
    mPresenter.clear();
}

void TestRatingPointer::appearingUnderThePointer_data()
{
    QTest::addColumn<bool>("isPro");
    QTest::addColumn<QString>("opener");  // "edit": double-click; "add": plus button
    QTest::addColumn<int>("under");       // the star under the resting pointer
    QTest::addColumn<QString>("stored");  // the side's ratings after saving that editor
    QTest::newRow("pro reason rated 8, star 2") << true << "edit" << 2 << "8";
    QTest::newRow("con reason rated 3, star 10") << false << "edit" << 10 << "3";
    QTest::newRow("new pro reason, star 1") << true << "add" << 1 << "8|5";
    QTest::newRow("new con reason, star 7") << false << "add" << 7 << "3|5";
}

void TestRatingPointer::appearingUnderThePointer()
{
    QFETCH(bool, isPro);
    QFETCH(QString, opener);
    QFETCH(int, under);
    QFETCH(QString, stored);

    const QRect star = StarOnScreen(isPro, opener, under);
    QVERIFY2(mFailure.isEmpty(), qPrintable(mFailure));
    QVERIFY(star.isValid());
    const QPoint resting = star.center();

    // The editor appears with the star under a pointer that does not move:
    // the rating stays, and Return saves it unchanged.
    QCursor::setPos(resting);
    QString appeared;
    OpenEditor(isPro, opener, [&](class ReasonWindow* editor) {
        // The window system has put the pointer over the star.
        if (!WaitForPointerOver(editor, under))
            return;
        QCoreApplication::processEvents();
        appeared = editor->lblRating()->text();
        QTest::keyClick(editor->edReason(), Qt::Key_A);
        QTest::keyClick(editor->edReason(), Qt::Key_Return);
    });
    QVERIFY2(mFailure.isEmpty(), qPrintable(mFailure));
    QCOMPARE(appeared, stored.section(QLatin1Char('|'), -1));
    QCOMPARE(Stored(isPro), stored);

    // Again under the resting pointer; a move within that star is no move
    // into it. The first real move into another star rates; a sweep passes
    // through every rating, ending away from the first star; going back to
    // the first star rates it.
    const int other = under == 5 ? 6 : 5;
    QCursor::setPos(resting);
    QString withinStar;
    OpenEditor(isPro, opener, [&](class ReasonWindow* editor) {
        if (!WaitForPointerOver(editor, under))
            return;
        const QString before = editor->lblRating()->text();
        if (!MovePointer(resting + QPoint(3, 2)))
            return;
        const QString after = editor->lblRating()->text();
        withinStar = before == appeared && after == before ? QStringLiteral("kept") : before + QLatin1String(", then ") + after;

        auto centre = [&](int n) {
            const PictureCanvas* target = Star(editor, n);
            return target->mapToGlobal(target->rect().center());
        };
        if (!MovePointer(centre(other)) || !WaitForRating(editor, QString::number(other)))
            return;
        for (int i = 0; i < 10; ++i) {
            const int n = under == 10 ? 10 - i : i + 1;
            if (!MovePointer(centre(n)) || !WaitForRating(editor, QString::number(n)))
                return;
        }
        if (!MovePointer(resting) || !WaitForRating(editor, QString::number(under)))
            return;
        editor->edReason()->setText(QStringLiteral("Swept"));
        QTest::keyClick(editor->edReason(), Qt::Key_Return);
    });
    QVERIFY2(mFailure.isEmpty(), qPrintable(mFailure));
    QCOMPARE(withinStar, QStringLiteral("kept"));
    if (opener == QLatin1String("edit"))
        stored = QString::number(under);
    else
        stored += QLatin1Char('|') + QString::number(under);
    QCOMPARE(Stored(isPro), stored);
    QVERIFY(mPresenter.messages.isEmpty());
}

// The same when a message within the editor closes and uncovers a star
// under the pointer: the refusal of an empty reason, shown as a real message
// box, over the stars.
void TestRatingPointer::messageClosingOverAStar()
{
    Presenter::install(nullptr);
    QString uncovered;
    QString afterwards;
    OpenEditor(true, QStringLiteral("add"), [&](class ReasonWindow* editor) {
        const PictureCanvas* three = Star(editor, 3);
        if (!MovePointer(three->mapToGlobal(three->rect().center())) || !WaitForRating(editor, QStringLiteral("3")))
            return;
        QTimer::singleShot(0, this, [&, editor] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == editor)
                box = nullptr;
            if (!Check(box && QTest::qWaitForWindowExposed(box, kWithin), QStringLiteral("no message came up"))) {
                if (box)
                    box->close();  // else the editor would wait for it for ever
                return;
            }
            // A star that the message covers; the pointer goes there, over
            // the message.
            for (int n = 10; n >= 1 && uncovered.isEmpty(); --n) {
                const PictureCanvas* star = Star(editor, n);
                const QPoint centre = star->mapToGlobal(star->rect().center());
                if (n != 3 && box->frameGeometry().contains(centre) && MovePointer(centre))
                    uncovered = QString::number(n);
            }
            QTest::keyClick(box, Qt::Key_Return);
        });
        editor->edReason()->clear();
        QTest::keyClick(editor->edReason(), Qt::Key_Return);
        if (uncovered.isEmpty())
            return;
        const int n = uncovered.toInt();
        if (!WaitForPointerOver(editor, n))
            return;
        QCoreApplication::processEvents();
        afterwards = editor->lblRating()->text();
        editor->edReason()->setText(QStringLiteral("Cheap"));
        QTest::keyClick(editor->edReason(), Qt::Key_Return);
    });
    Presenter::install(&mPresenter);
    QVERIFY2(mFailure.isEmpty(), qPrintable(mFailure));
    if (uncovered.isEmpty())
        QSKIP("the message covers no star on this screen");
    QCOMPARE(afterwards, QStringLiteral("3"));
    QCOMPARE(Stored(true), QStringLiteral("8|3"));
}

int main(int argc, char** argv)
{
    // The test's own X server, never the user's display: the test moves the
    // pointer.
    testsupport::VirtualXServer server;
    if (server.Start()) {
        qputenv("DISPLAY", server.Display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        gNoDisplay = server.Error();
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int status = 0;
    {
        class App app(argc, argv);
        TestRatingPointer test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_ratingpointer.moc"
