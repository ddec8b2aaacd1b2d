// The web engine and its graphics wait for the internal browser's first view: the program
// starts without the web engine's module and without the OpenGL context the engine shares
// (making it loads the system's OpenGL driver); the first view loads the module, creates the
// context and shows pages. Runs the probe on an X server of its own, the
// only platform where the context can be made; skipped where Xvfb is missing.

#include "run/zuWebBrowserView.h"

#include "Platform/files/FileNames.h"

#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* XServer = "/usr/bin/Xvfb";

// An Xvfb on a display of its own for the test's life.
class TPrivateDisplay {
public:
    TPrivateDisplay()
    {
        for (int number = 180 + ::getpid() % 50; number < 260 && Name.empty(); ++number) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (FileExists(socket))
                continue;
            FServer.start(XServer, {QStringLiteral(":%1").arg(number), QStringLiteral("-nolisten"),
                                    QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                    QStringLiteral("800x600x24")});
            FServer.waitForStarted(5000);
            for (int wait = 0; wait < 100 && FServer.state() == QProcess::Running; ++wait) {
                if (FileExists(socket)) {
                    Name = ":" + std::to_string(number);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (Name.empty())
                Stop();
        }
    }
    ~TPrivateDisplay() { Stop(); }
    TPrivateDisplay(const TPrivateDisplay&) = delete;
    TPrivateDisplay& operator=(const TPrivateDisplay&) = delete;

    std::string Name;

private:
    void Stop()
    {
        if (FServer.state() == QProcess::NotRunning)
            return;
        FServer.terminate();
        if (!FServer.waitForFinished(5000)) {
            FServer.kill();
            FServer.waitForFinished(5000);
        }
    }
    QProcess FServer;
};

} // namespace

TEST(BrowserGraphicsTest, TheEngineAndItsGraphicsWaitForTheFirstViewWhichShowsPages)
{
    if (!FileExists(XServer))
        GTEST_SKIP() << "needs Xvfb";
    const TPrivateDisplay display;
    ASSERT_FALSE(display.Name.empty()) << "no X server could be started";
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(display.Name));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(ZENTU_WEBENGINE_PROBE, {});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 6) << output.toStdString() << probe.readAllStandardError().toStdString();
    EXPECT_EQ(lines[0].toStdString(), "graphics at start 0") << "made at start";
    EXPECT_EQ(lines[1].toStdString(), "engine at start 0") << "the program links the web engine";
    EXPECT_EQ(lines[2].toStdString(), "graphics at first use 1") << "the first view creates it";
    EXPECT_EQ(lines[3].toStdString(), "engine at first use 1") << "the first view loads the module";
    EXPECT_EQ(lines[4].toStdString(), "loaded 1");
    EXPECT_EQ(lines[5].toStdString(), "title probe page");
    // why: Xvfb has no graphics driver, only Mesa's software renderer or no OpenGL at all.
    ASSERT_GE(lines.size(), 7) << output.toStdString();
    EXPECT_EQ(lines[6].toStdString(), "software compositing 1") << "the engine composes with OpenGL drawn by the processor";
}

TEST(BrowserGraphicsTest, OnlyRenderersThatDrawOnTheProcessorCountAsSoftware)
{
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}
