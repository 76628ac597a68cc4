#pragma once
// Databases of a PostgreSQL server as the connection setup and the move of a file database
// see them (tdb_serversetup.cpp).

#include "pgconnection.h"

#include <memory>

// A session in a database every server has (postgres, else template1, else `typed`), for
// the list and for CREATE/DROP DATABASE. A wrong password or a server that does not answer
// ends the search at once. Throws TPgError.
std::unique_ptr<TPgConnection> MaintenanceSession(const TPgParams &params, const QString &typed);
// The non-template databases the role may connect to, sorted.
QStringList ServerDatabases(TPgConnection &session);
// Whether the session's database holds any table or view of its own.
bool ServerDatabaseHasTables(TPgConnection &session);
// CREATE DATABASE with the name quoted: UTF8, texts sorted as in the file. Throws TPgError.
void CreateServerDatabase(TPgConnection &admin, const QString &name);
