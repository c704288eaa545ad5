#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// The parsed update description file: nine texts, indexed as the keys of
// UpdFile::keys(): NAME, VERSION, URL, REQUIRE CONFIRM, CONFIRM TITLE,
// CONFIRM MESSAGE, FILETYPE, CHECKMD5, MD5SUM.
using UpdInfo = std::array<QString, 9>;

// Reader of the update description file: text lines "KEY = value"; lines
// starting with "//" are comments, lines without "=" are ignored. Keys are
// matched ignoring case and surrounding blanks; a value ends at a second
// "="; for a repeated key the first line in the file wins; any other key
// makes the file invalid.
class UpdFile {
public:
    // Index of each key in UpdInfo.
    enum Slot { Name, Version, Url, RequireConfirm, ConfirmTitle, ConfirmMessage, FileType, CheckMD5, MD5Sum };

    static const std::array<QString, 9>& keys();

    // Largest description file that is read; a larger one counts as
    // unreadable.
    static constexpr qint64 MaximumSize = 1024 * 1024;

    // Fills `info` from the file's bytes (UTF-8, an optional byte-order mark,
    // LF, CR LF or CR line ends). False on the first line with an unknown
    // key; the slots written until then keep their values.
    static bool parse(const QByteArray& content, UpdInfo& info);

    // Reads and parses the file at `path`; nothing when it cannot be opened
    // or read, or is larger than MaximumSize.
    static std::optional<bool> parseFile(const QString& path, UpdInfo& info);
};
