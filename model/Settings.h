#pragma once

#include "model/PrefFile.h"

#include <QString>

#include <optional>

// The application's settings, kept in the preference file: read once when
// loaded, then served from memory. Every change is written at once through
// PrefFile's atomic rewrite; what is kept in memory changes only with a
// write that succeeded, so a refused or failed write leaves every value as
// the file still holds it.
//
// The twelve keys, in the order of a first run: "X", "Y", "W", "H" (the main
// window's place and content size), "SPc", "SPp" (the con and pro lists'
// scroll positions, -1 for none saved), "ProIdx", "ConIdx" (the lists'
// selected rows, never read), "Decision" (the selector's index),
// "ConfirmDeletes", "RatingSound" and "FirstLaunch" ("True" or "False").
// Numbers are read as the text's leading decimal number, truncated.
class Settings {
public:
    // The main window's nine values, saved together when it closes.
    struct Window {
        qint64 left = 0;
        qint64 top = 0;
        qint64 width = 0;
        qint64 height = 0;
        qint64 conScroll = 0;
        qint64 proScroll = 0;
        qint64 proRow = -1;
        qint64 conRow = -1;
        qint64 decision = -1;
    };

    Settings() = default;

    // Reads the file at `path` (empty: there is no folder for it).
    void Load(const QString& path);
    const QString& Path() const { return mPath; }
    // True when something stands at the file's place.
    bool Exists() const { return mExists; }

    // The text stored under `key`; empty when there is none.
    QString Value(const QString& key) const { return mFile.Value(key); }
    // Stores values and writes the file once; false when the write was
    // refused or failed (LastError() then says why).
    bool Store(const QString& key, const QString& value);
    bool Store(const QVector<QPair<QString, QString>>& values);

    // The first run's twelve values, in their order.
    bool StoreDefaults();

    // The main window's place and size; nothing when the key is empty.
    std::optional<qint64> WindowLeft() const { return Number(QStringLiteral("X")); }
    std::optional<qint64> WindowTop() const { return Number(QStringLiteral("Y")); }
    std::optional<qint64> WindowWidth() const { return Number(QStringLiteral("W")); }
    std::optional<qint64> WindowHeight() const { return Number(QStringLiteral("H")); }
    bool StoreWindow(const Window& window);

    // The saved scroll positions of the pro and con lists (0 when missing).
    qint64 ProScroll() const;
    qint64 ConScroll() const;
    // The selector's stored index (0 when missing).
    qint64 DecisionIndex() const;

    // Ask before deleting: only "True" is on.
    bool ConfirmDeletes() const;
    // The rating stars' sound: on unless "False".
    bool RatingSound() const;
    bool StoreOptions(bool confirmDeletes, bool ratingSound);

    // The first-launch note is still to be shown: only "True".
    bool FirstLaunch() const;
    bool StoreFirstLaunch(bool firstLaunch);

    static QString Flag(bool on);

    // Why the last store failed: the reason the file could not be read or
    // written, as the system gives it.
    const QString& LastError() const { return mLastError; }

private:
    std::optional<qint64> Number(const QString& key) const;

    QString mPath;
    PrefFile mFile;
    bool mExists = false;
    QString mLastError;
};
