#include "shell/SupPrefs.h"

#include "shell/AppEnvironment.h"
#include "shell/Globals.h"
#include "shell/SupMisc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace SupPrefs {

namespace {

// The preference file's path, or nothing when there is no data folder.
std::optional<QString> PrefPath()
{
    const QString name = PrefFileBaseName(AppEnvironment::executableFileName());
    const QString folder = Globals::ContainerFolder();
    if (folder.isEmpty())
        return std::nullopt;
    return QDir(folder).filePath(name);
}

// Every line of the file without its ending; nothing when it cannot be read.
std::optional<QStringList> ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QStringList lines;
    QString line;
    while (in.readLineInto(&line))
        lines.append(line);
    if (in.status() != QTextStream::Ok || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return lines;
}

// Writes the lines through a temporary file renamed over the old one, so a
// failure part-way leaves the old file as it was.
void WriteLines(const QString& path, const QStringList& lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += (line + Globals::EndOfLine).toUtf8();
    // QSaveFile::commit() does not notice a buffered write that fails at
    // the final flush, so the flush is checked here.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

}  // namespace

QString PrefFileBaseName(const QString& executableName)
{
    QString name = SupMisc::RemoveFromStr(executableName, QStringLiteral(".EXE"), false);
    name = SupMisc::RemoveFromStr(name, QStringLiteral(".exe"), false);
    name = SupMisc::RemoveFromStr(name, QStringLiteral(".Debug"), false);
    return name + QStringLiteral(".prefs");
}

QString GetPref(const QString& key)
{
    try {
        const auto path = PrefPath();
        if (!path || !QFileInfo::exists(*path))
            return {};
        const auto lines = ReadLines(*path);
        if (!lines)
            return {};
        for (const QString& line : *lines) {
            const QStringList fields = line.split(QLatin1Char('='));
            if (fields.at(0) == key)
                return fields.size() > 1 ? fields.at(1) : QString();
        }
    } catch (...) {
    }
    return {};
}

void SetPref(const QString& key, const QString& value)
{
    try {
        const auto path = PrefPath();
        if (!path)
            return;
        const QString newLine = key + QLatin1Char('=') + value;
        if (!QFileInfo::exists(*path)) {
            WriteLines(*path, {newLine});
            return;
        }
        const auto lines = ReadLines(*path);
        if (!lines)
            return;
        QList<QPair<QString, QString>> pairs;
        for (const QString& line : *lines) {
            if (!line.contains(QLatin1Char('=')))
                return;  // a line without "=" blocks every write
            const QStringList fields = line.split(QLatin1Char('='));
            pairs.append({fields.at(0), fields.at(1)});
        }
        bool found = false;
        for (auto& pair : pairs) {
            if (pair.first == key) {
                pair.second = value;
                found = true;
                break;
            }
        }
        if (!found)
            pairs.append({key, value});
        QStringList out;
        for (const auto& pair : std::as_const(pairs))
            out.append(pair.first + QLatin1Char('=') + pair.second);
        WriteLines(*path, out);
    } catch (...) {
    }
}

QString PrefFileName()
{
    try {
        const auto path = PrefPath();
        if (path && QFileInfo::exists(*path))
            return QDir::toNativeSeparators(QFileInfo(*path).absoluteFilePath());
    } catch (...) {
    }
    return {};
}

}  // namespace SupPrefs
