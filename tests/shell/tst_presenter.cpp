// The default presenter's real dialogs: the message box and the folder
// chooser as the user sees them.

#include "shell/QtPresenter.h"
#include "support/ScopedHome.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

#include <algorithm>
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

// The lines a label shows: its text's own lines, each laid out the way the
// label lays out plain text, wrapped at its width when it wraps its words.
QStringList ShownLines(const QLabel* label)
{
    const int width = label->contentsRect().width() - 2 * std::max(label->margin(), 0);
    QStringList shown;
    for (const QString& line : label->text().split(QLatin1Char('\n'))) {
        QTextLayout layout(line, label->font());
        QTextOption option;
        option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine part = layout.createLine(); part.isValid(); part = layout.createLine()) {
            part.setLineWidth(width);
            shown.append(line.mid(part.textStart(), part.textLength()));
        }
        layout.endLayout();
    }
    return shown;
}

}  // namespace

class TestPresenter : public QObject {
    Q_OBJECT

private slots:
    void boxTitle_data();
    void boxTitle();
    void startFolder_data();
    void startFolder();
    void chooserPromptLeavesThePathItsRoom();
    void boxTextWrapsOnlyAtSpaces_data();
    void boxTextWrapsOnlyAtSpaces();
    void boxTextIsNeverMarkup();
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

void TestPresenter::startFolder_data()
{
    // Paths below a scratch folder that holds "home" and "a" (with a file
    // "notes.txt" in it); the expected folder likewise, "~" for home.
    QTest::addColumn<QString>("designed");
    QTest::addColumn<QString>("start");
    QTest::newRow("existing folder") << "a" << "a";
    QTest::newRow("trailing separator") << "a/" << "a";
    QTest::newRow("missing folder") << "a/missing" << "a";
    QTest::newRow("missing folders") << "a/x/y/z" << "a";
    QTest::newRow("a file in its place") << "a/notes.txt" << "a";
    QTest::newRow("missing home's Documents") << "home/Documents" << "~";
    QTest::newRow("no folder at all") << "" << "~";
    QTest::newRow("relative name") << "=Documents" << "~";
}

void TestPresenter::startFolder()
{
    QFETCH(QString, designed);
    QFETCH(QString, start);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDir root(scratch.path());
    QVERIFY(root.mkpath(QStringLiteral("home")));
    QVERIFY(root.mkpath(QStringLiteral("a")));
    QFile notes(root.filePath(QStringLiteral("a/notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    const ScopedHome home(root.filePath(QStringLiteral("home")));

    if (designed.startsWith(QLatin1Char('=')))
        designed = designed.mid(1);
    else if (!designed.isEmpty())
        designed = root.filePath(designed);
    const QString expected = start == QLatin1String("~") ? root.filePath(QStringLiteral("home")) : root.filePath(start);
    QCOMPARE(Presenter::StartFolder(designed), QDir::toNativeSeparators(expected));
}

// A long prompt takes nothing from the look-in list that shows the path: the
// list is as wide as in a chooser without a prompt, and the prompt stands on
// one line before its field.
void TestPresenter::chooserPromptLeavesThePathItsRoom()
{
    Presenter::FolderRequest request;
    request.title = QStringLiteral("Save to");
    request.actionCaption = QStringLiteral("Select");
    request.startFolder = QDir::homePath();

    auto lookInWidth = [&](const QString& prompt) {
        request.prompt = prompt;
        int width = -1;
        WhileShown([&] { QtPresenter().chooseFolder(request); },
                   [&](QDialog* dialog) {
                       auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
                       QVERIFY(lookIn);
                       width = lookIn->width();
                       if (prompt.isEmpty())
                           return;
                       auto* label = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"));
                       auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                       QVERIFY(label && field);
                       QCOMPARE(label->text(), prompt);
                       QVERIFY(label->isVisible());
                       QVERIFY(label->geometry().right() < field->geometry().left());
                       QVERIFY(label->geometry().top() <= field->geometry().center().y());
                       QVERIFY(label->geometry().bottom() >= field->geometry().center().y());
                       QVERIFY(label->width() >= label->sizeHint().width());
                   });
        return width;
    };

    const int plain = lookInWidth(QString());
    const int prompted = lookInWidth(QStringLiteral("Folder to save downloaded file to"));
    QVERIFY(plain > 0);
    QCOMPARE(prompted, plain);
}

void TestPresenter::boxTextWrapsOnlyAtSpaces_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("explanation");
    QTest::addColumn<QString>("word");
    QTest::newRow("help: numeric address")
        << "Unable to launch the help." << "You can download help files from http://127.0.0.1:8080/downloads"
        << "http://127.0.0.1:8080/downloads";
    QTest::newRow("help: named address")
        << "Unable to launch the help." << "You can download help files from https://www.example.com/downloads"
        << "https://www.example.com/downloads";
    QTest::newRow("help: long address")
        << "Unable to launch the help."
        << "You can download help files from http://127.0.0.1:43127/some/longer/downloads/path/"
        << "http://127.0.0.1:43127/some/longer/downloads/path/";
    QTest::newRow("a path in the message")
        << "The update file has been saved to /home/someone/Downloads/new-versions"
        << "When ready, quit this app and unzip the download." << "/home/someone/Downloads/new-versions";
}

// The Help error box showed "http://" on one line and the rest of the address
// on the next: a word is never broken, the box grows to hold it.
void TestPresenter::boxTextWrapsOnlyAtSpaces()
{
    QFETCH(QString, message);
    QFETCH(QString, explanation);
    QFETCH(QString, word);
    Presenter::Message box;
    box.icon = Presenter::Icon::Caution;
    box.message = message;
    box.explanation = explanation;

    WhileShown([&] { QtPresenter().showMessage(box); },
               [&](QDialog* dialog) {
                   auto* main = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                   auto* more = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
                   QVERIFY(main && more);
                   const QList<QPair<const QLabel*, QString>> labels{{main, message}, {more, explanation}};
                   for (const auto& [label, text] : labels) {
                       const QStringList lines = ShownLines(label);
                       // Broken at spaces only: the lines put together again
                       // are the text.
                       QStringList joined;
                       for (const QString& line : lines)
                           joined.append(line.trimmed());
                       QCOMPARE(joined.join(QLatin1Char(' ')), text);
                       // Each line is seen whole.
                       for (const QString& line : lines)
                           QVERIFY2(label->fontMetrics().horizontalAdvance(line.trimmed())
                                        <= label->contentsRect().width(),
                                    qPrintable(line));
                       if (text.contains(word))
                           QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                                                [&](const QString& line) { return line.contains(word); }),
                                    qPrintable(lines.join(QLatin1String(" | "))));
                   }
               });
}

// A decision's title or a text from the update server may look like markup:
// it is shown as typed.
void TestPresenter::boxTextIsNeverMarkup()
{
    Presenter::Message box;
    box.message = QStringLiteral("Delete decision \"<b>Pizza</b>\", are you sure?");
    box.explanation = QStringLiteral("<img src=\"/etc/hostname\"> <a href=\"http://example.com\">here</a>");

    WhileShown([&] { QtPresenter().showMessage(box); },
               [&](QDialog* dialog) {
                   auto* main = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                   auto* more = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
                   QVERIFY(main && more);
                   QCOMPARE(main->textFormat(), Qt::PlainText);
                   QCOMPARE(more->textFormat(), Qt::PlainText);
                   // (Read across the lines the box broke them into.)
                   QCOMPARE(main->text().replace(QLatin1Char('\n'), QLatin1Char(' ')), box.message);
                   QCOMPARE(more->text().replace(QLatin1Char('\n'), QLatin1Char(' ')), box.explanation);
               });
}

QTEST_MAIN(TestPresenter)

#include "tst_presenter.moc"
