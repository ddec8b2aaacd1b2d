#pragma once
// TLeftoverSweeper: removes the leftover temporary files of killed saves (see SaveLeftovers.h)
// once per folder for as long as it lives, on a thread of its own, so that no save waits for a
// folder of many files to be read.

#include <QObject>
#include <QThreadPool>

#include <mutex>
#include <set>
#include <string>

// why: a QObject, so that the application object can own the one the program uses.
class TLeftoverSweeper : public QObject {
public:
    explicit TLeftoverSweeper(QObject* parent = nullptr);
    // Waits for the sweeps under way.
    ~TLeftoverSweeper() override;
    TLeftoverSweeper(const TLeftoverSweeper&) = delete;
    TLeftoverSweeper& operator=(const TLeftoverSweeper&) = delete;

    // Sweeps the folder of `fileName` unless it was swept before; returns at once.
    void SweepFolderOf(const std::string& fileName);
    // Waits until every sweep asked for is done.
    void Wait();

private:
    std::mutex FLock;
    std::set<std::string> FSwept;
    QThreadPool FPool;
};
