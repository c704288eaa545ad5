#include "shell/FittedMessageBox.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// A word too wide for any line the screen can hold, cut between its
// characters into pieces at most `widest` wide.
QStringList CutWord(const QString& word, const QFontMetrics& metrics, int widest)
{
    QStringList pieces;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word);
    qsizetype start = 0;
    qsizetype end = 0;
    for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
        if (end > start && metrics.horizontalAdvance(word.mid(start, next - start)) > widest) {
            pieces.append(word.mid(start, end - start));
            start = end;
        }
        end = next;
    }
    pieces.append(word.mid(start));
    return pieces;
}

// The text broken into lines at its spaces only, each line at most `widest`
// wide as far as its words allow. The box's labels then never break a line
// themselves, so an address or a path is never split after its "http://" or
// at one of its slashes, and a copy of the text keeps it whole. (A single
// word wider than that keeps a line of its own, unless it is wider than
// `hardest`, what the screen can show at all: it is then cut.)
QString BreakAtSpaces(const QString& text, const QFontMetrics& metrics, int widest, int hardest)
{
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QStringList words;
        for (const QString& word : paragraph.split(QLatin1Char(' '))) {
            if (metrics.horizontalAdvance(word) > hardest)
                words.append(CutWord(word, metrics, widest));
            else
                words.append(word);
        }
        QString line = words.constFirst();
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString longer = line + QLatin1Char(' ') + words.at(i);
            if (metrics.horizontalAdvance(longer) <= widest) {
                line = longer;
            } else {
                lines.append(line);
                line = words.at(i);
            }
        }
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

FittedMessageBox::FittedMessageBox(const QString& message, const QString& explanation, QWidget* parent)
    : QMessageBox(parent)
{
    // Lines no wider than the box lets its text be before it wraps it (half
    // the screen, less the icon and the margins), broken at spaces only.
    // A word wider than the screen leaves room for the icon and the margins
    // is cut.
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    const int available = shownOn ? shownOn->availableGeometry().width() : 1000;
    const int widest = std::clamp(available / 2 - 100, 160, 400);
    const int hardest = std::max(widest, available - 200);
    setText(BreakAtSpaces(message, fontMetrics(), widest, hardest));
    setInformativeText(BreakAtSpaces(explanation, fontMetrics(), widest, hardest));
    // The texts are shown as they are, never read as markup (the box does
    // not pass its format on to the explanation's label).
    setTextFormat(Qt::PlainText);
    if (auto* more = findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        more->setTextFormat(Qt::PlainText);
        more->setWordWrap(false);
    }
}
