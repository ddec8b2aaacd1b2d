// The progress window of a document's load.

#include "documents/zuLoadProgress.h"

#include "ftp/zuProgressForm.h"

#include "Platform/core/Exceptions.h"
#include "Platform/core/QtBridge.h"

#include <QApplication>
#include <QLabel>

TLoadProgress::TLoadProgress(QWidget* owner, const std::string& name, std::int64_t total, std::int64_t threshold)
    : FOuter(ProgressForm), FTotal(total)
{
    if (total < threshold)
        return;
    FShown = true;
    FForm = new TProgressForm(owner); // owned by `owner`; frees itself when closed
    FForm->OnCancel = [this] { Cancel(); };
    // why: SetStatusText would let events run before the caller knows a load is under way.
    FForm->TextLabel->setText(QStr("Loading " + name));
    FForm->SetProgress(0, total);
    FForm->show();
    // why: Cancel must not sit under the hourglass of the command that loads.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    FSincePump.start();
}

TLoadProgress::~TLoadProgress()
{
    if (!FShown)
        return;
    QApplication::restoreOverrideCursor();
    if (FForm) {
        FForm->OnCancel = nullptr;
        FForm->close();
    }
    if (!ProgressForm)
        ProgressForm = FOuter.data();
}

void TLoadProgress::Report(std::int64_t done)
{
    if (!FShown)
        return;
    // why: the bar repaints at once when it moves; once per turn of events is enough.
    const bool pump = !FPumped || FSincePump.elapsed() >= PumpMs;
    if (FForm && (pump || done >= FTotal))
        FForm->SetProgress(done, FTotal);
    if (pump) {
        FPumped = true;
        QCoreApplication::processEvents();
        FSincePump.restart();
    }
    if (FCancelled)
        Abort();
}
