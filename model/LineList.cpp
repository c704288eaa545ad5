/*
 * Encodes a list as entries joined by EndOfLine. Split, Count and Entry read back what Add and
 * Join write, and SingleLine removes line breaks so that one entry cannot become two.
 */
#include "model/LineList.h"

namespace LineList {

int Count(const QString& text)
{
    if (text.isEmpty())
        return 0;
    return int(text.count(EndOfLine)) + 1;
}

QStringList Split(const QString& text)
{
    if (text.isEmpty())
        return {};
    return text.split(EndOfLine, Qt::KeepEmptyParts);
}

QString Entry(const QString& text, int k)
{
    const QStringList entries = Split(text);
    if (k < 1 || k > entries.size())
        return {};
    return entries.at(k - 1);
}

void Add(QString& text, const QString& entry)
{
    if (!text.isEmpty())
        text += EndOfLine;
    text += entry;
}

// A leading empty entry vanishes: Join({"", "b"}) gives "b", which Split reads back as a single
// entry.
QString Join(const QStringList& entries)
{
    QString text;
    for (const QString& entry : entries)
        Add(text, entry);
    return text;
}

QString SingleLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == u'\u2028' || u == u'\u2029')
            c = QLatin1Char(' ');
    }
    return line.trimmed();
}

}  // namespace LineList
