// Slow storage for the reliability harness: every fsync and fdatasync of the process waits
// FSYNC_DELAY_US microseconds before it runs. Loaded with LD_PRELOAD.
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace {
void Delay()
{
    static const long us = [] {
        const char *v = std::getenv("FSYNC_DELAY_US");
        return v ? std::atol(v) : 0L;
    }();
    if (us > 0)
        usleep(useconds_t(us));
}
using SyncFn = int (*)(int);
SyncFn Next(const char *name) { return reinterpret_cast<SyncFn>(dlsym(RTLD_NEXT, name)); }
} // namespace

extern "C" int fsync(int fd)
{
    static const SyncFn real = Next("fsync");
    Delay();
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const SyncFn real = Next("fdatasync");
    Delay();
    return real(fd);
}
