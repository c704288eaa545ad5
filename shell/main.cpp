#include "shell/App.h"
#include "shell/MenuBar1.h"

// Start-up and shutdown: the application object, then the menu bar (built
// before any window; the main window takes it over), its Open handler before
// the event loop, its Close handler after it. The process always exits with 0.
int main(int argc, char** argv)
{
    class App app(argc, argv);
    MenuBar1();
    app.Event_Open();
    if (!app.QuitRequested())
        app.exec();
    app.Event_Close();
    return 0;
}
