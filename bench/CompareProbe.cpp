// The first comparisons of a process, for the compare benchmark: each run of the probe is a fresh
// process, as the first comparison after the program's start is.
// Usage: zentu_compare_probe FILE1 FILE2
// Shows the compare window, then twice loads both files, compares them and paints both panes, as
// Select Files does, and prints the two times "FIRST_MS SECOND_MS" on standard output.

#include "compare/CodeEditor.h"
#include "compare/zuCompareMainForm.h"

#include "Platform/core/Application.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    if (argc < 3)
        return 2;
    // why: the window is not closed, which would free it; the pointer frees it.
    const auto form = std::make_unique<TCompareMainForm>();
    form->ModalHook = [](QDialog&) { return 0; };
    form->resize(1000, 700);
    form->show();
    QCoreApplication::processEvents();
    // As Select Files does: both files loaded and compared in one go, then the panes painted.
    const auto compare = [&form, argv] {
        QElapsedTimer clock;
        clock.start();
        form->LoadFile(0, argv[1]);
        form->LoadFile(1, argv[2]);
        form->Compare();
        form->Pane(0)->repaint();
        form->Pane(1)->repaint();
        return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    };
    const double first = compare();
    const double second = compare();
    std::printf("%.3f %.3f\n", first, second);
    std::fflush(stdout);
    return form->ComparisonShown() ? 0 : 1;
}
