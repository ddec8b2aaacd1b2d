/*
 * Turns SIGTERM into a call on the event loop: the handler only writes a byte into a non-blocking
 * pipe, and a socket notifier on the pipe's reading end runs the callback there. Only one object
 * at a time installs anything; the destructor restores the earlier action before clearing the
 * shared handle and closing the pipe.
 */
#include "app/zuTerminationSignal.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// why: a signal handler may reach only static storage; it holds the pipe's writing end of the
// one live TTerminationSignal, or -1.
volatile sig_atomic_t WakeHandle = -1;

void OnTerminate(int)
{
    // write may change errno, which the interrupted code may still read.
    const int saved = errno;
    const int handle = WakeHandle;
    if (handle >= 0) {
        const char byte = 1;
        (void)!::write(handle, &byte, 1);
    }
    errno = saved;
}

} // namespace

TTerminationSignal::TTerminationSignal(std::function<void()> onSignal) : FOnSignal(std::move(onSignal))
{
    // A second live object, or a failed pipe, stays inert: its callback never runs.
    if (WakeHandle >= 0 || ::pipe2(FPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    FNotifier = std::make_unique<QSocketNotifier>(FPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        // Draining every byte merges several quick signals into one callback.
        while (::read(FPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (FOnSignal)
            FOnSignal();
    });
    WakeHandle = FPipe[1];
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    FInstalled = ::sigaction(SIGTERM, &action, &FPrevious) == 0;
}

TTerminationSignal::~TTerminationSignal()
{
    if (FInstalled)
        ::sigaction(SIGTERM, &FPrevious, nullptr);
    if (FPipe[1] >= 0 && WakeHandle == FPipe[1])
        WakeHandle = -1;
    // The notifier goes before the descriptor it watches closes.
    FNotifier.reset();
    for (const int handle : FPipe)
        if (handle >= 0)
            ::close(handle);
}
