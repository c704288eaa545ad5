/*
 * Shows a verdict, title and margin in a word-wrapped label, shortening the title in its middle
 * until the line fits. SetLine stores the three parts and calls Fit. Fit measures candidate lines
 * through Fits, then sets the text and tool tip. Resize and font-change events call Fit again
 * while a line is set.
 */
#include "workspace/ResultLabel.h"

#include "shell/SupMisc.h"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

ResultLabel::ResultLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void ResultLabel::SetLine(const QString& verdict, const QString& title, const QString& margin)
{
    mHasLine = true;
    mVerdict = verdict;
    mTitle = title;
    mMargin = margin;
    Fit();
}

void ResultLabel::Clear()
{
    mHasLine = false;
    mVerdict.clear();
    mTitle.clear();
    mMargin.clear();
    setText(QString());
    setToolTip(QString());
}

QString ResultLabel::FullLine() const
{
    return mHasLine ? Line(mTitle) : QString();
}

QString ResultLabel::Line(const QString& title) const
{
    return mVerdict + SupMisc::QStr(title) + mMargin;
}

bool ResultLabel::Fits(const QString& text) const
{
    // The area and the wrapping the label draws its plain text with.
    const int inset = std::max(margin(), 0);
    const QRect area = contentsRect().adjusted(inset, inset, -inset, -inset);
    const QRect needed = fontMetrics().boundingRect(area, int(alignment()) | Qt::TextWordWrap, text);
    // Wrapping can trade width for extra lines, so both width and height must fit.
    return needed.width() <= area.width() && needed.height() <= area.height();
}

void ResultLabel::Fit()
{
    const QString full = FullLine();
    if (Fits(full)) {
        setText(full);
        setToolTip(QString());
        return;
    }
    // The longest middle-shortened title with which the line fits: the
    // width given to the title is searched between nothing and its own.
    const QFontMetrics metrics = fontMetrics();
    const QString ellipsis(QChar(0x2026));
    // If no width fits, the line is shown with the lone ellipsis as its title.
    QString best = ellipsis;
    int low = 0;
    int high = metrics.horizontalAdvance(mTitle);
    while (low <= high) {
        // For example, a 200-pixel title is first tried at 100, then at 150 if that fits or at 49
        // if not. The last fitting width is kept in best.
        const int width = low + (high - low) / 2;
        QString shortened = metrics.elidedText(mTitle, Qt::ElideMiddle, width);
        // Too narrow a width can give an empty string, and the ellipsis keeps the shortening
        // visible.
        if (shortened.isEmpty())
            shortened = ellipsis;
        if (Fits(Line(shortened))) {
            best = shortened;
            low = width + 1;
        } else {
            high = width - 1;
        }
    }
    setText(Line(best));
    setToolTip(full);
}

void ResultLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (mHasLine && event->size() != event->oldSize())
        Fit();
}

void ResultLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // A font change alters the metrics every measurement uses, so the line is fitted again.
    if (mHasLine && event->type() == QEvent::FontChange)
        Fit();
}
