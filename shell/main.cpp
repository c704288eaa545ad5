#include "shell/App.h"

// Start-up and shutdown: the application object, its Open handler before the
// event loop, its Close handler after it. The process always exits with 0.
int main(int argc, char** argv)
{
    class App app(argc, argv);
    app.Event_Open();
    if (!app.QuitRequested())
        app.exec();
    app.Event_Close();
    return 0;
}
