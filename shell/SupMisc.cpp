/*
 * Small text helpers that return new strings and leave their input unchanged, plus window
 * centring. CenteredGeometry computes the target rectangle, and CenterWindow turns that rectangle
 * into a move of the frame.
 */
#include "shell/SupMisc.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace SupMisc {

QString QStr(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString QuotedInMessage(const QString& s)
{
    return QStr(ShortenedInTheMiddle(s, kQuotedLength));
}

QString ShortenedInTheMiddle(const QString& s, qsizetype length)
{
    // A length below 1 returns s unshortened.
    if (s.size() <= length || length < 1)
        return s;
    // The start and the end get half of what is left beside the "…" each;
    // a cut inside a character (a surrogate pair, an accent on its letter)
    // moves out of it, keeping less.
    const qsizetype keep = (length - 1) / 2;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, s);
    // Example: 500 characters with length 300 gives keep 149. The head is characters 0–148, the
    // tail starts at 351 and holds 149 characters, so the result has 299 characters including "…".
    characters.setPosition(keep);
    const qsizetype headEnd = characters.isAtBoundary() ? keep : characters.toPreviousBoundary();
    characters.setPosition(s.size() - keep);
    const qsizetype tailStart = characters.isAtBoundary() ? s.size() - keep : characters.toNextBoundary();
    // The max keeps a negative boundary position from reaching left().
    return s.left(std::max<qsizetype>(headEnd, 0)) + QChar(0x2026) + s.mid(tailStart);
}

QString EscapeSQLData(const QString& s)
{
    QString escaped = s;
    // Example: it's becomes it''s.
    return escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
}

QString PadRight(const QString& s, const QString& pad, int width)
{
    if (pad.isEmpty() || s.size() >= width)
        return s;
    // Padding goes in front. Example: "5" with pad "0" and width 2 gives "05".
    return QString(width - s.size(), pad.at(0)) + s;
}

QString RemoveFromStr(const QString& s, const QString& part, bool firstOnly)
{
    if (part.isEmpty())
        return s;
    QString text = s;
    qsizetype at;
    // Each search restarts at position 0, so a removal that joins text can form a new match.
    // Example: "aabb" without "ab" becomes "ab", then the empty string.
    while ((at = text.indexOf(part)) >= 0) {
        text.remove(at, part.size());
        if (firstOnly)
            break;
    }
    return text;
}

QRect CenteredGeometry(const QRect& parent, const QRect& child, const AppEnvironment::ScreenArea& screen)
{
    const int width = child.width();
    const int height = child.height();
    // The halves are taken in double and truncated toward zero. Example: parent width 801 and
    // child width 300 give an offset of 250.
    int left = parent.left() + static_cast<int>(parent.width() / 2.0 - width / 2.0);
    int top = parent.top() + static_cast<int>(parent.height() / 2.0 - height / 2.0);
    // Right and bottom are clamped first, then left and top. A child larger than the screen
    // therefore ends up at the screen's top-left.
    if (left + width > screen.availableWidth)
        left = screen.availableWidth - width;
    if (top + height > screen.availableHeight)
        top = screen.availableHeight - height;
    if (left < screen.left)
        left = screen.left;
    if (top < screen.top)
        top = screen.top;
    return QRect(left, top, width, height);
}

void CenterWindow(QWidget* parent, QWidget* child)
{
    if (!parent || !child)
        return;
    const QRect placed = CenteredGeometry(parent->geometry(), child->geometry(), AppEnvironment::mainScreen());
    // geometry() is the client area while move() places the frame. The frame offset is subtracted
    // so that the client area lands at the computed point.
    child->move(placed.topLeft() - (child->geometry().topLeft() - child->pos()));
}

void CenterOnMainScreen(QWidget* window)
{
    if (!window)
        return;
    const AppEnvironment::ScreenArea screen = AppEnvironment::mainScreen();
    // Example: an available width of 1000 and a window width of 301 give (699) / 2 = 349 added to
    // screen.left.
    window->move(screen.left + (screen.availableWidth - window->width()) / 2,
                 screen.top + (screen.availableHeight - window->height()) / 2);
}

}  // namespace SupMisc
