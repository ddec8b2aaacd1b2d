// Our FTP client beside curl (ftp://), both against the same pyftpdlib server on 127.0.0.1 in
// one run: the download and the upload of a 100 MB file in binary mode, each run a whole
// session (connect, log in, transfer, quit), as curl's runs are. The two take turns within a
// benchmark, so a changing machine load falls on both. The summary at the end gives the
// throughputs and our share of curl's (1.0: as fast as curl).

#include "ftp/client/zuNetFTP.h"

#include "Platform/files/Streams.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr std::int64_t FileSize = 100LL * 1024 * 1024;

// A stream that takes every byte and keeps none, as curl's "-o /dev/null" does.
class TDiscardStream : public TStream {
public:
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void*, std::int64_t count) override
    {
        FSize += count;
        return count;
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override
    {
        if (origin == TSeekOrigin::soBeginning)
            FPosition = offset;
        else if (origin == TSeekOrigin::soEnd)
            FPosition = FSize + offset;
        else
            FPosition += offset;
        return FPosition;
    }
    void SetSize(std::int64_t size) override { FSize = size; }
    std::int64_t Size() override { return FSize; }

private:
    std::int64_t FSize = 0;
    std::int64_t FPosition = 0;
};

class TBenchEnvironment {
public:
    TBenchEnvironment()
    {
        QDir().mkpath(FDir.path() + QStringLiteral("/home"));
        FSource = FDir.path() + QStringLiteral("/source.bin");
        QFile file(FSource);
        file.open(QIODevice::WriteOnly);
        std::mt19937_64 random(7);
        std::vector<std::uint64_t> block(1024 * 1024 / 8);
        for (std::int64_t written = 0; written < FileSize; written += 1024 * 1024) {
            for (std::uint64_t& word : block)
                word = random();
            file.write(reinterpret_cast<const char*>(block.data()), 1024 * 1024);
        }
        file.close();
        QFile::copy(FSource, FDir.path() + QStringLiteral("/home/big.bin"));
        FServer.setStandardErrorFile(QProcess::nullDevice());
        FServer.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(ZENTU_FTP_PEER), QStringLiteral("server"), FDir.path() + QStringLiteral("/home")});
        FServer.waitForStarted();
        while (!FServer.canReadLine() && FServer.state() == QProcess::Running)
            FServer.waitForReadyRead(100);
        Port = FServer.readLine().trimmed().toInt();
    }
    ~TBenchEnvironment()
    {
        FServer.kill();
        FServer.waitForFinished();
    }

    std::string Source() const { return FSource.toStdString(); }
    std::string Url(const char* name) const { return "ftp://user:secret@127.0.0.1:" + std::to_string(Port) + "/" + name; }

    void SetUp(TNetFTP& client) const
    {
        client.Host = "127.0.0.1";
        client.Port = Port;
        client.Username = "user";
        client.Password = "secret";
        client.SetTransferType(TFTPTransferType::ftBinary);
    }

    int Port = 0;

private:
    QTemporaryDir FDir;
    QString FSource;
    QProcess FServer;
};

TBenchEnvironment* Env = nullptr;

bool RunCurl(const QStringList& arguments)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-S")} + arguments);
    return curl.waitForFinished(-1) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
}

void OursDownload(benchmark::State& state)
{
    for (auto _ : state) {
        TNetFTP client;
        Env->SetUp(client);
        TDiscardStream sink;
        client.Connect();
        client.Get("big.bin", sink);
        client.Disconnect();
        if (sink.Size() != FileSize)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
}

void CurlDownload(benchmark::State& state)
{
    for (auto _ : state)
        if (!RunCurl({QStringLiteral("-o"), QStringLiteral("/dev/null"), QString::fromStdString(Env->Url("big.bin"))}))
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(state.iterations() * FileSize);
}

void OursUpload(benchmark::State& state)
{
    for (auto _ : state) {
        TNetFTP client;
        Env->SetUp(client);
        TFileStream source(Env->Source(), fmOpenRead);
        client.Connect();
        client.Put(source, "ours.bin");
        client.Disconnect();
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
}

void CurlUpload(benchmark::State& state)
{
    for (auto _ : state)
        if (!RunCurl({QStringLiteral("-T"), QString::fromStdString(Env->Source()), QString::fromStdString(Env->Url("curl.bin"))}))
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(state.iterations() * FileSize);
}

// Each benchmark runs ours and curl's in turns; this registers both halves under one name.
void Register()
{
    for (int round = 0; round < 3; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        for (const auto& [name, function] :
             std::initializer_list<std::pair<std::string, void (*)(benchmark::State&)>>{
                 {"Download/ours", OursDownload}, {"Download/curl", CurlDownload},
                 {"Upload/ours", OursUpload}, {"Upload/curl", CurlUpload}})
            benchmark::RegisterBenchmark((name + suffix).c_str(), function)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(2);
    }
}

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            const std::string key = name.substr(0, name.find("/round:"));
            FSeconds[key] += run.real_accumulated_time;
            FIterations[key] += static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* transfer : {"Download", "Upload"}) {
            const double ours = Rate(std::string(transfer) + "/ours");
            const double curl = Rate(std::string(transfer) + "/curl");
            std::printf("%-8s ours %7.1f MB/s, curl %7.1f MB/s, ours / curl = %.2f\n", transfer, ours, curl,
                        curl > 0 ? ours / curl : 0.0);
        }
    }

private:
    double Rate(const std::string& key)
    {
        const double seconds = FSeconds[key];
        return seconds > 0 ? FIterations[key] * static_cast<double>(FileSize) / (1024.0 * 1024.0) / seconds : 0;
    }

    std::map<std::string, double> FSeconds;
    std::map<std::string, double> FIterations;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TBenchEnvironment environment;
    Env = &environment;
    Register();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Env = nullptr;
    return 0;
}
