/* Loaded with LD_PRELOAD beside a benchmark: every disk flush waits 10 ms first, as on a hard disk or a
   slow SSD, where a new portfolio's time goes on its flushes rather than on the processor. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

static void WaitForTheDisk(void)
{
    const struct timespec t = {0, 10 * 1000 * 1000};
    nanosleep(&t, 0);
}

int fdatasync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    WaitForTheDisk();
    return real(fd);
}

int fsync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    WaitForTheDisk();
    return real(fd);
}
