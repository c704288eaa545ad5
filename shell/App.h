#pragma once

#include <QApplication>

// The application object: one instance, made by main() before any window.
// main() calls Event_Open() before the event loop and Event_Close() after it.
// It stands above every other part and wires them together: the windows
// reach the database, the settings and the quit request through the shell's
// services, never through the application object.
class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    // Start-up: default preferences, data folder, click sound, database,
    // main window, first-launch note.
    void Event_Open();
    // Shutdown: compacts and closes the database.
    void Event_Close();

    // Creates the database file with its table and sample decision
    // (DecisionDatabase::Create).
    void CreateDatabaseFile();
    // Replaces Globals::DB with a new connection on Trevalune.db, creating
    // the file when it is missing, and its table and sample decision when the
    // file holds nothing at all. On failure shows why and requests the quit
    // (DecisionDatabase::Open).
    void OpenDatabase();

    // The quit request (QuitRequest): every operation that can make it
    // returns at once and its callers check QuitRequested().
    void RequestQuit();
    bool QuitRequested() const;
    // Forgets a quit request (tests that exercise several failures in turn).
    void ClearQuitRequest();

    // The running version.
    int MajorVersion() const;
    int MinorVersion() const;

    // Last-resort handler: anything thrown out of an event handler is shown
    // in a message box instead of ending the program.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void ShowUnhandled(const QString& kind, const QString& what);
};

// The accessor of the running application object.
App* App();
