#include "model/PrefFile.h"

#include "model/LineList.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace {

QString NoFolder()
{
    return QStringLiteral("There is no folder for it.");
}

// The key and the value of a line; no value when the line holds no "=".
QStringView KeyOf(QStringView line, qsizetype equals)
{
    return equals < 0 ? line : line.left(equals);
}

QStringView ValueOf(QStringView line, qsizetype equals)
{
    const QStringView rest = line.mid(equals + 1);
    const qsizetype next = rest.indexOf(QLatin1Char('='));
    return next < 0 ? rest : rest.left(next);
}

}  // namespace

PrefFile PrefFile::Read(const QString& path)
{
    PrefFile file;
    if (path.isEmpty()) {
        file.mState = State::Unreadable;
        file.mError = NoFolder();
        return file;
    }
    if (!QFileInfo::exists(path))
        return file;
    file.mState = State::Unreadable;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        file.mError = in.errorString();
        return file;
    }
    QTextStream stream(&in);
    stream.setEncoding(QStringConverter::Utf8);
    QStringList lines;
    QString line;
    while (stream.readLineInto(&line))
        lines.append(line);
    if (stream.status() != QTextStream::Ok || in.error() != QFileDevice::NoError) {
        file.mError = in.errorString();
        return file;
    }
    file.mState = State::Present;
    file.mLines = std::move(lines);
    return file;
}

QString PrefFile::Value(const QString& key) const
{
    for (const QString& line : mLines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (KeyOf(line, equals) == key)
            return equals < 0 ? QString() : ValueOf(line, equals).toString();
    }
    return {};
}

std::optional<QStringList> PrefFile::Stored(const QVector<QPair<QString, QString>>& values) const
{
    if (mState == State::Unreadable)
        return std::nullopt;
    // Each line as its key and, when it holds an "=", its value. A line
    // without "=" (an empty line too) has its whole text as key and no
    // value: it is written back exactly as it stands.
    struct Line {
        QString key;
        std::optional<QString> value;
    };
    QVector<Line> lines;
    lines.reserve(mLines.size() + values.size());
    for (const QString& line : mLines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            lines.append({line, std::nullopt});
        else
            lines.append({KeyOf(line, equals).toString(), ValueOf(line, equals).toString()});
    }
    for (const QPair<QString, QString>& pair : values) {
        // The first line of the key, as Value() finds it, takes the value.
        const QString& key = pair.first;
        auto found = std::find_if(lines.begin(), lines.end(), [&](const Line& line) { return line.key == key; });
        if (found != lines.end())
            found->value = pair.second;
        else
            lines.append({key, pair.second});
    }
    QStringList written;
    written.reserve(lines.size());
    for (const Line& line : std::as_const(lines))
        written.append(line.value ? line.key + QLatin1Char('=') + *line.value : line.key);
    return written;
}

bool PrefFile::Write(const QString& path, const QStringList& lines, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(NoFolder());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += (line + LineList::EndOfLine).toUtf8();
    // QSaveFile::commit() does not notice a buffered write that fails at
    // the final flush, so the flush is checked here.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

PrefFile PrefFile::Written(QStringList lines)
{
    PrefFile file;
    file.mState = State::Present;
    // As a read would split them: a line ending inside a value starts a line.
    for (const QString& written : lines) {
        if (!written.contains(QLatin1Char('\n'))) {
            file.mLines.append(written);
            continue;
        }
        for (QString part : written.split(QLatin1Char('\n'))) {
            if (part.endsWith(QLatin1Char('\r')))
                part.chop(1);
            file.mLines.append(part);
        }
    }
    return file;
}
