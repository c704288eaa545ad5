/*
 * Parses an update description text into the nine slots of an UpdInfo. The bytes are decoded as
 * UTF-8, a leading byte-order mark is dropped and every line end becomes LF. Comment lines are
 * skipped and the lines holding "=" are collected; those are then handled from last to first, so
 * each key's earliest line is written last. keys() fixes the key list, whose positions match the
 * Slot enum. parseFile adds the size limit and read errors before calling parse.
 */
#include "update/UpdFile.h"

#include <QFile>
#include <QStringList>

const std::array<QString, 9>& UpdFile::keys()
{
    static const std::array<QString, 9> names{
        QStringLiteral("NAME"),          QStringLiteral("VERSION"),         QStringLiteral("URL"),
        QStringLiteral("REQUIRE CONFIRM"), QStringLiteral("CONFIRM TITLE"), QStringLiteral("CONFIRM MESSAGE"),
        QStringLiteral("FILETYPE"),      QStringLiteral("CHECKMD5"),        QStringLiteral("MD5SUM")};
    return names;
}

bool UpdFile::parse(const QByteArray& content, UpdInfo& info)
{
    QString text = QString::fromUtf8(content);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    // First pass: the entry lines, untrimmed, in the order of the file.
    QStringList entries;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Only lines whose first two characters are "//" are skipped; an indented " // X=1" still
        // holds "=", becomes an entry and fails as an unknown key.
        if (line.left(2).trimmed() == QLatin1String("//"))
            continue;
        if (line.contains(QLatin1Char('=')))
            entries.append(line);
    }

    // Second pass, from the last line to the first, so that the earliest
    // line of a repeated key is the one that stays.
    while (!entries.isEmpty()) {
        const QString line = entries.takeLast();
        // The key is the text before the first "=" and the value the text up to a second one, so
        // "URL = a=b" stores "a".
        const QString key = line.section(QLatin1Char('='), 0, 0).toUpper().trimmed();
        const QString value = line.section(QLatin1Char('='), 1, 1).trimmed();

        const auto& names = keys();
        const auto found = std::find(names.begin(), names.end(), key);
        // Lines are taken from the end, so the slots already filled came from lines below the
        // unknown key.
        if (found == names.end())
            return false;
        const auto slot = static_cast<std::size_t>(found - names.begin());
        // Only "yes", in any case, gives "true"; any other value, including an empty one, gives
        // "false".
        if (slot == RequireConfirm)
            info[slot] = value.toUpper() == QLatin1String("YES") ? QStringLiteral("true") : QStringLiteral("false");
        else
            info[slot] = value;
    }
    return true;
}

std::optional<bool> UpdFile::parseFile(const QString& path, UpdInfo& info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > MaximumSize)
        return std::nullopt;
    // Asking for one byte more than the limit catches a file that grew after the size check.
    const QByteArray content = file.read(MaximumSize + 1);
    if (file.error() != QFileDevice::NoError || content.size() > MaximumSize)
        return std::nullopt;
    return parse(content, info);
}
