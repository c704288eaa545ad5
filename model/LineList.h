#pragma once

#include <QString>
#include <QStringList>

// The text encoding of one reason column (Pros, Cons, ProRatings,
// ConRatings): the entries joined by the platform line ending (EndOfLine), no
// line ending after the last entry, the empty text for no entries. An entry
// never holds a line ending.
namespace LineList {

// The platform line ending.
inline const QString EndOfLine = QStringLiteral("\n");

// The number of entries: the fields of `text` at the line ending; 0 for the
// empty text.
int Count(const QString& text);
// The entries in order (no entry for the empty text). Empty entries are kept.
QStringList Split(const QString& text);
// Entry k, counted from 1; empty text beyond the last entry (and for k < 1).
QString Entry(const QString& text, int k);
// The join rule: appends the line ending when `text` is not empty, then the
// entry. Adding an empty entry to the empty text leaves it empty.
void Add(QString& text, const QString& entry);
// The entries joined by the join rule.
QString Join(const QStringList& entries);

// A text as one entry may hold it: every line break (CR, LF, U+2028,
// U+2029) becomes a blank, then white space at both ends is removed. Used
// for reason texts and decision titles typed or pasted by the user.
QString SingleLine(const QString& text);

}  // namespace LineList
