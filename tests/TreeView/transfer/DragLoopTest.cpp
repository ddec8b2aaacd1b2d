// A tree's drag in Qt's own drag loop, which holds the mouse: the probe runs on an X server of
// its own (the loop needs a real window system); skipped where Xvfb is missing.

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

class DragLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        // -displayfd 1: the server picks a free display and writes its number to its output.
        Server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                              QStringLiteral("1024x768x24")});
        ASSERT_TRUE(Server.waitForStarted(10000));
        QByteArray number;
        while (!number.contains('\n') && Server.waitForReadyRead(20000))
            number += Server.readAllStandardOutput();
        ASSERT_TRUE(number.contains('\n')) << "Xvfb named no display";
        Display = ":" + QString::fromLatin1(number.trimmed());
    }
    void TearDown() override
    {
        if (Server.state() == QProcess::NotRunning)
            return;
        Server.terminate();
        Server.waitForFinished(10000);
    }

    // The probe's lines for one way of ending the drag.
    QStringList RunProbe(const QString& how)
    {
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", Display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        probe.setProcessEnvironment(environment);
        probe.start(ZENTU_TREE_DRAG_PROBE, {how});
        const bool finished = probe.waitForFinished(60000);
        QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        if (!finished)
            lines.push_back(QStringLiteral("the probe did not end"));
        return lines;
    }

    QProcess Server;
    QString Display;
};

} // namespace

TEST_F(DragLoop, TheOtherButtonCancelsADragThatQtsLoopRuns)
{
    const QStringList cancelled = RunProbe(QStringLiteral("right"));
    EXPECT_EQ(cancelled, (QStringList{"loop ran 1", "timed out 0", "drops 0", "ended on no target", "dragging 0"}))
        << cancelled.join('\n').toStdString();
    // The same drag released over the other tree drops there: the watch leaves drops alone.
    const QStringList dropped = RunProbe(QStringLiteral("drop"));
    EXPECT_EQ(dropped, (QStringList{"loop ran 1", "timed out 0", "drops 1", "ended on the target", "dragging 0"}))
        << dropped.join('\n').toStdString();
}
