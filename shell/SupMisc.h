#pragma once

#include <QString>
#include <QRect>
#include <QWidget>

#include "shell/AppEnvironment.h"

// Small text functions and window centring shared by the subsystems.
namespace SupMisc {

// s between two straight double quotes.
QString QStr(const QString& s);
// How a message quotes a decision's title or a reason: QStr of the text,
// which beyond kQuotedLength characters keeps only its start and its end,
// joined by "…", so that the message box keeps within the screen.
inline constexpr qsizetype kQuotedLength = 300;
QString QuotedInMessage(const QString& s);
// s shortened in the middle with "…" to at most `length` characters, cut
// only between whole characters; s itself when it is not longer.
QString ShortenedInTheMiddle(const QString& s, qsizetype length);
// Every "'" doubled.
QString EscapeSQLData(const QString& s);
// Copies of pad's first character put in front of s up to width characters.
QString PadRight(const QString& s, const QString& pad, int width);
// s without the first (firstOnly) or every occurrence of part; each search
// starts again at the first character.
QString RemoveFromStr(const QString& s, const QString& part, bool firstOnly);

// The child's new geometry: centred on the parent, then kept on the screen.
QRect CenteredGeometry(const QRect& parent, const QRect& child, const AppEnvironment::ScreenArea& screen);
// Moves the child window centred on the parent, kept on the main screen.
// Does nothing when either is missing.
void CenterWindow(QWidget* parent, QWidget* child);
// Moves the window centred on the main screen's free area (halves rounded
// toward zero). Does nothing when the window is missing.
void CenterOnMainScreen(QWidget* window);

}  // namespace SupMisc
