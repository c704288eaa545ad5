/*
 * Keeps the quit request and a count of living SayFirst guards in file-level state. Request sets
 * the flag and ends running loops unless a guard holds them back; in that case the last guard's
 * destructor ends them.
 */
#include "shell/QuitRequest.h"

#include <QCoreApplication>
#include <QThread>

namespace {

bool gRequested = false;
// The SayFirst objects alive.
int gHeldBack = 0;

void EndRunningLoops()
{
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

}  // namespace

void QuitRequest::Request()
{
    gRequested = true;
    if (gHeldBack == 0)
        EndRunningLoops();
}

bool QuitRequest::Requested()
{
    return gRequested;
}

void QuitRequest::Clear()
{
    gRequested = false;
}

QuitRequest::SayFirst::SayFirst()
{
    ++gHeldBack;
}

QuitRequest::SayFirst::~SayFirst()
{
    if (--gHeldBack == 0 && gRequested)
        EndRunningLoops();
}
