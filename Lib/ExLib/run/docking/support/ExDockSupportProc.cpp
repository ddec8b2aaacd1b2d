/*
 * Procedures the docking framework shares: hex text for streams, a desktop-wide hold on
 * repainting, the platform's caption metrics, colours and font, mouse messages in screen
 * coordinates, a layout-loading flag, and a hidden window that passes palette and font changes to
 * registered handlers. Their state sits in one process-wide TDockProcState, made on first use. The
 * repaint hold nests, and only the outermost lock and unlock act. The change window exists only
 * while a handler is registered.
 */
#include "ExLib/run/docking/support/ExDockSupportProc.h"

#include "Platform/controls/FormList.h"
#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"
#include "Platform/core/QtBridge.h"
#include "Platform/docking/FloatingFrame.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

namespace {

// Process-wide state of the docking framework's procedures.
struct TDockProcState {
    // Nesting depth of LockDesktopUpdates; LockTaken is true from the outermost lock until its
    // matching unlock.
    int LockCount = 0;
    bool LockTaken = false;
    // The windows whose repainting the lock holds.
    std::vector<QPointer<QWidget>> Held;
    bool LayoutLoading = false;
    // Made on the first SystemCaptionFont call and refilled on every call.
    std::unique_ptr<TFont> CaptionFont;
    std::unique_ptr<TExMsgWindow> ChangeWindow;
};

TDockProcState& State()
{
    static TDockProcState state;
    return state;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Turns the application's palette and font changes into the system-change messages.
class TSystemChangeFilter : public QObject {
public:
    explicit TSystemChangeFilter(TMessageWindow* window) : QObject(window), FWindow(window)
    {
        if (qApp)
            qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != qApp)
            return false;
        if (event->type() == QEvent::ApplicationPaletteChange)
            FWindow->Perform(WM_SYSCOLORCHANGE);
        else if (event->type() == QEvent::ApplicationFontChange)
            FWindow->Perform(WM_WININICHANGE);
        // Returning false lets the palette or font change reach every other receiver too.
        return false;
    }

private:
    TMessageWindow* FWindow;
};

} // namespace

std::string StreamToHexText(TMemoryStream& stream)
{
    static const char digits[] = "0123456789ABCDEF";
    // The whole stream is written whatever its position, two uppercase digits per byte, high half
    // first (a byte of 200 gives C8); the position is left at the end.
    stream.SetPosition(0);
    std::string text;
    const std::string_view bytes = stream.View();
    text.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    stream.SetPosition(stream.Size());
    return text;
}

void HexTextToStream(TMemoryStream& stream, const std::string& text)
{
    // Bytes go in at the stream's current position, and a last unpaired character is ignored. A
    // pair that is not hex throws EConvertError, with the bytes before it already written.
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            throw EConvertError("'$" + text.substr(i, 2) + "' is not a valid integer value");
        const auto byte = static_cast<unsigned char>(high * 16 + low);
        stream.WriteBuffer(&byte, 1);
    }
}

TCustomForm* FindFormByName(const std::string& name)
{
    // The first form with the name wins; null when none has it.
    for (TCustomForm* form : CustomFormList())
        if (form->Name() == name)
            return form;
    return nullptr;
}

void LockDesktopUpdates()
{
    TDockProcState& s = State();
    if (s.LockCount++ != 0)
        return;
    // why: each window is drawn by itself here, so holding the desktop means holding every
    // shown window; a window that already holds its repainting is left as it is.
    s.LockTaken = true;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->updatesEnabled()) {
            window->setUpdatesEnabled(false);
            s.Held.emplace_back(window);
        }
}

void UnlockDesktopUpdates()
{
    TDockProcState& s = State();
    // An unlock without a lock is ignored, and only the call that brings the count back to 0
    // releases the windows.
    if (s.LockCount == 0 || --s.LockCount != 0)
        return;
    s.LockTaken = false;
    // A moved-from vector is valid but unspecified, hence the clear. The windows are released from
    // the local copy, and a QPointer nulled by a deleted window is skipped.
    const std::vector<QPointer<QWidget>> held = std::move(s.Held);
    s.Held.clear();
    for (const QPointer<QWidget>& window : held)
        if (window)
            window->setUpdatesEnabled(true); // repaints what changed meanwhile
}

bool DesktopUpdatesLocked()
{
    return State().LockTaken;
}

// Holds the desktop for its lifetime when active is true; false does nothing.
TDesktopUpdateLock::TDesktopUpdateLock(bool active) : FActive(active)
{
    if (FActive)
        LockDesktopUpdates();
}

TDesktopUpdateLock::~TDesktopUpdateLock()
{
    if (FActive)
        UnlockDesktopUpdates();
}

int SystemCaptionHeight() { return TFloatingFrame::CaptionHeight(); }
int SystemBorderWidth() { return TFloatingFrame::BorderWidth(); }
int SystemCaptionBorderHeight() { return SystemCaptionHeight() + SystemBorderWidth(); }
TColor ActiveCaptionColor() { return clActiveCaption; }
TColor ActiveCaptionGradientColor() { return clGradientActiveCaption; }
TColor InactiveCaptionColor() { return clInactiveCaption; }
TColor InactiveCaptionGradientColor() { return clGradientInactiveCaption; }
TColor ActiveCaptionTextColor() { return clCaptionText; }
TColor InactiveCaptionTextColor() { return clInactiveCaptionText; }

TFont& SystemCaptionFont()
{
    TDockProcState& s = State();
    if (!s.CaptionFont)
        s.CaptionFont = std::make_unique<TFont>();
    // The shared font is refilled from the platform's title font on each call, so a held reference
    // sees the latest values. A pixel size goes in as a negative Height, else a point size as
    // Size. Only bold is carried over; other styles are cleared.
    const QFont system = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    s.CaptionFont->SetName(StdStr(system.family()));
    if (system.pixelSize() > 0)
        s.CaptionFont->SetHeight(-system.pixelSize());
    else if (system.pointSize() > 0)
        s.CaptionFont->SetSize(system.pointSize());
    s.CaptionFont->SetStyle(system.bold() ? TFontStyles{fsBold} : TFontStyles{});
    return *s.CaptionFont;
}

int DockOrientationOf(const TWinControlCore* control)
{
    // Null throws; top and bottom alignment give 1, left and right 2, any other alignment 0.
    if (!control)
        throw EInvalidArgument("Assertion failure");
    switch (AlignOf(*control)) {
    case TAlign::alTop:
    case TAlign::alBottom: return 1;
    case TAlign::alLeft:
    case TAlign::alRight: return 2;
    default: return 0;
    }
}

void MakeMouseMessage(const TWinControlCore& control, UINT msg, WPARAM keys, TPoint clientPoint, TMessage& message)
{
    // LParam carries the point in screen coordinates, not the client point passed in, and Result
    // starts at 0.
    const TPoint screen = control.ClientToScreen(clientPoint);
    message.Msg = msg;
    message.WParam = keys;
    message.LParam = MakeLParam(screen.X, screen.Y);
    message.Result = 0;
}

bool LayoutLoading() { return State().LayoutLoading; }
void SetLayoutLoading(bool value) { State().LayoutLoading = value; }

// ---- the system-change window

TExMsgWindow::TExMsgWindow()
{
    FHandle = CreateHiddenMessageWindow("", [this](TMessage& m) { MessageHook(m); });
    new TSystemChangeFilter(FHandle.get()); // owned by the window as its child object
}

TExMsgWindow::~TExMsgWindow()
{
    if (FHandle)
        DestroyHiddenMessageWindow(FHandle);
}

void TExMsgWindow::AddHandler(void* target, TExSystemChangeProc proc)
{
    // Targets and handlers are parallel lists kept at the same index, and the same target may be
    // added more than once.
    FTargets.push_back(target);
    FHandlers.push_back(std::move(proc));
}

void TExMsgWindow::RemoveHandler(void* target)
{
    // Removes only the first entry for the target; an unknown target is ignored.
    for (size_t i = 0; i < FTargets.size(); ++i)
        if (FTargets[i] == target) {
            FTargets.erase(FTargets.begin() + static_cast<std::ptrdiff_t>(i));
            FHandlers.erase(FHandlers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

void TExMsgWindow::MessageHook(TMessage& message)
{
    // Only the two system-change messages reach the handlers; any other message gets result 0.
    if (message.Msg != WM_WININICHANGE && message.Msg != WM_SYSCOLORCHANGE) {
        message.Result = 0;
        return;
    }
    try {
        // why: a handler may register or remove others; call the ones present now.
        const std::vector<void*> targets = FTargets;
        const std::vector<TExSystemChangeProc> handlers = FHandlers;
        for (size_t i = 0; i < targets.size(); ++i)
            if (handlers[i])
                handlers[i](targets[i], *this);
    } catch (...) {
        // The exception goes to the application's handler, and the handlers after the one that
        // threw are not called for this message.
        HandleCurrentException();
    }
}

void AddSystemChangeHandler(void* target, TExSystemChangeProc proc)
{
    TDockProcState& s = State();
    if (!s.ChangeWindow)
        s.ChangeWindow = std::make_unique<TExMsgWindow>();
    s.ChangeWindow->AddHandler(target, std::move(proc));
}

void RemoveSystemChangeHandler(void* target)
{
    TDockProcState& s = State();
    if (!s.ChangeWindow)
        return;
    s.ChangeWindow->RemoveHandler(target);
    // With the last handler gone the window and its filter are destroyed, so SystemChangeWindow
    // returns null until a handler is added again.
    if (s.ChangeWindow->HandlerCount() == 0)
        s.ChangeWindow.reset();
}

TExMsgWindow* SystemChangeWindow()
{
    return State().ChangeWindow.get();
}
