#pragma once
// The start-up sequence of the journal program.

#include <functional>
#include <memory>

class TDB;
class TMainForm;

struct TStartup {
    // Shows the login dialog; true after a successful login. Tests replace it.
    std::function<bool(TDB &)> login;
    // Runs the message loop with the main window shown; tests replace it.
    std::function<int(TMainForm &)> run;
    // Shows the connection setup when the database cannot be opened; tests replace it.
    std::function<void(TDB &)> databaseSetup;

    // Runs the whole sequence and returns the program's exit code. Needs a QApplication.
    int exec();

    // What the last exec() got to, for tests.
    bool databaseOpened = false;
    bool loggedIn = false;
    bool mainShown = false;

private:
    int runSequence();
};
