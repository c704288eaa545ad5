#include "shell/Presenter.h"

#include "shell/QtPresenter.h"

namespace {
Presenter* gInstalled = nullptr;
}

Presenter::~Presenter() = default;

Presenter& Presenter::current()
{
    if (gInstalled)
        return *gInstalled;
    static QtPresenter defaultPresenter;
    return defaultPresenter;
}

void Presenter::install(Presenter* presenter)
{
    gInstalled = presenter;
}
