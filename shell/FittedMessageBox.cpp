#include "shell/FittedMessageBox.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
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

// The text's paragraphs. A title restored from a database file or a text
// from the update server may end its lines in any way; the label would
// break a line at each of these as well, so they all count when the lines
// are counted.
QStringList Paragraphs(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    return text.split(lineBreak);
}

// The text broken into lines at its spaces only, each line at most `widest`
// wide as far as its words allow. The box's labels then never break a line
// themselves, so an address or a path is never split after its "http://" or
// at one of its slashes, and a copy of the text keeps it whole. (A single
// word wider than that keeps a line of its own, unless it is wider than
// `hardest`, what the screen can show at all: it is then cut.) An empty
// text has no lines.
QStringList BreakAtSpaces(const QString& text, const QFontMetrics& metrics, int widest, int hardest)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    for (const QString& paragraph : Paragraphs(text)) {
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
    return lines;
}

// `kept` of the lines: the first half of them (one more when odd), a line
// "…" and the last half; all of them when they are no more than that.
QString KeptLines(const QStringList& lines, qsizetype kept)
{
    if (kept >= lines.size())
        return lines.join(QLatin1Char('\n'));
    QStringList shown = lines.mid(0, (kept + 1) / 2);
    shown.append(QString(QChar(0x2026)));
    shown.append(lines.mid(lines.size() - kept / 2));
    return shown.join(QLatin1Char('\n'));
}

}  // namespace

FittedMessageBox::FittedMessageBox(const QString& message, const QString& explanation, QWidget* parent)
    : QMessageBox(parent)
{
    // Lines no wider than the box lets its text be before it wraps it (half
    // the screen, less the icon and the margins), broken at spaces only.
    // A word wider than the screen leaves room for the icon and the margins
    // is cut.
    const QScreen* shownOn = ShownOn();
    const int available = shownOn ? shownOn->availableGeometry().width() : 1000;
    const int widest = std::clamp(available / 2 - 100, 160, 400);
    const int hardest = std::max(widest, available - 200);
    mMessageLines = BreakAtSpaces(message, fontMetrics(), widest, hardest);
    mExplanationLines = BreakAtSpaces(explanation, fontMetrics(), widest, hardest);
    mKept = mMessageLines.size() + mExplanationLines.size();
    // The texts are shown as they are, never read as markup (the box does
    // not pass its format on to the explanation's label).
    setTextFormat(Qt::PlainText);
    setText(mMessageLines.join(QLatin1Char('\n')));
    setInformativeText(mExplanationLines.join(QLatin1Char('\n')));
    if (auto* more = findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        more->setTextFormat(Qt::PlainText);
        more->setWordWrap(false);
    }
}

void FittedMessageBox::showEvent(QShowEvent* event)
{
    // QMessageBox takes its size from its texts only here, once it is
    // visible, and QDialog then places it; only now is there a size to fit.
    if (event->spontaneous()) {
        QMessageBox::showEvent(event);
        return;
    }
    // No line of a label is less than half the font's height tall, so more
    // lines than this would fill the screen twice over. Sizing the box with
    // no more than these spares laying out thousands of lines that could
    // not be shown anyway.
    const QScreen* shownOn = ShownOn();
    const int screenHeight = shownOn ? shownOn->availableGeometry().height() : 0;
    const qsizetype all = mMessageLines.size() + mExplanationLines.size();
    ShowLines(std::min<qsizetype>(all, 2 * screenHeight / std::max(1, fontMetrics().height() / 2) + 2));
    QMessageBox::showEvent(event);
    Fit();
}

// Keeps as many lines as leave the box, with its frame, no taller than the
// screen's available height. Each number of lines is measured by the box's
// own sizing (each new text sizes the box again while it is visible, fixing
// its size to what the texts need), and the box grows with the lines it
// keeps, so the number is searched by halving.
void FittedMessageBox::Fit()
{
    const QScreen* shownOn = ShownOn();
    if (!shownOn)
        return;
    const int tallest = shownOn->availableGeometry().height() - FrameHeight();
    const qsizetype all = mMessageLines.size() + mExplanationLines.size();
    // The lines shown now either fit (the search looks above them) or not
    // (it looks below them).
    const bool shownFit = minimumHeight() <= tallest;
    if (shownFit && mKept == all)
        return;
    qsizetype fitting = shownFit ? mKept : 0;
    qsizetype tooMany = shownFit ? all + 1 : mKept;
    while (tooMany - fitting > 1) {
        const qsizetype kept = fitting + (tooMany - fitting) / 2;
        ShowLines(kept);
        if (minimumHeight() <= tallest)
            fitting = kept;
        else
            tooMany = kept;
    }
    ShowLines(fitting);
    // Placed again for its new size, as QDialog placed it for the old one.
    if (!testAttribute(Qt::WA_Moved)) {
        adjustPosition(parentWidget());
        setAttribute(Qt::WA_Moved, false);
    }
}

const QScreen* FittedMessageBox::ShownOn() const
{
    return screen() ? screen() : QGuiApplication::primaryScreen();
}

// Shows `kept` lines of the two texts in all: the longer text gives up its
// lines first, then both alike.
void FittedMessageBox::ShowLines(qsizetype kept)
{
    const bool messageLonger = mMessageLines.size() >= mExplanationLines.size();
    const qsizetype ofShorter = std::min(messageLonger ? mExplanationLines.size() : mMessageLines.size(), kept / 2);
    const qsizetype ofLonger = kept - ofShorter;
    setText(KeptLines(mMessageLines, messageLonger ? ofLonger : ofShorter));
    // (An empty explanation has no label, and keeps none.)
    if (!mExplanationLines.isEmpty())
        setInformativeText(KeptLines(mExplanationLines, messageLonger ? ofShorter : ofLonger));
    mKept = kept;
}

// The height the window manager adds above and below the box. Before it has
// framed the box that is not known yet (on X11, while the box is first
// shown), so at least the style's title bar and its frame's borders are
// reckoned with.
int FittedMessageBox::FrameHeight() const
{
    const int known = frameGeometry().height() - height();
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    return std::max(known, titleBar + 2 * border);
}
