#include "shell/AppResources.h"

#include <QSoundEffect>

QPixmap* prefs32() { return nullptr; }
QPixmap* picadd() { return nullptr; }
QPixmap* picadddisabled() { return nullptr; }
QPixmap* picaddpressed() { return nullptr; }
QPixmap* picremove() { return nullptr; }
QPixmap* picremovedisabled() { return nullptr; }
QPixmap* picremovepressed() { return nullptr; }
QPixmap* GreenTick() { return nullptr; }
QPixmap* RedMinus() { return nullptr; }
QPixmap* FavoriteOff() { return nullptr; }
QPixmap* FavoriteOn() { return nullptr; }
QPixmap* Bulb48() { return nullptr; }
QPixmap* Con48() { return nullptr; }
QPixmap* Pro48() { return nullptr; }
QPixmap* App48() { return nullptr; }
QSoundEffect* Pop() { return nullptr; }
namespace AppResources {
void ResetForTests() {}
}
