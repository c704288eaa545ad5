#include "shell/QuitRequest.h"

#include <QCoreApplication>
#include <QThread>

namespace {
bool gRequested = false;
}

void QuitRequest::Request()
{
    gRequested = true;
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

bool QuitRequest::Requested()
{
    return gRequested;
}

void QuitRequest::Clear()
{
    gRequested = false;
}
