/*
 * Records each folder under the lock and queues only its first request on the pool, so sweeps run
 * away from the caller and the destructor waits for them.
 */
#include "Platform/files/LeftoverSweeper.h"

#include "Platform/files/FileNames.h"
#include "Platform/files/SaveLeftovers.h"

TLeftoverSweeper::TLeftoverSweeper(QObject* parent) : QObject(parent)
{
    // One thread, so sweeps never run side by side.
    FPool.setMaxThreadCount(1);
}

TLeftoverSweeper::~TLeftoverSweeper()
{
    Wait();
}

void TLeftoverSweeper::SweepFolderOf(const std::string& fileName)
{
    std::string folder = ExtractFilePath(fileName);
    {
        const std::lock_guard lock(FLock);
        if (!FSwept.insert(folder).second)
            return;
    }
    FPool.start([folder = std::move(folder)] { RemoveStaleSaveTempsIn(folder); });
}

void TLeftoverSweeper::Wait()
{
    FPool.waitForDone();
}
