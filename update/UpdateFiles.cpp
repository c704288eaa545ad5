/*
 * Names and handles the files of a downloaded update, kept in a per-user folder under the system
 * temporary directory. privateFolder creates or checks that folder, and descriptionFilePath joins
 * the fixed description name onto it. safeFileName turns a download address into one plain file
 * name. createForWriting and removeFile open or delete paths with POSIX calls. An empty path
 * stands for failure throughout.
 */
#include "update/UpdateFiles.h"

#include <QDir>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString UpdateFiles::descriptionFileName() { return QStringLiteral("myapp.upd"); }

QString UpdateFiles::fallbackFileName() { return QStringLiteral("trevalune-update"); }

QString UpdateFiles::privateFolder()
{
    // The folder name ends in the numeric user id.
    const QString path = QDir::tempPath() + QStringLiteral("/trevalune-updates-") + QString::number(::getuid());
    const QByteArray native = QFile::encodeName(path);

    // An existing entry is accepted here and checked below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};

    // Whatever is there now must be a real folder of our own, private to us.
    struct stat info {};
    // lstat describes a symbolic link itself, so a link at this path fails the directory test.
    if (::lstat(native.constData(), &info) != 0)
        return {};
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return {};
    // Other mode bits, such as 0755, are reset to 0700; if that fails, no folder is returned.
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return path;
}

QString UpdateFiles::descriptionFilePath()
{
    const QString folder = privateFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + descriptionFileName();
}

QString UpdateFiles::safeFileName(const QString& address)
{
    // The path of the address, still percent-encoded, so that an encoded "/"
    // cannot split a segment; without a scheme the whole text counts as path.
    const QUrl url(address);
    QString path = url.isValid() ? url.path(QUrl::FullyEncoded) : address;
    if (path.isEmpty())
        path = address;

    QStringList segments = path.split(QLatin1Char('/'));
    QString segment = segments.isEmpty() ? QString() : segments.takeLast();
    if (segment.isEmpty() && !segments.isEmpty())
        segment = segments.takeLast();

    const QString name = QUrl::fromPercentEncoding(segment.toUtf8());

    // This check also rejects any name equal to the description file's name, in any case.
    bool safe = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
                && name.compare(descriptionFileName(), Qt::CaseInsensitive) != 0
                && QFile::encodeName(name).size() <= 255;
    for (const QChar c : name) {
        if (!safe)
            break;
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f
            || c.category() == QChar::Other_Control)
            safe = false;
    }
    return safe ? name : fallbackFileName();
}

std::unique_ptr<QFile> UpdateFiles::createForWriting(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    // O_NOFOLLOW fails on a final symbolic link; O_NONBLOCK keeps a FIFO from blocking the open,
    // and fstat below then rejects it.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>(path);
    // On success the QFile owns the descriptor and closes it.
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

bool UpdateFiles::removeFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return errno == ENOENT;
    if (S_ISDIR(info.st_mode))
        return false;
    // A symbolic link is unlinked itself, not its target.
    return ::unlink(native.constData()) == 0;
}
