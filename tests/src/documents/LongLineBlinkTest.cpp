// A document of one 8 MB line: the caret's blink, a paint and a caret move cost what is shown,
// not the line's length. An allocation probe counts the bytes that this thread allocates
// meanwhile: a copy of the line would be 8 MB.

#include "src/run/ShellTestSupport.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
// why: g++ ships no header for the allocator's hooks, but its runtime exports them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));
#define ZENTU_ALLOCATION_PROBE 1
#endif

namespace {

#ifdef ZENTU_ALLOCATION_PROBE
// Counted only on the thread that armed the probe: the code scanner's threads allocate too.
thread_local bool ProbeArmed = false;
std::atomic<std::size_t> ProbeBytes{0};
std::atomic<std::size_t> ProbeLargest{0};

void OnMalloc(const volatile void*, std::size_t size)
{
    if (!ProbeArmed)
        return;
    ProbeBytes += size;
    std::size_t largest = ProbeLargest.load();
    while (size > largest && !ProbeLargest.compare_exchange_weak(largest, size)) {
    }
}

void OnFree(const volatile void*) {}
#endif

// The bytes this thread allocates from its making to Stop.
class TAllocationProbe {
public:
    TAllocationProbe()
    {
#ifdef ZENTU_ALLOCATION_PROBE
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
        EXPECT_TRUE(installed);
        ProbeBytes = 0;
        ProbeLargest = 0;
        ProbeArmed = true;
#endif
    }
    ~TAllocationProbe() { Stop(); }
    TAllocationProbe(const TAllocationProbe&) = delete;
    TAllocationProbe& operator=(const TAllocationProbe&) = delete;

    void Stop()
    {
#ifdef ZENTU_ALLOCATION_PROBE
        ProbeArmed = false;
#endif
    }
    std::size_t Bytes() const
    {
#ifdef ZENTU_ALLOCATION_PROBE
        return ProbeBytes;
#else
        return 0;
#endif
    }
    std::size_t Largest() const
    {
#ifdef ZENTU_ALLOCATION_PROBE
        return ProbeLargest;
#else
        return 0;
#endif
    }
};

struct LongLineDocument : ShellTest {
    void SetUp() override
    {
        ShellTest::SetUp();
        Start();
    }
};

} // namespace

TEST_F(LongLineDocument, BlinkPaintAndCaretMovesAllocateOnlyForWhatIsShown)
{
#ifndef ZENTU_ALLOCATION_PROBE
    GTEST_SKIP() << "the allocation probe needs the address sanitizer's allocator";
#endif
    // why: the bracket at the start makes the caret's paint look for its match.
    std::string text = "<?php $a = ['";
    text.append(std::size_t{8} << 20, 'x');
    text += "'];";
    TCodeEditorForm* document = Open(WriteWork("long.php", text));
    ASSERT_NE(document, nullptr);
    TSrcEdit& editor = *document->Editor();
    editor.SetShowCaretUnfocused(true);
    QApplication::processEvents();
    QWidget& view = *editor.ClientWidget();
    // Far into the line, and back to the bracket, where the caret's paint marks brackets.
    struct Step {
        const char* What;
        std::function<void()> Act;
    };
    const std::vector<Step> steps = {
        {"paint of the window", [&] { view.repaint(); }},
        {"caret to the bracket", [&] { editor.SetCaretCoord(MakeBufferCoord(12, 1)); view.repaint(); }},
        {"blink on the bracket", [&] { editor.Perform(WM_TIMER, SrcEditCaretTimer, 0); view.repaint(editor.CaretRect().ToQt()); }},
        {"caret right", [&] { QTest::keyClick(&editor, Qt::Key_Right); view.repaint(); }},
        {"caret far into the line", [&] { editor.SetCaretCoord(MakeBufferCoord(6 << 20, 1)); view.repaint(); }},
        {"blink far into the line", [&] { editor.Perform(WM_TIMER, SrcEditCaretTimer, 0); view.repaint(editor.CaretRect().ToQt()); }},
        {"blink again", [&] { editor.Perform(WM_TIMER, SrcEditCaretTimer, 0); view.repaint(editor.CaretRect().ToQt()); }},
        {"caret left", [&] { QTest::keyClick(&editor, Qt::Key_Left); view.repaint(); }},
        {"caret to the line's end", [&] { QTest::keyClick(&editor, Qt::Key_End); view.repaint(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        TAllocationProbe probe;
        step.Act();
        probe.Stop();
        EXPECT_LT(probe.Largest(), std::size_t{1} << 20) << "one allocation of " << probe.Largest() << " bytes";
        EXPECT_LT(probe.Bytes(), std::size_t{4} << 20) << probe.Bytes() << " bytes allocated";
    }
    EXPECT_FALSE(editor.CaretRect().IsEmpty()) << "the caret was shown";
}
