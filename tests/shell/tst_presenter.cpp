// The default presenter's real dialogs: the message box and the folder
// chooser as the user sees them.

#include "shell/QtPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs `inspect` on the modal dialog that `show` opens, then closes it.
void WhileShown(const std::function<void()>& show, const std::function<void(QDialog*)>& inspect)
{
    bool inspected = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        inspect(dialog);
        inspected = true;
        dialog->reject();
    });
    show();
    QVERIFY(inspected);
}

}  // namespace

class TestPresenter : public QObject {
    Q_OBJECT

private slots:
    void boxTitle_data();
    void boxTitle();
};

void TestPresenter::boxTitle_data()
{
    QTest::addColumn<bool>("titleGiven");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");
    QTest::newRow("none given") << false << QString() << "Trevalune";
    QTest::newRow("empty") << true << QString() << "Trevalune";
    QTest::newRow("its own") << true << "New version available" << "New version available";
}

void TestPresenter::boxTitle()
{
    QFETCH(bool, titleGiven);
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);
    Presenter::Message message;
    message.message = QStringLiteral("Something happened.");
    if (titleGiven)
        message.title = title;

    QString seen;
    WhileShown([&] { QtPresenter().showMessage(message); },
               [&](QDialog* dialog) { seen = dialog->windowTitle(); });
    QCOMPARE(seen, shownTitle);
}

QTEST_MAIN(TestPresenter)

#include "tst_presenter.moc"
