#pragma once
// The start-up sequence of the journal program.

#include <functional>
#include <memory>

class TDB;
class TMainForm;

#include <QString>

// What the start-up tells the user about a database it cannot use (busy, damaged, read-only,
// not the program's); empty when there is nothing to tell or the connection setup follows.
QString StartupProblemText(const TDB &db);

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
    // The connection setup was shown with the password emptied (a server refused it).
    bool setupWithoutPassword = false;

private:
    int runSequence();
};
