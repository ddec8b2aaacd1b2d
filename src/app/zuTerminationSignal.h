#pragma once
// SIGTERM (the end of a desktop session, a service manager, `kill`) ends the program as closing
// its main window does: documents are asked about, the windows go, and the program's temporary
// folders are removed on the way out. The signal only wakes the event loop; the close runs there.

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

class TTerminationSignal {
public:
    // Runs `onSignal` from the event loop after each SIGTERM, as long as this object lives.
    explicit TTerminationSignal(std::function<void()> onSignal);
    // Puts the earlier handling of SIGTERM back.
    ~TTerminationSignal();
    TTerminationSignal(const TTerminationSignal&) = delete;
    TTerminationSignal& operator=(const TTerminationSignal&) = delete;

private:
    int FPipe[2] = {-1, -1};
    struct sigaction FPrevious {};
    bool FInstalled = false;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::function<void()> FOnSignal;
};
