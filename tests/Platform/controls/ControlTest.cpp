// The message core: Qt events arrive at a control as messages, through its replaceable
// WindowProc, in the order the class library gives them; unhandled messages return to Qt;
// exceptions stop at the event boundary and the loop goes on.

#include "Platform/core/Application.h"
#include "Platform/controls/Control.h"
#include "Platform/core/Exceptions.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Turns a message into a short log entry that puts the numbers the tests compare into the text.
// Messages not listed here and below WM_APP give an empty string, which both probes' WndProc drop,
// so a log holds only the messages the tests name.
std::string Describe(const TMessage& m)
{
    switch (m.Msg) {
    case WM_KEYDOWN: return "keydown " + std::to_string(m.WParam);
    case WM_KEYUP: return "keyup " + std::to_string(m.WParam);
    case WM_CHAR: return "char " + std::to_string(m.WParam);
    case WM_SYSKEYDOWN: return "syskeydown " + std::to_string(m.WParam);
    case WM_SYSKEYUP: return "syskeyup " + std::to_string(m.WParam);
    case WM_SYSCHAR: return "syschar " + std::to_string(m.WParam);
    // LParam of a button message packs the point, x in the low word and y in the high word. Each
    // is read signed, so a point left of or above the control stays negative.
    case WM_LBUTTONDOWN: return "ldown " + std::to_string(LowWordSigned(m.LParam)) + "," + std::to_string(HighWordSigned(m.LParam));
    case WM_LBUTTONUP: return "lup";
    case WM_LBUTTONDBLCLK: return "ldbl";
    case WM_RBUTTONDOWN: return "rdown";
    case WM_RBUTTONUP: return "rup";
    case WM_MOUSEMOVE: return "move";
    // The wheel delta sits in the high 16 bits of WParam. The cast to std::int16_t keeps its sign,
    // so a turn toward the user logs a negative number.
    case WM_MOUSEWHEEL: return "wheel " + std::to_string(static_cast<std::int16_t>(m.WParam >> 16));
    case WM_PAINT: return "paint";
    case WM_SIZE: return "size " + std::to_string(LowWordSigned(m.LParam)) + "x" + std::to_string(HighWordSigned(m.LParam));
    case WM_SETFOCUS: return "setfocus";
    case WM_KILLFOCUS: return "killfocus";
    case WM_TIMER: return "timer " + std::to_string(m.WParam);
    case CM_MOUSEENTER: return "mouseenter";
    case CM_MOUSELEAVE: return "mouseleave";
    case CM_VISIBLECHANGED: return "visiblechanged " + std::to_string(m.WParam);
    case CM_SHOWINGCHANGED: return "showingchanged";
    case CM_ENABLEDCHANGED: return "enabledchanged";
    case CM_FONTCHANGED: return "fontchanged";
    case CM_TEXTCHANGED: return "textchanged";
    default:
        // Application messages are logged by their offset from WM_APP with both parameters: WM_APP
        // + 1 posted with 2 and -3 logs "app+1 2 -3".
        if (m.Msg >= WM_APP)
            return "app+" + std::to_string(m.Msg - WM_APP) + " " + std::to_string(m.WParam) + " " + std::to_string(m.LParam);
        return {};
    }
}

// A control that logs the messages it receives and the operations they turn into.
class ProbeControl : public TCustomControl {
public:
    // The 120 by 80 size is what the mouse and paint tests measure against. StrongFocus lets the
    // control take focus both by Tab and by click, which the Tab test needs.
    explicit ProbeControl(QWidget* parent = nullptr) : TCustomControl(nullptr, parent)
    {
        resize(120, 80);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Log holds the messages as Describe names them, in arrival order. Operations holds the
    // overridden operations those messages were turned into, so a test can compare both sequences.
    std::vector<std::string> Log;
    std::vector<std::string> Operations;
    // SwallowKeys zeroes the key in KeyDown. ThrowOnKey makes KeyDown throw before it records
    // anything.
    bool SwallowKeys = false;
    bool ThrowOnKey = false;
    // Hands an event straight to the control, past the application (which notes a key event's
    // modifiers as the keyboard's): as the control sees it when the keyboard has changed since.
    bool Handle(QEvent& event) { return this->event(&event); }

    // Logs before passing the message on, so the entry appears even for messages the base class
    // ignores or hands back to Qt.
    void WndProc(TMessage& m) override
    {
        const std::string d = Describe(m);
        if (!d.empty())
            Log.push_back(d);
        TCustomControl::WndProc(m);
    }

    bool Saw(const std::string& entry) const { return std::find(Log.begin(), Log.end(), entry) != Log.end(); }

protected:
    void KeyDown(WORD& key, TShiftState shift) override
    {
        // The throw comes before the push_back, so a thrown key leaves no "KeyDown" entry in
        // Operations.
        if (ThrowOnKey)
            throw Exception("boom");
        // Records the key code, with " ctrl" added when the shift state holds Ctrl: Ctrl+S gives
        // "KeyDown 83 ctrl".
        Operations.push_back("KeyDown " + std::to_string(key) + (shift.Contains(ssCtrl) ? " ctrl" : ""));
        // Zeroing the key before the base call is what the Tab test relies on: the key then no
        // longer goes on to Qt's focus handling.
        if (SwallowKeys)
            key = 0;
        TCustomControl::KeyDown(key, shift);
    }
    void KeyPress(char32_t& key) override
    {
        Operations.push_back("KeyPress " + std::to_string(static_cast<unsigned>(key)));
        TCustomControl::KeyPress(key);
    }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override
    {
        // The button is logged as the enum's integer value, which the tests expect as 0 for left
        // and 1 for right. " double" is added when ssDouble is in the shift state.
        Operations.push_back("MouseDown " + std::to_string(static_cast<int>(button)) + " " + std::to_string(x) + "," +
                             std::to_string(y) + (shift.Contains(ssDouble) ? " double" : ""));
        TCustomControl::MouseDown(button, shift, x, y);
    }
    void Click() override
    {
        Operations.push_back("Click");
        TCustomControl::Click();
    }
    void DblClick() override
    {
        Operations.push_back("DblClick");
        TCustomControl::DblClick();
    }
    void Paint() override
    {
        // Fills the whole client area red, then a blue square. The paint test reads (15,15) as
        // blue and (20,20) as red, so Rect(10, 10, 20, 20) leaves out its right and bottom edges.
        Canvas().Brush().SetColor(clRed);
        Canvas().FillRect(ClientRect());
        Canvas().Brush().SetColor(clBlue);
        Canvas().FillRect(Rect(10, 10, 20, 20));
    }
};

// Runs the event loop until `done` holds or a second passes.
template <class F>
bool SpinUntil(F done)
{
    // Processes events in slices of at most 10 ms until the condition holds or 2000 ms have
    // elapsed. It then tests the condition once more, so a success in the last slice still counts.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Installs an exception handler for one test and restores the default afterwards.
struct CollectExceptions {
    CollectExceptions()
    {
        // The handler captures this, so the object must outlive every exception reported while the
        // handler is installed. The destructor sets the hook to nullptr rather than to any handler
        // that was there before.
        Application()->OnException = [this](TObject*, const std::exception& e) { Messages.push_back(e.what()); };
    }
    ~CollectExceptions() { Application()->OnException = nullptr; }
    std::vector<std::string> Messages;
};

using V = std::vector<std::string>;

} // namespace

TEST(MessageCore, KeysArriveAsKeyDownCharAndKeyUp)
{
    ProbeControl c;
    QTest::keyClick(&c, Qt::Key_A);
    // 'A' arrives as code 65 in keydown and keyup. The character it types arrives as 97, lowercase
    // a, since no Shift was held. Only KeyDown and KeyPress are overridden, so the key-up adds no
    // operation.
    EXPECT_EQ(c.Log, (V{"keydown 65", "char 97", "keyup 65"}));
    EXPECT_EQ(c.Operations, (V{"KeyDown 65", "KeyPress 97"}));
}

TEST(MessageCore, ControlAndAltKeysGiveTheSystemsCharacters)
{
    ProbeControl c;
    // The modifier keys arrive as keys of their own, as they do on the system.
    QTest::keyClick(&c, Qt::Key_S, Qt::ControlModifier);
    // With Ctrl+S, Ctrl's own key 17 comes down first and goes up last. The character is 19, the
    // control code of S (83 minus 64).
    EXPECT_EQ(c.Log, (V{"keydown 17", "keydown 83", "char 19", "keyup 83", "keyup 17"}));
    EXPECT_EQ(c.Operations[1], "KeyDown 83 ctrl");
    c.Log.clear();
    QTest::keyClick(&c, Qt::Key_F, Qt::AltModifier);
    // With Alt held, the key messages become the sys variants and the character is the plain
    // letter f (102). Alt's own release arrives as a plain keyup.
    EXPECT_EQ(c.Log, (V{"syskeydown 18", "syskeydown 70", "syschar 102", "syskeyup 70", "keyup 18"}));
    c.Log.clear();
    QTest::keyClick(&c, Qt::Key_Left);
    EXPECT_EQ(c.Log, (V{"keydown 37", "keyup 37"}));
    c.Log.clear();
    QTest::keyClick(&c, Qt::Key_Delete);
    EXPECT_EQ(c.Log, (V{"keydown 46", "keyup 46"})); // Delete types no character
}

// A key comes with the Shift and Ctrl it was pressed with, whatever the keyboard holds by the time
// the program gets to it (a busy program gets there after Ctrl was let go).
TEST(MessageCore, AKeyComesWithTheModifiersItWasPressedWith)
{
    ProbeControl c;
    // Guards the premise: if a modifier were really held, the test could not show that the event's
    // own modifiers are the ones used.
    ASSERT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier) << "the keyboard holds nothing now";
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    // Handle goes straight to the control's event(), so the only Ctrl the control can see is the
    // one carried in the event.
    c.Handle(press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
    c.Handle(release);
    EXPECT_EQ(c.Log, (V{"keydown 35", "keyup 35"}));
    EXPECT_EQ(c.Operations, (V{"KeyDown 35 ctrl"}));
    // The Ctrl key itself is down in its own press, whether or not the window system counts it.
    QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    c.Handle(control);
    // The press event carries no modifiers, yet Ctrl's own KeyDown is reported with Ctrl in its
    // shift state.
    EXPECT_EQ(c.Operations.back(), "KeyDown 17 ctrl");
}

TEST(MessageCore, UnhandledKeysReturnToQtAndSwallowedKeysDoNot)
{
    QWidget window;
    auto* first = new ProbeControl(&window);
    auto* second = new ProbeControl(&window);
    second->move(0, 90);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window must be active and the first control focused before Tab can move the focus.
    // SpinUntil waits because focus changes can come through the event loop.
    QApplication::setActiveWindow(&window);
    first->setFocus();
    ASSERT_TRUE(SpinUntil([&] { return first->hasFocus(); }));

    first->SwallowKeys = true;
    // With SwallowKeys set, the key goes on as 0, so Qt's default Tab handling never runs and the
    // focus stays put.
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(first->hasFocus()); // the control took Tab for itself

    first->SwallowKeys = false;
    QTest::keyClick(first, Qt::Key_Tab);
    // Without swallowing, the unhandled Tab goes back to Qt, which moves the focus to the next
    // child. The move arrives as killfocus on the first control and setfocus on the second.
    EXPECT_TRUE(SpinUntil([&] { return second->hasFocus(); })); // Qt's default moved the focus
    EXPECT_TRUE(first->Saw("killfocus"));
    EXPECT_TRUE(second->Saw("setfocus"));
}

TEST(MessageCore, MouseClicksBecomeMouseDownAndClick)
{
    ProbeControl c;
    int clicks = 0;
    // OnClick gets the control itself as sender, once per completed left click.
    c.OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, &c);
        ++clicks;
    };
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_EQ(c.Log, (V{"ldown 10,12", "lup"}));
    // MouseDown gets the client point from the down message, and Click comes after the button
    // release.
    EXPECT_EQ(c.Operations, (V{"MouseDown 0 10,12", "Click"}));
    EXPECT_EQ(clicks, 1);

    c.Log.clear();
    c.Operations.clear();
    QTest::mouseClick(&c, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(c.Log, (V{"rdown", "rup"}));
    EXPECT_EQ(c.Operations, (V{"MouseDown 1 5,5"})); // only the left button clicks
}

TEST(MessageCore, ReleasingOutsideTheControlIsNoClick)
{
    ProbeControl c;
    QTest::mousePress(&c, Qt::LeftButton, {}, QPoint(10, 10));
    // x = 500 lies outside the 120-pixel-wide control, so a press inside followed by a release
    // there makes no Click.
    QTest::mouseRelease(&c, Qt::LeftButton, {}, QPoint(500, 10));
    EXPECT_EQ(std::count(c.Operations.begin(), c.Operations.end(), "Click"), 0);
}

TEST(MessageCore, DoubleClicksCarryTheDoubleFlag)
{
    ProbeControl c;
    // A double click gives an ldbl message. Its MouseDown carries ssDouble, and DblClick is raised
    // as well.
    QTest::mouseDClick(&c, Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_TRUE(c.Saw("ldbl"));
    EXPECT_NE(std::find(c.Operations.begin(), c.Operations.end(), "MouseDown 0 3,4 double"), c.Operations.end());
    EXPECT_NE(std::find(c.Operations.begin(), c.Operations.end(), "DblClick"), c.Operations.end());
}

TEST(MessageCore, PaintingGoesThroughTheCanvas)
{
    ProbeControl c;
    // grab renders the widget off screen, which brings the paint message through WndProc into
    // Paint.
    const QImage image = c.grab().toImage();
    EXPECT_TRUE(c.Saw("paint"));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(15, 15), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(255, 0, 0)); // Right and Bottom lie outside
}

TEST(MessageCore, ResizeShowAndStateChangesArriveAsMessages)
{
    ProbeControl c;
    // Resizing and then showing an unshown control each arrive as messages. The size message packs
    // width and height into LParam, as Describe reads them.
    c.resize(200, 50);
    c.show();
    EXPECT_TRUE(c.Saw("size 200x50"));
    EXPECT_TRUE(c.Saw("showingchanged"));
    c.Log.clear();
    c.setEnabled(false);
    EXPECT_TRUE(c.Saw("enabledchanged"));
    QFont f = c.font();
    f.setPointSize(f.pointSize() + 3);
    c.setFont(f);
    EXPECT_TRUE(c.Saw("fontchanged"));
    // SetText sends textchanged and also sets the Qt window title.
    c.SetText("caption");
    EXPECT_TRUE(c.Saw("textchanged"));
    EXPECT_EQ(c.windowTitle(), "caption");
}

TEST(MessageCore, TimersDeliverTheirNumberUntilKilled)
{
    ProbeControl c;
    // Timer 7 fires every 5 ms. After KillTimer, a 30 ms wait (six intervals) must bring no
    // further timer 7 message.
    c.SetTimer(7, 5);
    ASSERT_TRUE(SpinUntil([&] { return c.Saw("timer 7"); }));
    c.KillTimer(7);
    c.Log.clear();
    QTest::qWait(30);
    EXPECT_FALSE(c.Saw("timer 7"));
}

TEST(MessageCore, PostedMessagesArriveLaterThroughWindowProc)
{
    ProbeControl c;
    // PostMessage only queues the message: it is not in the log right after the call and arrives
    // once the event loop runs.
    c.PostMessage(WM_APP + 1, 2, -3);
    EXPECT_FALSE(c.Saw("app+1 2 -3"));
    ASSERT_TRUE(SpinUntil([&] { return c.Saw("app+1 2 -3"); }));
}

TEST(MessageCore, ReplacingWindowProcSubclassesTheControl)
{
    ProbeControl c;
    std::vector<std::string> seen;
    // Saving the previous WindowProc and calling it for everything the hook does not handle chains
    // the hook in front of the control, so keys still reach KeyDown.
    const TWndMethod previous = c.WindowProc;
    c.WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_KEYDOWN)
            seen.push_back("hook keydown");
        if (m.Msg == WM_APP + 9) {
            // The hook returns without calling previous, so the control never logs the message,
            // and Perform returns the 42 left in Result.
            m.Result = 42; // handled here; the control never sees it
            return;
        }
        previous(m);
    };
    QTest::keyClick(&c, Qt::Key_B);
    EXPECT_EQ(seen, (V{"hook keydown"}));
    EXPECT_EQ(c.Operations.front(), "KeyDown 66");
    EXPECT_EQ(c.Perform(WM_APP + 9), 42);
    EXPECT_FALSE(c.Saw("app+9 0 0"));
}

TEST(MessageCore, SendMessageFromAnotherThreadWaitsForTheGuiThread)
{
    ProbeControl c;
    const TWndMethod previous = c.WindowProc;
    std::thread::id handledOn;
    // Records which thread runs the hook and answers twice WParam, so 21 gives 42.
    c.WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_APP + 2) {
            handledOn = std::this_thread::get_id();
            m.Result = static_cast<LRESULT>(m.WParam * 2);
            return;
        }
        previous(m);
    };
    LRESULT result = 0;
    std::atomic<bool> finished{false};
    // SendMessage from the worker waits until the GUI thread handles the message. The main thread
    // must keep spinning the event loop here, since it is the thread that runs the hook.
    std::thread worker([&] {
        result = c.SendMessage(WM_APP + 2, 21, 0);
        finished = true;
    });
    ASSERT_TRUE(SpinUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(result, 42);
    // The hook ran on the test's own thread, the GUI thread, not on the worker.
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST(ExceptionBoundary, AnExceptionInAHandlerIsReportedAndTheLoopGoesOn)
{
    CollectExceptions collected;
    ProbeControl c;
    c.ThrowOnKey = true;
    // KeyDown throws. The exception stops at the event boundary and reaches OnException with its
    // text.
    QTest::keyClick(&c, Qt::Key_X);
    EXPECT_EQ(collected.Messages, (V{"boom"}));

    // The loop still delivers events afterwards.
    c.ThrowOnKey = false;
    // A posted message still arriving shows that the loop kept running after the exception.
    c.PostMessage(WM_APP + 3, 1, 1);
    EXPECT_TRUE(SpinUntil([&] { return c.Saw("app+3 1 1"); }));

    // Exceptions from Qt-side callbacks (timers, queued calls) stop at the boundary too.
    QTimer::singleShot(0, [] { throw EConvertError("from a timer"); });
    // The exception thrown from the timer callback was also caught and reported, making the second
    // message.
    EXPECT_TRUE(SpinUntil([&] { return collected.Messages.size() == 2; }));
    EXPECT_EQ(collected.Messages.back(), "from a timer");
}

TEST(ExceptionBoundary, TheDefaultHandlerShowsTheMessageCaptionedZentu)
{
    std::vector<TMessageBoxRequest> boxes;
    auto saved = Application()->MessageBoxHook;
    // The hook answers each box with IDOK at once, so no dialog blocks the test and every box is
    // recorded.
    Application()->MessageBoxHook = [&](const TMessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    };
    ProbeControl c;
    c.ThrowOnKey = true;
    QTest::keyClick(&c, Qt::Key_X);
    // Abort raises the silent exception, which the default handler reports without a box, so only
    // the key's exception makes one.
    QTimer::singleShot(0, [] { Abort(); }); // the silent exception shows nothing
    QTest::qWait(20);
    Application()->MessageBoxHook = saved;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Zentu");
    // The default handler shows the exception text with a full stop added: "boom" becomes "boom.".
    EXPECT_EQ(boxes[0].Text, "boom.");
}

namespace {

// A scroll area whose client area is its viewport.
class ProbeScrollControl : public TQtScrollControl<> {
public:
    // SetCustomPaint routes Paint into the viewport. The always-on vertical scroll bar keeps the
    // client area narrower than the widget.
    ProbeScrollControl() : TQtScrollControl<>(nullptr)
    {
        SetCustomPaint(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        resize(200, 100);
    }
    std::vector<std::string> Log;
    void WndProc(TMessage& m) override
    {
        const std::string d = Describe(m);
        if (!d.empty())
            Log.push_back(d);
        TQtScrollControl<>::WndProc(m);
    }

protected:
    void Paint() override
    {
        Canvas().Brush().SetColor(clLime);
        Canvas().FillRect(ClientRect());
    }
};

} // namespace

TEST(MessageCore, ScrollAreasTakeTheirViewportAsTheClientArea)
{
    ProbeScrollControl c;
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
    QWidget* viewport = c.viewport();
    // The client rectangle is the viewport's, starting at 0,0, and the size message reports the
    // viewport's size, not the widget's.
    EXPECT_EQ(c.ClientRect(), Rect(0, 0, viewport->width(), viewport->height()));
    EXPECT_LT(c.ClientWidth(), c.Width()); // the scroll bar is outside the client area
    const std::string size = "size " + std::to_string(viewport->width()) + "x" + std::to_string(viewport->height());
    EXPECT_NE(std::find(c.Log.begin(), c.Log.end(), size), c.Log.end());

    c.Log.clear();
    // A click on the viewport arrives as the control's own messages, in viewport coordinates.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(7, 8));
    EXPECT_EQ(c.Log, (V{"ldown 7,8", "lup"}));

    const QImage image = c.grab().toImage();
    // The viewport's centre, in the control's coordinates, shows Paint's lime fill.
    EXPECT_EQ(image.pixelColor(viewport->geometry().center()), QColor(0, 255, 0));
}
