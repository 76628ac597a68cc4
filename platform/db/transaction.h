#pragma once
// TTransaction: one write transaction of a connection that always ends. It begins with the
// engine's write begin (the file's BEGIN IMMEDIATE, waiting for another workstation's lock
// up to the busy timeout), and ends in COMMIT or ROLLBACK on every path: commit() rolls back and throws when the
// COMMIT fails, and the destructor rolls back a transaction nobody committed.
//
// A transaction found open on the connection that no TTransaction owns is a leak: it is
// rolled back and reported, never joined. A TTransaction made while another one of the
// same connection is running joins it (the caller asked for that by nesting).

#include <QString>

class TConnection;

class TTransaction {
public:
    explicit TTransaction(TConnection &connection); // throws TDbError
    ~TTransaction();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

    void commit();   // throws TDbError after rolling back
    void rollback(); // never throws
    bool joined() const { return m_joined; }

    // Rolls back a transaction open on the connection that no TTransaction owns; throws
    // TDbError saying so when there was one.
    static void RejectLeaked(TConnection &connection);

private:
    TConnection &m_connection;
    bool m_joined = false;
    bool m_active = false;
};
