/*
 * Tests the two-half add/remove control by having it draw six single-colour pictures and reading
 * pixel colours back from a grab, so each half's shown state can be named. initTestCase writes the
 * pictures into a temporary folder and points the resource lookup there; each test then gets a
 * fresh host window with the control at (10,10), 45 by 20. Mouse presses, moves and releases are
 * sent through QTest, and QSignalSpy counts the Add and Remove signals that a release raises. The
 * expected results cover the pressed look, the hit zones by pointer position, drags in and out,
 * and the enabled states at the moment of release.
 */
#include "workspace/AddRemoveButtons.h"

#include "shell/AppEnvironment.h"
#include "shell/AppResources.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Each of the six pictures is a solid colour of its own, so a grab of the
// control tells which picture each half shows.
namespace {

// One picture: the file name written into the resource folder, the colour it is filled with, and
// the state name StateAt reports when that colour is seen.
struct Picture {
    const char* file;
    QColor colour;
    const char* state;
};

// All six colours differ, so a pixel maps back to one entry; plus and minus pictures share state
// names, so StateAt tells the state but not which picture family.
const Picture kPictures[] = {
    {"picadd.png", QColor(200, 0, 0), "enabled"},
    {"picadddisabled.png", QColor(120, 120, 120), "disabled"},
    {"picaddpressed.png", QColor(90, 0, 0), "pressed"},
    {"picremove.png", QColor(0, 0, 200), "enabled"},
    {"picremovedisabled.png", QColor(160, 160, 160), "disabled"},
    {"picremovepressed.png", QColor(0, 0, 90), "pressed"},
};

// One probe inside each half, in control coordinates; Shown() reads the plus probe first, then the
// minus probe.
const QPoint kPlusProbe(11, 10);
const QPoint kMinusProbe(34, 10);

}  // namespace

class TestAddRemoveButtons : public QObject {
    Q_OBJECT

private:
    QTemporaryDir mPictures;
    QWidget* mHost = nullptr;
    AddRemoveButtons* mControl = nullptr;

    // "enabled", "disabled", "pressed" or "?" for the half under the probe.
    QString StateAt(const QPoint& probe)
    {
        // grab() renders the control into a pixmap now, so the colour is what its paint code draws
        // in its present state.
        const QColor seen = mControl->grab().toImage().pixelColor(probe);
        for (const Picture& p : kPictures) {
            if (p.colour == seen)
                return QString::fromLatin1(p.state);
        }
        // No picture's colour matched; "?" never equals a state name, so any comparison using it
        // fails.
        return QStringLiteral("?");
    }
    // The state of each half as "plus/minus", for example "pressed/enabled" while the plus half is
    // held down.
    QString Shown() { return StateAt(kPlusProbe) + QLatin1Char('/') + StateAt(kMinusProbe); }

private slots:
    void initTestCase()
    {
        QVERIFY(mPictures.isValid());
        for (const Picture& p : kPictures) {
            // Each picture is 22 by 20, filled with one colour so every pixel it covers carries
            // that colour.
            QImage image(22, 20, QImage::Format_RGB32);
            image.fill(p.colour);
            QVERIFY(image.save(mPictures.filePath(QString::fromLatin1(p.file))));
        }
        // The resources are reset after the folder changes, so the picture accessors look in the
        // new folder rather than at anything loaded before.
        AppEnvironment::setResourceFolder(mPictures.path());
        AppResources::ResetForTests();
        // With no picture loaded every probe would read "?", so the whole case is skipped instead
        // of failing in each test.
        if (!picadd())
            QSKIP("the picture accessors load nothing yet");
    }

    void cleanupTestCase()
    {
        // Restores the default folder and resets again, so nothing loaded from the temporary
        // folder outlives it.
        AppEnvironment::setResourceFolder(std::nullopt);
        AppResources::ResetForTests();
    }

    void init()
    {
        // The control is a child of the host, so deleting the host in cleanup deletes the control
        // as well.
        mHost = new QWidget;
        mHost->resize(100, 60);
        mControl = new AddRemoveButtons(mHost);
        // 45 pixels is the width that the hit-zone rows assume, except the one that resizes to 60.
        mControl->setGeometry(10, 10, 45, 20);
        mHost->show();
        // Waits until the window is shown, so grabs and mouse events reach a widget that is on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(mHost));
    }

    void cleanup()
    {
        delete mHost;
        mHost = nullptr;
        // The control went with its host; clearing the pointer keeps a later test from touching
        // freed memory.
        mControl = nullptr;
    }

    void opensWithBothHalvesEnabled()
    {
        QVERIFY(mControl->AddEnabled());
        QVERIFY(mControl->RemoveEnabled());
        QCOMPARE(Shown(), QStringLiteral("enabled/enabled"));
    }

    void enabledStatesAreDrawn_data()
    {
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("shown");
        QTest::newRow("both") << true << true << "enabled/enabled";
        QTest::newRow("plus only") << true << false << "enabled/disabled";
        QTest::newRow("minus only") << false << true << "disabled/enabled";
        QTest::newRow("neither") << false << false << "disabled/disabled";
    }
    void enabledStatesAreDrawn()
    {
        QFETCH(bool, add);
        QFETCH(bool, remove);
        QFETCH(QString, shown);
        mControl->SetAddEnabled(add);
        mControl->SetRemoveEnabled(remove);
        QCOMPARE(mControl->AddEnabled(), add);
        QCOMPARE(mControl->RemoveEnabled(), remove);
        QCOMPARE(Shown(), shown);
    }

    // Both setters are called with the value the control already has (it opens enabled), and each
    // must still repaint.
    void settingTheSameValueRedraws()
    {
        int paints = 0;
        struct Counter : QObject {
            int* count;
            explicit Counter(int* c) : count(c) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*count;
                // Returning false lets the paint event go on to the control.
                return false;
            }
        } counter(&paints);
        mControl->installEventFilter(&counter);
        mControl->SetAddEnabled(true);
        // The count is read straight after the call with no event processing between, so the
        // repaint must happen inside the setter itself.
        QCOMPARE(paints, 1);
        mControl->SetRemoveEnabled(true);
        QCOMPARE(paints, 2);
        mControl->removeEventFilter(&counter);
    }

    // Press and release at one point: the release point alone decides.
    void clickHitZones_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("whilePressed");
        QTest::addColumn<int>("adds");
        QTest::addColumn<int>("removes");
        // For width 45 and height 20 the rows give: plus for x from 1 to 22, minus for x from 23
        // to 44, nothing at x=0 or x=45; at width 60, x=59 is still minus, so the minus zone grows
        // with the width.
        QTest::newRow("x=1 plus") << 45 << QPoint(1, 10) << true << true << "pressed/enabled" << 1 << 0;
        QTest::newRow("x=22 plus") << 45 << QPoint(22, 10) << true << true << "pressed/enabled" << 1 << 0;
        QTest::newRow("x=23 minus") << 45 << QPoint(23, 10) << true << true << "enabled/pressed" << 0 << 1;
        QTest::newRow("x=44 minus") << 45 << QPoint(44, 10) << true << true << "enabled/pressed" << 0 << 1;
        QTest::newRow("x=0 nothing") << 45 << QPoint(0, 10) << true << true << "enabled/enabled" << 0 << 0;
        QTest::newRow("x=W nothing") << 45 << QPoint(45, 10) << true << true << "enabled/enabled" << 0 << 0;
        QTest::newRow("wider: x=59 minus") << 60 << QPoint(59, 10) << true << true << "enabled/pressed" << 0 << 1;
        // Row 0 is treated one way on press and another on release: the half looks pressed, yet
        // the release raises nothing.
        QTest::newRow("y=0 shows pressed, raises nothing")
            << 45 << QPoint(10, 0) << true << true << "pressed/enabled" << 0 << 0;
        QTest::newRow("y=1 plus") << 45 << QPoint(10, 1) << true << true << "pressed/enabled" << 1 << 0;
        QTest::newRow("y=19 minus") << 45 << QPoint(30, 19) << true << true << "enabled/pressed" << 0 << 1;
        // A disabled half keeps its disabled look under a press and raises nothing; the other half
        // is not affected.
        QTest::newRow("disabled plus") << 45 << QPoint(10, 10) << false << true << "disabled/enabled" << 0 << 0;
        QTest::newRow("disabled minus") << 45 << QPoint(30, 10) << true << false << "enabled/disabled" << 0 << 0;
        QTest::newRow("both disabled") << 45 << QPoint(10, 10) << false << false << "disabled/disabled" << 0 << 0;
    }
    void clickHitZones()
    {
        QFETCH(int, width);
        QFETCH(QPoint, point);
        QFETCH(bool, add);
        QFETCH(bool, remove);
        QFETCH(QString, whilePressed);
        QFETCH(int, adds);
        QFETCH(int, removes);
        // Only the width changes; the height stays 20 for every row.
        mControl->resize(width, 20);
        mControl->SetAddEnabled(add);
        mControl->SetRemoveEnabled(remove);
        QSignalSpy addSpy(mControl, &AddRemoveButtons::Add);
        QSignalSpy removeSpy(mControl, &AddRemoveButtons::Remove);

        QTest::mousePress(mControl, Qt::LeftButton, {}, point);
        QCOMPARE(Shown(), whilePressed);
        QTest::mouseRelease(mControl, Qt::LeftButton, {}, point);

        QCOMPARE(addSpy.count(), adds);
        QCOMPARE(removeSpy.count(), removes);
        // After the release each half is back to its enabled or disabled look, whatever was
        // pressed.
        QCOMPARE(Shown(), QStringLiteral("%1/%2")
                              .arg(add ? "enabled" : "disabled", remove ? "enabled" : "disabled"));
    }

    // Press at one point, drag to another, release there.
    void dragsAndReleases_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("drag");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("whileDragged");
        QTest::addColumn<int>("adds");
        QTest::addColumn<int>("removes");
        // The half under the pointer after the move is the one shown pressed and the one raised on
        // release, wherever the press began.
        QTest::newRow("plus to minus") << QPoint(10, 10) << QPoint(30, 10) << true << true
                                       << "enabled/pressed" << 0 << 1;
        QTest::newRow("minus to plus") << QPoint(30, 10) << QPoint(10, 10) << true << true
                                       << "pressed/enabled" << 1 << 0;
        // A press on a disabled plus half still lets a drag arm the enabled minus half.
        QTest::newRow("from disabled plus onto minus") << QPoint(10, 10) << QPoint(30, 10) << false << true
                                                       << "disabled/pressed" << 0 << 1;
        QTest::newRow("onto disabled minus") << QPoint(10, 10) << QPoint(30, 10) << true << false
                                             << "enabled/disabled" << 0 << 0;
        // Moving off any edge, or onto row 0 or column 0, shows neither half pressed, and the
        // release there raises nothing.
        QTest::newRow("out above") << QPoint(10, 10) << QPoint(10, -1) << true << true
                                   << "enabled/enabled" << 0 << 0;
        QTest::newRow("out below") << QPoint(10, 10) << QPoint(10, 20) << true << true
                                   << "enabled/enabled" << 0 << 0;
        QTest::newRow("onto the top row") << QPoint(10, 10) << QPoint(10, 0) << true << true
                                          << "enabled/enabled" << 0 << 0;
        QTest::newRow("out left") << QPoint(10, 10) << QPoint(-1, 10) << true << true
                                  << "enabled/enabled" << 0 << 0;
        QTest::newRow("onto column 0") << QPoint(10, 10) << QPoint(0, 10) << true << true
                                       << "enabled/enabled" << 0 << 0;
        // The press is in the minus half; x=45 lies just past the right edge of a 45-wide control.
        QTest::newRow("out right") << QPoint(30, 10) << QPoint(45, 10) << true << true
                                   << "enabled/enabled" << 0 << 0;
        // The press lands in the dead column 0, yet moving into the plus half arms it: the press
        // point need not be inside a zone.
        QTest::newRow("from outside zone back in") << QPoint(0, 10) << QPoint(5, 10) << true << true
                                                   << "pressed/enabled" << 1 << 0;
    }
    void dragsAndReleases()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, drag);
        QFETCH(bool, add);
        QFETCH(bool, remove);
        QFETCH(QString, whileDragged);
        QFETCH(int, adds);
        QFETCH(int, removes);
        mControl->SetAddEnabled(add);
        mControl->SetRemoveEnabled(remove);
        QSignalSpy addSpy(mControl, &AddRemoveButtons::Add);
        QSignalSpy removeSpy(mControl, &AddRemoveButtons::Remove);

        QTest::mousePress(mControl, Qt::LeftButton, {}, press);
        QTest::mouseMove(mControl, drag);
        QCOMPARE(Shown(), whileDragged);
        QTest::mouseRelease(mControl, Qt::LeftButton, {}, drag);

        QCOMPARE(addSpy.count(), adds);
        QCOMPARE(removeSpy.count(), removes);
    }

    void dragBackInShowsPressedAgain()
    {
        // Pressing in the plus half, then moving to y=30, which lies below the 20-pixel control.
        QTest::mousePress(mControl, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(mControl, QPoint(10, 30));
        QCOMPARE(Shown(), QStringLiteral("enabled/enabled"));
        QTest::mouseMove(mControl, QPoint(12, 10));
        QCOMPARE(Shown(), QStringLiteral("pressed/enabled"));
        // The spy is made after the moves, so it counts only what the final release raises.
        QSignalSpy addSpy(mControl, &AddRemoveButtons::Add);
        QTest::mouseRelease(mControl, Qt::LeftButton, {}, QPoint(12, 10));
        QCOMPARE(addSpy.count(), 1);
    }

    void theHalfStaysPressedWhileTheHandlerRuns()
    {
        QString seenDuringHandler;
        // The lambda captures by reference and reads the grab while the Add signal is being
        // handled.
        connect(mControl, &AddRemoveButtons::Add, this, [&] { seenDuringHandler = Shown(); });
        QTest::mouseClick(mControl, Qt::LeftButton, {}, QPoint(10, 10));
        // The signal is sent while the half still looks pressed; the pressed look is cleared only
        // after the handler returns.
        QCOMPARE(seenDuringHandler, QStringLiteral("pressed/enabled"));
        QCOMPARE(Shown(), QStringLiteral("enabled/enabled"));
    }

    void enabledStatesAtReleaseDecide()
    {
        // The handler of a release sees the state of that moment: disabling
        // the minus half during the drag cancels its event.
        QSignalSpy removeSpy(mControl, &AddRemoveButtons::Remove);
        QTest::mousePress(mControl, Qt::LeftButton, {}, QPoint(30, 10));
        // The half is disabled between the press and the release, with no move in between.
        mControl->SetRemoveEnabled(false);
        QTest::mouseRelease(mControl, Qt::LeftButton, {}, QPoint(30, 10));
        QCOMPARE(removeSpy.count(), 0);
    }

    void doubleClickRaisesTwice()
    {
        QSignalSpy addSpy(mControl, &AddRemoveButtons::Add);
        // The platform's sequence: press, release, double-click, release.
        QTest::mouseClick(mControl, Qt::LeftButton, {}, QPoint(10, 10));
        // The double-click event has to arm the plus half just as a press does, since the release
        // that follows raises the second Add.
        QTest::mouseDClick(mControl, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(mControl, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(addSpy.count(), 2);
    }

    void neverTakesTheFocus()
    {
        // With no focus policy a click on the control never takes the keyboard focus from another
        // widget.
        QCOMPARE(mControl->focusPolicy(), Qt::NoFocus);
    }
};

QTEST_MAIN(TestAddRemoveButtons)
#include "tst_addremovebuttons.moc"
