/*
 * Loads the pictures and the click sound lazily from AppEnvironment::resourceFolder() and keeps
 * them in file-level caches until ReleaseAll(). Each picture accessor passes its enum entry to
 * Kept(), which registers the compiled-in resources, loads the PNG named in kFiles and caches a
 * heap copy. A failed load caches nothing, so the next call tries again. Pop() instead sets a flag
 * before its first attempt, so the sound is tried once per run, or once again after each
 * ReleaseAll(). The caches own every object; callers only borrow the pointers.
 */
#include "shell/AppResources.h"

#include "shell/AppEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>

#include <array>

// Outside every namespace, as Q_INIT_RESOURCE requires.
static void InitCompiledResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

// The order must match kFiles: each entry indexes both arrays, and kPictureCount sizes them both.
enum Picture {
    kPrefs32,
    kPicAdd,
    kPicAddDisabled,
    kPicAddPressed,
    kPicRemove,
    kPicRemoveDisabled,
    kPicRemovePressed,
    kGreenTick,
    kRedMinus,
    kFavoriteOff,
    kFavoriteOn,
    kBulb48,
    kCon48,
    kPro48,
    kApp48,
    kPictureCount
};

const std::array<const char*, kPictureCount> kFiles{
    "Prefs32.png",     "picadd.png",          "picadddisabled.png", "picaddpressed.png",
    "picremove.png",   "picremovedisabled.png", "picremovepressed.png", "GreenTick.png",
    "RedMinus.png",    "FavoriteOff.png",     "FavoriteOn.png",     "Bulb48.png",
    "Con48.png",       "Pro48.png",           "App48.png"};

std::array<QPixmap*, kPictureCount> gPictures{};
bool gPopLoaded = false;
QSoundEffect* gPop = nullptr;

QString ResourcePath(const QString& folder, const char* file)
{
    return folder + QLatin1Char('/') + QLatin1String(file);
}

QPixmap* Kept(Picture which)
{
    if (!gPictures[which]) {
        AppResources::RegisterResources();
        const QString folder = AppEnvironment::resourceFolder();
        // An empty folder, which only an override can give, means nothing can be found; nothing is
        // cached, so a later call with a folder set still loads.
        if (folder.isEmpty())
            return nullptr;
        QPixmap picture;
        // The picture is loaded into a local first so that only a success is cached; a missing
        // picadd.png leaves gPictures[kPicAdd] null for the next call to retry.
        if (picture.load(ResourcePath(folder, kFiles[which]), "PNG"))
            gPictures[which] = new QPixmap(picture);
    }
    return gPictures[which];
}

// True when the file starts like a RIFF/WAVE sound.
bool LooksLikeWave(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    // A RIFF/WAVE header has "RIFF" at byte 0, a size at bytes 4 to 7 and "WAVE" at byte 8; a
    // shorter file or one with other bytes is refused before QSoundEffect sees it.
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

}  // namespace

QPixmap* prefs32() { return Kept(kPrefs32); }
QPixmap* picadd() { return Kept(kPicAdd); }
QPixmap* picadddisabled() { return Kept(kPicAddDisabled); }
QPixmap* picaddpressed() { return Kept(kPicAddPressed); }
QPixmap* picremove() { return Kept(kPicRemove); }
QPixmap* picremovedisabled() { return Kept(kPicRemoveDisabled); }
QPixmap* picremovepressed() { return Kept(kPicRemovePressed); }
QPixmap* GreenTick() { return Kept(kGreenTick); }
QPixmap* RedMinus() { return Kept(kRedMinus); }
QPixmap* FavoriteOff() { return Kept(kFavoriteOff); }
QPixmap* FavoriteOn() { return Kept(kFavoriteOn); }
QPixmap* Bulb48() { return Kept(kBulb48); }
QPixmap* Con48() { return Kept(kCon48); }
QPixmap* Pro48() { return Kept(kPro48); }
QPixmap* App48() { return Kept(kApp48); }

QSoundEffect* Pop()
{
    if (!gPopLoaded) {
        // Tried once: a sound that cannot be opened stays missing for the run.
        gPopLoaded = true;
        AppResources::RegisterResources();
        const QString folder = AppEnvironment::resourceFolder();
        if (!folder.isEmpty()) {
            const QString path = ResourcePath(folder, "Pop.wav");
            if (LooksLikeWave(path)) {
                auto* sound = new QSoundEffect();
                // QSoundEffect takes Qt resources as "qrc:" addresses.
                sound->setSource(path.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + path)
                                                                   : QUrl::fromLocalFile(path));
                gPop = sound;
            }
        }
    }
    return gPop;
}

namespace AppResources {

void RegisterResources()
{
    // A function-local static runs the registration once, however many of the accessors and the
    // constructor call this.
    static const bool registered = [] {
        InitCompiledResources();
        return true;
    }();
    Q_UNUSED(registered);
}

void ReleaseAll()
{
    for (QPixmap*& picture : gPictures) {
        delete picture;
        picture = nullptr;
    }
    delete gPop;
    gPop = nullptr;
    // Clearing the flag as well as the pointer lets the next Pop() load the sound again instead of
    // returning null for good.
    gPopLoaded = false;
}

void ResetForTests()
{
    ReleaseAll();
}

}  // namespace AppResources
