#pragma once
// TLoadProgress: the progress window of a document's load. A text of at least `threshold` bytes
// shows the program's progress window ("Loading" and the name, the bar, Cancel) while it is
// read; a smaller one shows nothing and never lets other events run in the middle of its load.
// While the window shows, reports move the bar and let the application handle what is pending
// (at the first report, then at most every PumpMs); after Cancel, or closing the window, the
// next report raises EAbort. The window goes when the object does.

#include <QElapsedTimer>
#include <QPointer>

#include <cstdint>
#include <string>

class QWidget;
class TProgressForm;

class TLoadProgress {
public:
    // Texts smaller than this load in a fraction of a second.
    static constexpr std::int64_t DefaultThreshold = std::int64_t{16} << 20;
    // How often a load lets the application handle its events.
    static constexpr int PumpMs = 30;

    // `total`: the text's expected size in bytes; the window is centred on `owner`.
    TLoadProgress(QWidget* owner, const std::string& name, std::int64_t total,
                  std::int64_t threshold = DefaultThreshold);
    ~TLoadProgress();
    TLoadProgress(const TLoadProgress&) = delete;
    TLoadProgress& operator=(const TLoadProgress&) = delete;

    // True for a text that shows the window.
    bool Shown() const { return FShown; }
    // `done` bytes of the total are in.
    void Report(std::int64_t done);
    // The load ends at its next report.
    void Cancel() { FCancelled = true; }
    bool Cancelled() const { return FCancelled; }

private:
    QPointer<TProgressForm> FForm;
    // A transfer's progress window that was the current one before this load's; it is again
    // once this one goes.
    QPointer<TProgressForm> FOuter;
    std::int64_t FTotal;
    bool FShown = false;
    bool FCancelled = false;
    bool FPumped = false;
    QElapsedTimer FSincePump;
};
