#pragma once

#include <QFile>
#include <QString>

#include <memory>

// Where the update checker keeps its downloads while a check runs: a private
// folder of the user's own inside the temporary folder (mode 0700), holding
// the description file under a fixed name and the new version under a name
// taken from its address, reduced to one safe file name.
class UpdateFiles {
public:
    // The fixed name of the downloaded description file.
    static QString descriptionFileName();
    // The name used when an address yields no safe file name.
    static QString fallbackFileName();

    // The private folder, created with mode 0700 when missing. Empty text
    // when it cannot be made, or when something other than a folder of this
    // user's own (a symbolic link, a file, another user's folder) holds its
    // place.
    static QString privateFolder();
    // The description file's path in the private folder (empty when the
    // folder is unavailable).
    static QString descriptionFilePath();

    // The file name for a download from `address`: its last path segment
    // (the one before a closing "/"), percent-decoded. A name that is empty,
    // "." or "..", holds "/", "\", NUL or another control character, is too
    // long for a file name, or equals the description file's name gives
    // fallbackFileName().
    static QString safeFileName(const QString& address);

    // Creates or empties `path` and opens it for writing, unbuffered. Never
    // follows a symbolic link and accepts only a plain file. Null on failure.
    static std::unique_ptr<QFile> createForWriting(const QString& path);

    // Removes the file (or a symbolic link) at `path`; a missing file is no
    // error. Never removes a folder.
    static bool removeFile(const QString& path);
};
