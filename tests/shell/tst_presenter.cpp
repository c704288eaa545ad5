// The default presenter's real dialogs: the message box and the folder
// chooser as the user sees them.

#include "shell/QtPresenter.h"
#include "support/ScopedHome.h"

#include <QAbstractButton>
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
#include <tuple>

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

// "Line 1", "Line 2", ... "Line <count>", one after another with
// `separator` between.
QString NumberedLines(int count, const QString& separator)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QStringLiteral("Line %1").arg(i));
    return lines.join(separator);
}

// The text read as one run of words: each line break, whatever its kind, a
// space.
QString Flattened(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (const QChar breaking : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029), QChar(0x85), QChar(u'\v'),
                                 QChar(u'\f')})
        text.replace(breaking, QLatin1Char(' '));
    return text;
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
    void boxKeepsWithinTheScreen_data();
    void boxKeepsWithinTheScreen();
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

void TestPresenter::boxKeepsWithinTheScreen_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("explanation");
    // Whether the text is to be shortened, else shown whole.
    QTest::addColumn<bool>("messageCut");
    QTest::addColumn<bool>("explanationCut");
    const QString note = QStringLiteral("This cannot be undone.");
    const QList<QPair<const char*, QString>> separators{
        {"LF", QStringLiteral("\n")},         {"CR LF", QStringLiteral("\r\n")},  {"CR", QStringLiteral("\r")},
        {"U+2028", QString(QChar(0x2028))}, {"U+2029", QString(QChar(0x2029))}, {"U+0085", QString(QChar(0x85))},
        {"VT", QStringLiteral("\v")},         {"FF", QStringLiteral("\f")}};
    for (const auto& [name, separator] : separators) {
        QTest::addRow("3000 lines at %s", name) << NumberedLines(3000, separator) << note << true << false;
        QTest::addRow("5 lines at %s", name) << NumberedLines(5, separator) << note << false << false;
    }
    // Wrapped into thousands of lines at the box's width.
    const QString paragraph = QStringLiteral("Start ")
                              + QStringLiteral("move to the coast and work from there ").repeated(3000)
                              + QStringLiteral("End");
    QTest::newRow("one huge paragraph") << paragraph << note << true << false;
    QTest::newRow("huge explanation") << QStringLiteral("Download the update?") << paragraph << false << true;
    QTest::newRow("both huge") << NumberedLines(3000, QStringLiteral("\n")) << paragraph << true << true;
    QTest::newRow("both a few lines") << NumberedLines(4, QStringLiteral("\r\n"))
                                      << NumberedLines(4, QString(QChar(0x2029))) << false << false;
}

// A text with thousands of lines (a title from a restored database file, a
// description from the update server) made a box taller than the screen,
// its buttons below the edge. The box keeps within the screen with its
// buttons; a text too long for it keeps its first and last lines around one
// line "…", and a text that fits is shown whole.
void TestPresenter::boxKeepsWithinTheScreen()
{
    QFETCH(QString, message);
    QFETCH(QString, explanation);
    QFETCH(bool, messageCut);
    QFETCH(bool, explanationCut);
    Presenter::Message box;
    box.icon = Presenter::Icon::Question;
    box.message = message;
    box.explanation = explanation;
    box.buttons = {QStringLiteral("Yes"), QStringLiteral("No")};

    const QString shape = QStringLiteral("%1x%2 at %3,%4");
    const auto describe = [&](const QRect& r) { return shape.arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()); };
    WhileShown([&] { QtPresenter().showMessage(box); },
               [&](QDialog* dialog) {
                   auto* shown = qobject_cast<QMessageBox*>(dialog);
                   QVERIFY(shown);
                   const QRect available = shown->screen()->availableGeometry();
                   const QRect frame = shown->frameGeometry();
                   const QString on = QStringLiteral(" on ") + describe(available);
                   QVERIFY2(available.contains(frame), qPrintable(describe(frame) + on));
                   QCOMPARE(shown->buttons().size(), 2);
                   for (const QAbstractButton* button : shown->buttons()) {
                       QVERIFY(button->isVisible());
                       const QRect area(button->mapToGlobal(QPoint(0, 0)), button->size());
                       QVERIFY2(available.contains(area), qPrintable(describe(area) + on));
                   }
                   // Shortened no more than needed: the lines kept fill most
                   // of the screen's height.
                   if (messageCut || explanationCut)
                       QVERIFY2(frame.height() > available.height() * 3 / 4, qPrintable(describe(frame)));

                   auto* main = shown->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                   auto* more = shown->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
                   QVERIFY(main && more);
                   const QList<std::tuple<const QLabel*, QString, bool>> labels{{main, message, messageCut},
                                                                                {more, explanation, explanationCut}};
                   for (const auto& [label, text, cut] : labels) {
                       const QStringList lines = label->text().split(QLatin1Char('\n'));
                       const QString ellipsis(QChar(0x2026));
                       const QByteArray seen = lines.join(QLatin1String(" | ")).left(2000).toLocal8Bit();
                       const char* shownLines = seen.constData();
                       if (!cut) {
                           QVERIFY2(!lines.contains(ellipsis), shownLines);
                           QCOMPARE(lines.join(QLatin1Char(' ')), Flattened(text));
                           continue;
                       }
                       // One "…" between the first lines and the last ones,
                       // each of them whole.
                       QCOMPARE(lines.count(ellipsis), 1);
                       const qsizetype middle = lines.indexOf(ellipsis);
                       QVERIFY2(middle > 0 && middle < lines.size() - 1, shownLines);
                       const QString head = lines.mid(0, middle).join(QLatin1Char(' '));
                       const QString tail = lines.mid(middle + 1).join(QLatin1Char(' '));
                       QVERIFY2(Flattened(text).startsWith(head + QLatin1Char(' ')), shownLines);
                       QVERIFY2(Flattened(text).endsWith(QLatin1Char(' ') + tail), shownLines);
                   }
               });
}

QTEST_MAIN(TestPresenter)

#include "tst_presenter.moc"
