#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The preference file's content: lines of a key, "=" and a value, each line
// keeping the place where its key was first written. A line's key is its
// text before the first "=", its value the text between the first and the
// second "=" (or to the end of the line); neither is trimmed.
class PrefFile {
public:
    enum class State {
        Missing,     // no file: every key reads empty; a write creates it
        Present,     // read whole
        Unreadable,  // no folder, or the file cannot be read: nothing is written
    };

    PrefFile() = default;

    // Reads the file at `path`; an empty path means there is no folder.
    static PrefFile Read(const QString& path);

    State Status() const { return mState; }
    const QStringList& Lines() const { return mLines; }
    // Why the file could not be read (Unreadable); empty otherwise.
    const QString& ErrorString() const { return mError; }

    // The value of the first line whose key equals `key`; empty text when
    // there is none (or that line has no "=").
    QString Value(const QString& key) const;

    // The lines after storing each (key, value) in order: the first line of
    // that key gets the value in place, a new key is appended. Lines of the
    // form "a=b=c" are written back as "a=b"; a line without "=" (an empty
    // line too) stays as it is, in its place, unless its whole text is the
    // key stored, which it then carries with its value. Nothing when the file
    // cannot be read.
    std::optional<QStringList> Stored(const QVector<QPair<QString, QString>>& values) const;

    // Writes the lines (each followed by the line ending, UTF-8) through a
    // temporary file renamed over the old one: on failure the old file stays
    // as it was. False on failure, with the reason in `error` when given.
    static bool Write(const QString& path, const QStringList& lines, QString* error = nullptr);

    // The content as read back after a successful Write of `lines`.
    static PrefFile Written(QStringList lines);

private:
    State mState = State::Missing;
    QStringList mLines;
    QString mError;
};
