#pragma once
// Which engine a test run keeps its databases on. The same tests run once per engine: with
// VELTIKA_TEST_ENGINE=server (the "_server" runs of ctest) each test's database is a fresh
// one on the test server (pgtestserver.h), otherwise a file. Without a server those runs
// skip as a whole (exit code 77, the reason printed); with CI=true they fail.

#include "pgtestserver.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace TestEngine {

// Whether this run keeps its databases on the test server.
inline bool server() { return qEnvironmentVariable("VELTIKA_TEST_ENGINE") == QLatin1String("server"); }

// A server run without a server: the whole run skips, with the reason (fails on CI).
inline void requireServer()
{
    if (!server() || PgTestServer::available())
        return;
    if (qEnvironmentVariable("CI") == QLatin1String("true"))
        qFatal("no test database server (VELTIKA_PG_*): run the tests with scripts/test");
    std::fputs("SKIP: no test database server (VELTIKA_PG_*): scripts/test starts one\n", stdout);
    std::fflush(stdout);
    std::_Exit(77);
}

} // namespace TestEngine

// At the start of a test of the file engine's own behaviour (its file, its start-up, what
// only a file can hold).
#define FILE_ENGINE_ONLY()                                                                         \
    do {                                                                                           \
        if (TestEngine::server())                                                                  \
            QSKIP("the file engine's own behaviour");                                              \
    } while (false)
