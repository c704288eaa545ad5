#pragma once

#include <QPixmap>

class QSoundEffect;

// The pictures and the click sound, loaded by file name from the resource
// folder (AppEnvironment::resourceFolder) on first use and kept for the run.
// A picture accessor returns nullptr while its file cannot be loaded and tries
// again at the next call; every caller gets the same object.
QPixmap* prefs32();
QPixmap* picadd();
QPixmap* picadddisabled();
QPixmap* picaddpressed();
QPixmap* picremove();
QPixmap* picremovedisabled();
QPixmap* picremovepressed();
QPixmap* GreenTick();
QPixmap* RedMinus();
QPixmap* FavoriteOff();
QPixmap* FavoriteOn();
QPixmap* Bulb48();
QPixmap* Con48();
QPixmap* Pro48();
QPixmap* App48();

// The click sound "Pop.wav": loaded at the first call only; nullptr for the
// rest of the run when that failed.
QSoundEffect* Pop();

namespace AppResources {
// Makes the compiled-in pictures and sound (":/resources") available; safe to
// call more than once. The application object calls it when it is made.
void RegisterResources();
// Deletes every kept picture and the sound (the application object calls it
// before the GUI goes away); the accessors then start afresh.
void ReleaseAll();
// Forgets every kept picture and the sound (tests only).
void ResetForTests();
}
