/*
 * Serves the settings from the in-memory PrefFile and sends every change down one path. Store asks
 * PrefFile::Stored for the file's new lines, writes them with PrefFile::Write, and only then
 * rebuilds mFile from those lines. The getters read text through Value, numbers through
 * TextNumber, and flags by comparing with the two texts below.
 */
#include "model/Settings.h"

#include "model/TextNumber.h"

#include <QFileInfo>

namespace {
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");
}  // namespace

void Settings::Load(const QString& path)
{
    mPath = path;
    // An empty path counts as no file without asking the file system. After any successful Store
    // the flag turns true, since the write has put a file there.
    mExists = !path.isEmpty() && QFileInfo::exists(path);
    mFile = PrefFile::Read(path);
}

bool Settings::Store(const QString& key, const QString& value)
{
    // A single key takes the batch path, so it too is one write of the whole file.
    return Store(QVector<QPair<QString, QString>>{{key, value}});
}

bool Settings::Store(const QVector<QPair<QString, QString>>& values)
{
    const std::optional<QStringList> lines = mFile.Stored(values);
    // Refused before anything is written: neither the file nor mFile changes, and the reason comes
    // from the PrefFile.
    if (!lines) {
        mLastError = mFile.ErrorString();
        return false;
    }
    if (!PrefFile::Write(mPath, *lines, &mLastError))
        return false;
    // Cleared on success, so LastError describes only a store that failed after the last one that
    // succeeded.
    mLastError.clear();
    // mFile is replaced here only after the write went through, so memory does not run ahead of
    // the file.
    mFile = PrefFile::Written(*lines);
    mExists = true;
    return true;
}

bool Settings::StoreDefaults()
{
    return Store({{QStringLiteral("X"), QStringLiteral("-1")},
                  {QStringLiteral("Y"), QStringLiteral("-1")},
                  {QStringLiteral("W"), QStringLiteral("451")},
                  {QStringLiteral("H"), QStringLiteral("400")},
                  {QStringLiteral("SPc"), QStringLiteral("-1")},
                  {QStringLiteral("SPp"), QStringLiteral("-1")},
                  {QStringLiteral("ProIdx"), QStringLiteral("-1")},
                  {QStringLiteral("ConIdx"), QStringLiteral("-1")},
                  {QStringLiteral("Decision"), QStringLiteral("0")},
                  {QStringLiteral("ConfirmDeletes"), kTrue},
                  {QStringLiteral("RatingSound"), kTrue},
                  {QStringLiteral("FirstLaunch"), kTrue}});
}

bool Settings::StoreWindow(const Window& window)
{
    auto number = [](qint64 value) { return QString::number(value); };
    return Store({{QStringLiteral("X"), number(window.left)},
                  {QStringLiteral("Y"), number(window.top)},
                  {QStringLiteral("W"), number(window.width)},
                  {QStringLiteral("H"), number(window.height)},
                  {QStringLiteral("SPc"), number(window.conScroll)},
                  {QStringLiteral("SPp"), number(window.proScroll)},
                  {QStringLiteral("ProIdx"), number(window.proRow)},
                  {QStringLiteral("ConIdx"), number(window.conRow)},
                  {QStringLiteral("Decision"), number(window.decision)}});
}

qint64 Settings::ProScroll() const
{
    // IntVal reads the leading number and truncates it: "12.9px" gives 12, and a missing key gives
    // 0.
    return TextNumber::IntVal(Value(QStringLiteral("SPp")));
}

qint64 Settings::ConScroll() const
{
    return TextNumber::IntVal(Value(QStringLiteral("SPc")));
}

qint64 Settings::DecisionIndex() const
{
    return TextNumber::IntVal(Value(QStringLiteral("Decision")));
}

bool Settings::ConfirmDeletes() const
{
    // Missing or unrecognised text reads as off here but as on for RatingSound below: an empty
    // value gives ConfirmDeletes false and RatingSound true.
    return Value(QStringLiteral("ConfirmDeletes")) == kTrue;
}

bool Settings::RatingSound() const
{
    return Value(QStringLiteral("RatingSound")) != kFalse;
}

bool Settings::StoreOptions(bool confirmDeletes, bool ratingSound)
{
    return Store({{QStringLiteral("ConfirmDeletes"), Flag(confirmDeletes)},
                  {QStringLiteral("RatingSound"), Flag(ratingSound)}});
}

bool Settings::FirstLaunch() const
{
    return Value(QStringLiteral("FirstLaunch")) == kTrue;
}

bool Settings::StoreFirstLaunch(bool firstLaunch)
{
    return Store(QStringLiteral("FirstLaunch"), Flag(firstLaunch));
}

QString Settings::Flag(bool on)
{
    return on ? kTrue : kFalse;
}

std::optional<qint64> Settings::Number(const QString& key) const
{
    const QString text = Value(key);
    // Only empty text counts as absent. Text holding no number, such as "wide", still gives 0
    // rather than nothing.
    if (text.isEmpty())
        return std::nullopt;
    return TextNumber::IntVal(text);
}
