#pragma once
// What the start-up tells the user about a database server it cannot use, and whether the
// connection setup follows (a refused login, or a sealed password that does not open on
// this computer: the setup is shown filled in, the password empty). A server that cannot
// be reached ends the start: no setup, no advice to make a new database.

#include <QString>

class TDB;

struct TServerStartProblem {
    QString text;             // the message; empty when the server is not the trouble
    bool setupFollows = false; // the connection setup is shown after it, password empty
};

TServerStartProblem ServerStartProblem(const TDB &db);
