/*
 * Checks the about box with Qt Test. Each test gets the box by calling AboutWindow(), then checks
 * its texts, layout, fonts, link presses, cursors, keys and the ways it closes. A
 * RecordingPresenter made in init collects the URLs a press asks to open, and the link tests read
 * them from openedUrls. cleanup deletes every top-level about box and then the presenter, so each
 * test starts with a fresh box. Two tests depend on how AboutWindow() behaves over time: while a
 * box is open, a second call returns that same box, and after the box closes, a new one is made.
 */
#include "support/RecordingPresenter.h"

#include "MakerInfo.h"
#include "dialogs/AboutWindow.h"
#include "dialogs/PictureCanvas.h"
#include "shell/App.h"
#include "shell/AppEnvironment.h"
#include "shell/AppResources.h"
#include "shell/Globals.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

class TestAboutWindow : public QObject {
    Q_OBJECT

private:
    RecordingPresenter* mPresenter = nullptr;

private slots:
    void init() { mPresenter = new RecordingPresenter; }

    void cleanup()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // The elaborated "class AboutWindow" is needed because the function AboutWindow()
            // hides the class name from ordinary lookup.
            if (qobject_cast<class AboutWindow*>(widget))
                delete widget;
        }
        delete mPresenter;
    }

    void showsTheProgramAndTheMaker()
    {
        class AboutWindow* box = AboutWindow();
        QCOMPARE(box->windowTitle(), QStringLiteral("About"));
        QCOMPARE(box->stProgramName()->text(), QStringLiteral("Trevalune"));
        QVERIFY(box->stProgramName()->font().bold());
        // The version is checked two ways. The second builds it from the major and minor numbers,
        // padding the minor to two digits; for example, major 2 and minor 5 give "Version 2.05".
        QCOMPARE(box->stVersion()->text(), QStringLiteral("Version ") + Globals::GetVersionStr());
        QCOMPARE(box->stVersion()->text(),
                 QStringLiteral("Version %1.%2").arg(MakerInfo::kVersionMajor).arg(MakerInfo::kVersionMinor, 2, 10, QLatin1Char('0')));
        QCOMPARE(box->stCopyright()->text(), QString::fromUtf8(MakerInfo::kCopyright));
        QCOMPARE(box->stEmail()->text(), QString::fromUtf8(MakerInfo::kSupportEmail));
        QCOMPARE(box->stURL()->text(), AppEnvironment::websiteUrl());
        QCOMPARE(box->stReg()->text(), QString::fromUtf8(MakerInfo::kTagline));
        QCOMPARE(box->stIcons()->text(), QString::fromUtf8(MakerInfo::kIconCredit));
        // Equal cache keys mean the canvas shares the same pixmap data as App48(), not merely an
        // equal-looking picture.
        QCOMPARE(box->Canvas1()->Backdrop().cacheKey(), App48()->cacheKey());
        QCOMPARE(box->Canvas1()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(box->stEmail()->toolTip(), QStringLiteral("Open default email application to compose an email"));
        QCOMPARE(box->stURL()->toolTip(), QStringLiteral("Open default web browser and go to applications' website"));
        for (QLabel* link : {box->stEmail(), box->stURL()}) {
            QVERIFY(link->font().underline());
            QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        }
        // This matches keysDoNotCloseTheBox, where pressing Return or Enter leaves the box open.
        QVERIFY(!box->btnOk()->isDefault());
        QVERIFY(!box->btnOk()->autoDefault());
    }

    // Each control's place, size and font; the labels paint their own
    // background and take no text interaction.
    void controlsStandWhereDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("bold");
        // The application's default point size, used for rows whose controls keep the default
        // font.
        const int normal = QFont().pointSize();
        QTest::newRow("stProgramName") << "stProgramName" << QRect(20, 14, 244, 20) << 14 << true;
        QTest::newRow("stVersion") << "stVersion" << QRect(20, 42, 244, 20) << 12 << false;
        QTest::newRow("stCopyright") << "stCopyright" << QRect(20, 68, 304, 20) << 12 << false;
        QTest::newRow("stEmail") << "stEmail" << QRect(20, 93, 191, 20) << 12 << false;
        QTest::newRow("stURL") << "stURL" << QRect(20, 117, 271, 20) << 12 << false;
        // A point size of -1 marks the canvas; the test skips font checks whenever pointSize is
        // not positive.
        QTest::newRow("Canvas1") << "Canvas1" << QRect(276, 14, 48, 48) << -1 << false;
        QTest::newRow("btnOk") << "btnOk" << QRect(131, 221, 80, 20) << normal << false;
        QTest::newRow("stReg") << "stReg" << QRect(20, 149, 304, 20) << normal << false;
        QTest::newRow("stIcons") << "stIcons" << QRect(20, 181, 304, 20) << normal << false;
    }
    void controlsStandWhereDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(int, pointSize);
        QFETCH(bool, bold);
        class AboutWindow* box = AboutWindow();
        // A fixed 344 × 261 size: equal minimum and maximum sizes, and no minimize or maximize
        // buttons.
        QCOMPARE(box->size(), QSize(344, 261));
        QCOMPARE(box->minimumSize(), box->maximumSize());
        QVERIFY(!(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        auto* control = box->findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), geometry);
        if (pointSize > 0) {
            QCOMPARE(control->font().pointSize(), pointSize);
            QCOMPARE(control->font().bold(), bold);
        }
        if (auto* label = qobject_cast<QLabel*>(control)) {
            QVERIFY(label->autoFillBackground());
            QVERIFY(!label->wordWrap());
            QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
            QVERIFY(label->alignment() & Qt::AlignLeft);
        }
    }

    // A press anywhere in a link's area opens it, also right of its text.
    void linksOpenOnPress_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("url");
        const QString mail = QStringLiteral("mailto:") + QString::fromUtf8(MakerInfo::kSupportEmail);
        QTest::newRow("e-mail, on the text") << "stEmail" << QPoint(5, 10) << mail;
        // (189, 18) lies 2 pixels inside the right edge of the 191-wide e-mail label, past the end
        // of its text. (269, 18) does the same for the 271-wide web label.
        QTest::newRow("e-mail, blank right end") << "stEmail" << QPoint(189, 18) << mail;
        QTest::newRow("web, on the text") << "stURL" << QPoint(5, 10) << AppEnvironment::websiteUrl();
        QTest::newRow("web, blank right end") << "stURL" << QPoint(269, 18) << AppEnvironment::websiteUrl();
    }
    void linksOpenOnPress()
    {
        QFETCH(QString, label);
        QFETCH(QPoint, point);
        QFETCH(QString, url);
        class AboutWindow* box = AboutWindow();
        box->show();
        auto* link = box->findChild<QLabel*>(label);
        QTest::mousePress(link, Qt::LeftButton, {}, point);
        // The link must open on the press itself, before any release, and the release must not
        // open it a second time.
        QCOMPARE(mPresenter->openedUrls, QList<QUrl>{QUrl(url)});
        QTest::mouseRelease(link, Qt::LeftButton, {}, point);
        QCOMPARE(mPresenter->openedUrls.size(), 1);
        QVERIFY(box->isVisible());
    }

    void otherLabelsOpenNothing()
    {
        class AboutWindow* box = AboutWindow();
        box->show();
        for (QLabel* label : {box->stProgramName(), box->stVersion(), box->stCopyright(), box->stReg(), box->stIcons()})
            QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 10));
        QVERIFY(mPresenter->openedUrls.isEmpty());
    }

    void linksShowThePointingFinger()
    {
        class AboutWindow* box = AboutWindow();
        box->show();
        for (QLabel* link : {box->stEmail(), box->stURL()}) {
            // Enter and Leave events are sent directly instead of moving the real mouse, so the
            // cursor change does not depend on where the pointer is.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(link, &enter);
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(link, &leave);
            QCOMPARE(link->cursor().shape(), Qt::ArrowCursor);
        }
    }

    void keysDoNotCloseTheBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void keysDoNotCloseTheBox()
    {
        QFETCH(int, key);
        class AboutWindow* box = AboutWindow();
        box->show();
        QTest::keyClick(box, Qt::Key(key));
        QVERIFY(box->isVisible());
        // While the box is open, AboutWindow() must return the same box rather than a new one.
        QCOMPARE(AboutWindow(), box);
    }

    void okAndTheCloseBoxEndTheBox_data()
    {
        QTest::addColumn<bool>("viaOk");
        QTest::newRow("OK") << true;
        QTest::newRow("close box") << false;
    }
    void okAndTheCloseBoxEndTheBox()
    {
        QFETCH(bool, viaOk);
        // QPointer becomes null once the box is deleted. QTRY_VERIFY keeps processing events until
        // that happens, so a deletion carried out later in the event loop still passes.
        QPointer<class AboutWindow> box = AboutWindow();
        box->show();
        if (viaOk)
            QTest::mouseClick(box->btnOk(), Qt::LeftButton);
        else
            box->close();
        QTRY_VERIFY(box.isNull());
        class AboutWindow* next = AboutWindow();
        QCOMPARE(next->stProgramName()->text(), QStringLiteral("Trevalune"));
    }

    void runsModallyUntilOk()
    {
        class AboutWindow* box = AboutWindow();
        // A zero-delay timer fires only once exec's event loop is running, and then it clicks OK;
        // exec must then return Accepted.
        QTimer::singleShot(0, box, [box] { QTest::mouseClick(box->btnOk(), Qt::LeftButton); });
        QCOMPARE(box->exec(), int(QDialog::Accepted));
    }
};

int main(int argc, char** argv)
{
    // Builds the program's App object before qExec runs the tests.
    class App app(argc, argv);
    TestAboutWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aboutwindow.moc"
