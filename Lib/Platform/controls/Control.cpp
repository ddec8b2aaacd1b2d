/*
 * Bridges Qt widgets to the class library's message-driven controls. DispatchEvent receives each
 * Qt event, Translate turns it into window messages, and Deliver passes them through WindowProc,
 * which starts as WndProc. While an event is being translated, FEventContext points at it, so
 * DefaultHandler can run Qt's own handling for the message chosen as that event's default and
 * KeepEvent can mark the event as taken. Perform hides the context, so messages sent from handlers
 * never reach Qt's handling. WndProc turns messages into the virtual event methods, routes dialog
 * keys and characters through the form, and keeps UI state, bidi mode, hints and 3D settings
 * following the parent, while the property members map onto widget state.
 */
#include "Platform/controls/Control.h"

#include "Platform/controls/ControlDrag.h"
#include "Platform/controls/Menus.h"

#include "Platform/core/Application.h"
#include "Platform/graphics/PainterState.h"
#include "Platform/core/PostedMessage.h"
#include "Platform/core/QtBridge.h"
#include "Platform/text/TextChars.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFont>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimerEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

namespace {

// Tells the controls inside `widget` of a system colour change, down to (not into) other windows,
// which hear of it themselves.
void BroadcastSystemColorChange(const QWidget& widget)
{
    // Walks a copy of the child list, since a handler may add or remove children.
    const QObjectList children = widget.children();
    for (QObject* child : children) {
        // Held in a QPointer because the CM_SYSCOLORCHANGE handler may delete the child; the
        // recursion is skipped when it has.
        const QPointer<QWidget> inner = qobject_cast<QWidget*>(child);
        if (!inner || inner->isWindow())
            continue;
        if (TWinControlCore* control = TWinControlCore::ControlOf(inner))
            control->Perform(CM_SYSCOLORCHANGE, 0, 0);
        if (inner)
            BroadcastSystemColorChange(*inner);
    }
}

// Keys a form may take for navigation or default buttons before the focused control does; any
// other key always counts as the control's.
bool IsDialogKey(WORD key)
{
    switch (key) {
    case VK_TAB:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_CANCEL:
    case VK_EXECUTE:
        return true;
    default:
        return false;
    }
}

// The WM_GETDLGCODE bit that claims `key`.
LRESULT DialogCodeMask(WORD key)
{
    switch (key) {
    case VK_TAB: return DLGC_WANTTAB;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: return DLGC_WANTARROWS;
    // Return, Escape and the remaining dialog keys are claimed only by DLGC_WANTALLKEYS.
    default: return DLGC_WANTALLKEYS;
    }
}

// Packs the mouse buttons, Shift and Ctrl into MK_ flags. Alt has no flag, so
// ShiftStateFromMouseFlags reads it back from the keyboard.
WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    WPARAM flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// The Shift and Ctrl of a key message: those the key was pressed with when it comes from a key
// event (`pressed`), else the keyboard's now. why: the system gives a message the key state of
// its own moment; the keyboard's now may have let Ctrl go already when a busy program gets to
// the key, and Ctrl+End became End.
TShiftState ShiftFromKeyData(LPARAM keyData, const QKeyEvent* pressed)
{
    // Alt and the mouse buttons are removed here; Alt is put back only from the message's own key
    // data.
    TShiftState s = (pressed ? ShiftStateFromQt(pressed->modifiers()) : CurrentShiftState()) -
                    TShiftState{ssAlt, ssLeft, ssRight, ssMiddle};
    // A Shift or Ctrl key is down in its own press and up in its own release, as the system has it.
    if (pressed && (pressed->key() == Qt::Key_Shift || pressed->key() == Qt::Key_Control)) {
        const TShiftState own{pressed->key() == Qt::Key_Shift ? ssShift : ssCtrl};
        // Whatever the event's modifiers say, pressing Shift alone gives a state with Shift in it,
        // and its release gives one without.
        s = pressed->type() == QEvent::KeyPress ? s + own : s - own;
    }
    if (keyData & KF_ALTDOWN_BIT)
        s.Include(ssAlt);
    return s;
}

// Keys on the numeric keypad map to their VK_NUMPAD and operator codes, so keypad 5 reads as
// VK_NUMPAD5 rather than '5', and both the period and the comma read as VK_DECIMAL.
WORD NumpadKey(int qtKey)
{
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<WORD>(VK_NUMPAD0 + (qtKey - Qt::Key_0));
    switch (qtKey) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Slash: return VK_DIVIDE;
    case Qt::Key_Period:
    case Qt::Key_Comma: return VK_DECIMAL;
    default: return VirtualKeyFromQt(qtKey);
    }
}

// The child controls of `parent` in the order Tab visits them (the window's focus chain).
std::vector<TWinControlCore*> TabListOf(QWidget* parent)
{
    // Goes once round the window's focus chain from the parent, keeping only direct children that
    // are controls; grandchildren and other windows are skipped.
    std::vector<TWinControlCore*> list;
    for (QWidget* w = parent->nextInFocusChain(); w && w != parent; w = w->nextInFocusChain())
        if (w->parentWidget() == parent && !w->isWindow())
            if (TWinControlCore* control = TWinControlCore::ControlOf(w))
                list.push_back(control);
    return list;
}

} // namespace

TShiftState ShiftStateFromMouseFlags(WPARAM flags)
{
    TShiftState s;
    if (flags & MK_SHIFT)
        s.Include(ssShift);
    if (flags & MK_CONTROL)
        s.Include(ssCtrl);
    if (flags & MK_LBUTTON)
        s.Include(ssLeft);
    if (flags & MK_RBUTTON)
        s.Include(ssRight);
    if (flags & MK_MBUTTON)
        s.Include(ssMiddle);
    // Alt is not part of the mouse flags; ask the keyboard.
    if (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier)
        s.Include(ssAlt);
    return s;
}

// The Qt event being translated. DefaultMsg names the message whose default handling is Qt's, and
// DefaultDone and DefaultResult record that Qt has handled the event and what it returned, so
// DispatchEvent reports that result instead of just accepting.
struct TWinControlCore::QtEventContext {
    QEvent* Event;
    bool ForViewport;
    UINT DefaultMsg = 0;
    bool DefaultDone = false;
    bool DefaultResult = false;
};

TWinControlCore::TWinControlCore(TComponent* AOwner, QWidget* self) : TComponent(AOwner), FWidget(self)
{
    // WindowProc starts as WndProc and may be replaced to subclass the control; Perform and
    // Deliver both call through it.
    WindowProc = [this](TMessage& m) { WndProc(m); };
}

TWinControlCore::~TWinControlCore()
{
    // Cleared first because the derived parts of the object are already destroyed here, so no
    // message may dispatch to them while the drag is abandoned.
    WindowProc = nullptr;
    AbandonDrag();
}

std::string GetShortHint(const std::string& hint)
{
    // The short hint is the text before the first '|', and a hint without one is used whole:
    // "Save|Saves the file" gives "Save".
    const size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

TWinControlCore* TWinControlCore::ControlOf(QWidget* widget)
{
    // dynamic_cast finds a control only when the widget object itself derives from
    // TWinControlCore; a plain widget gives null.
    return widget ? dynamic_cast<TWinControlCore*>(widget) : nullptr;
}

TWinControlCore* TWinControlCore::Parent() const
{
    return ControlOf(FWidget->parentWidget());
}

// Unlike Parent, skips plain widgets between this control and the next control up.
TWinControlCore* TWinControlCore::ParentControl() const
{
    for (QWidget* w = FWidget->parentWidget(); w; w = w->parentWidget())
        if (TWinControlCore* control = ControlOf(w))
            return control;
    return nullptr;
}

void TWinControlCore::UpdateUIState(WPARAM change)
{
    // The high word holds the UISF flags to change and the low word the action; other flags are
    // masked off. For example, UIS_CLEAR with UISF_HIDEFOCUS clears that bit, so focus cues show,
    // and any unknown action changes nothing.
    const WPARAM flags = (change >> 16) & (UISF_HIDEFOCUS | UISF_HIDEACCEL);
    WPARAM state = FUIState;
    switch (change & 0xFFFF) {
    // why: the setting that hides the cues until the keyboard is used counts as on, so a form
    // starts without them, as it does when it was opened with the mouse.
    case UIS_INITIALIZE: state = UISF_HIDEFOCUS | UISF_HIDEACCEL; break;
    case UIS_SET: state |= flags; break;
    case UIS_CLEAR: state &= ~flags; break;
    default: return;
    }
    if (state != FUIState) {
        FUIState = state;
        FWidget->update();
    }
    // Only the topmost control maps the state onto the window's Qt::WA_KeyboardFocusChange
    // attribute. When that flips, every widget in the window is repainted.
    if (!ParentControl()) {
        QWidget* window = FWidget->window();
        const bool focusCues = !(state & UISF_HIDEFOCUS);
        if (window->testAttribute(Qt::WA_KeyboardFocusChange) != focusCues) {
            window->setAttribute(Qt::WA_KeyboardFocusChange, focusCues);
            window->update();
            for (QWidget* w : window->findChildren<QWidget*>())
                w->update();
        }
    }
    // Every control below takes the same change; widgets that are no controls pass it on.
    std::vector<QWidget*> pending{FWidget};
    while (!pending.empty()) {
        QWidget* w = pending.back();
        pending.pop_back();
        for (QObject* child : w->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget)
                continue;
            if (TWinControlCore* control = ControlOf(widget))
                control->Perform(WM_UPDATEUISTATE, change, 0);
            else
                pending.push_back(widget);
        }
    }
}

TWinControlCore* TWinControlCore::FormControl() const
{
    // Null when the top-level widget is no control or no form; key routing to the form is then
    // skipped.
    TWinControlCore* top = ControlOf(FWidget->window());
    return top && top->IsForm() ? top : nullptr;
}

// Notifies both parents in the library's order. The old parent hears CM_CONTROLCHANGE while the
// child is still inside it and CM_CONTROLLISTCHANGE after it has left. The new parent hears the
// list change before the child arrives and the control change after it. A plain widget on either
// side gets no message.
void TWinControlCore::SetParent(QWidget* parent)
{
    QWidget* old = FWidget->parentWidget();
    if (old == parent)
        return;
    // Read before reparenting, which hides the widget; only a widget hidden on purpose stays
    // hidden afterwards.
    const bool explicitlyHidden =
        FWidget->testAttribute(Qt::WA_WState_ExplicitShowHide) && FWidget->testAttribute(Qt::WA_WState_Hidden);
    const auto self = reinterpret_cast<WPARAM>(this);
    if (TWinControlCore* oldControl = ControlOf(old)) {
        oldControl->Perform(CM_CONTROLCHANGE, self, 0);
        FWidget->setParent(nullptr);
        oldControl->Perform(CM_CONTROLLISTCHANGE, self, 0);
    }
    TWinControlCore* newControl = ControlOf(parent);
    if (newControl)
        newControl->Perform(CM_CONTROLLISTCHANGE, self, 1);
    FWidget->setParent(parent);
    // why: Qt hides a widget that changes its parent; a control keeps its visibility.
    if (parent && !explicitlyHidden)
        FWidget->show();
    if (newControl)
        newControl->Perform(CM_CONTROLCHANGE, self, 1);
}

void TWinControlCore::RemoveControl(TWinControlCore* child)
{
    if (child && child->Parent() == this)
        child->SetParent(nullptr);
}

void TWinControlCore::DetachFromParent()
{
    TWinControlCore* parent = Parent();
    // A parent that is being destroyed is not notified, and the widget stays its child.
    if (!parent || parent->ComponentState().Contains(csDestroying))
        return;
    // invariant: destructors never throw; a failing notification is reported, not raised.
    try {
        const auto self = reinterpret_cast<WPARAM>(this);
        parent->Perform(CM_CONTROLCHANGE, self, 0);
        FWidget->setParent(nullptr);
        parent->Perform(CM_CONTROLLISTCHANGE, self, 0);
    } catch (...) {
        HandleCurrentException();
    }
}

// A non-dialog key is always the control's. For a dialog key, the control claims it through
// WM_GETDLGCODE, and DialogCodeMask picks the bit that counts for that key.
bool TWinControlCore::WantsDialogKey(WORD key)
{
    if (!IsDialogKey(key))
        return true;
    return (Perform(WM_GETDLGCODE, key, 0) & DialogCodeMask(key)) != 0;
}

void TWinControlCore::BroadcastToChildren(TMessage& message)
{
    // why: a handler may add or remove children; walk a snapshot.
    const QObjectList children = FWidget->children();
    for (QObject* child : children) {
        auto* widget = qobject_cast<QWidget*>(child);
        TWinControlCore* control = ControlOf(widget);
        if (!control)
            continue;
        // The first child that returns non-zero ends the broadcast with its result, so at most one
        // child takes a dialog key or character.
        const LRESULT result = control->Perform(message.Msg, message.WParam, message.LParam);
        if (result != 0) {
            message.Result = result;
            return;
        }
    }
}

QWidget* TWinControlCore::ClientWidget() const
{
    // A scroll area that paints into its viewport uses the viewport as its client widget; any
    // other control is its own client widget.
    if (FClientIsViewport)
        if (auto* area = qobject_cast<QAbstractScrollArea*>(FWidget))
            return area->viewport();
    return FWidget;
}

// ---- sending and posting

LRESULT TWinControlCore::Perform(UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage m{msg, wParam, lParam, 0};
    // A performed message never returns to a Qt event that happens to be in progress.
    QtEventContext* outer = FEventContext;
    FEventContext = nullptr;
    try {
        if (WindowProc)
            WindowProc(m);
    } catch (...) {
        // The context is restored on an exception too, so a later DefaultHandler does not act on
        // the wrong event.
        FEventContext = outer;
        throw;
    }
    FEventContext = outer;
    return m.Result;
}

void TWinControlCore::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Queued as a posted-message event on the widget; Translate delivers it later with no Qt
    // default.
    PostMessageTo(FWidget, TMessage{msg, wParam, lParam, 0});
}

LRESULT TWinControlCore::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Runs Perform on the widget's thread and hands back its result.
    return PerformOnThreadOf(FWidget, [&] { return Perform(msg, wParam, lParam); });
}

void TWinControlCore::SetTimer(std::uintptr_t id, unsigned milliseconds)
{
    // A timer with the same id is stopped first, so SetTimer restarts it. A zero interval becomes
    // 1 ms, and if Qt cannot start the timer the id is not recorded.
    KillTimer(id);
    const int qtId = FWidget->startTimer(static_cast<int>(std::max(1u, milliseconds)));
    if (qtId != 0)
        FTimers[id] = qtId;
}

void TWinControlCore::KillTimer(std::uintptr_t id)
{
    const auto it = FTimers.find(id);
    if (it == FTimers.end())
        return;
    FWidget->killTimer(it->second);
    FTimers.erase(it);
}

// ---- the Qt side

bool TWinControlCore::IsClientEvent(QEvent::Type type) const
{
    // Client-area events; when the client is a viewport, these are taken only from the viewport.
    switch (type) {
    case QEvent::Paint:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::Resize:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// An event that is not translated gets Qt's default. A translated one returns Qt's result if its
// default ran, and is otherwise accepted. An exception during translation is reported and the
// event counts as handled, so Qt's handling does not run after it.
bool TWinControlCore::DispatchEvent(QEvent* event, bool forViewport)
{
    // Client-area events of a scroll area come from its viewport; those of the frame stay Qt's.
    if (FClientIsViewport && IsClientEvent(event->type()) && !forViewport)
        return CallQtDefault(event, false);
    // A control without a viewport client leaves viewport events to Qt.
    if (!FClientIsViewport && forViewport)
        return CallQtDefault(event, true);
    QtEventContext context{event, forViewport};
    QtEventContext* outer = FEventContext;
    // Contexts nest: an event raised on this control during a translation saves the outer context
    // and restores it afterwards.
    FEventContext = &context;
    bool translated = false;
    try {
        translated = Translate(event, forViewport);
    } catch (...) {
        FEventContext = outer;
        HandleCurrentException();
        return true;
    }
    FEventContext = outer;
    if (!translated)
        return CallQtDefault(event, forViewport);
    if (context.DefaultDone)
        return context.DefaultResult;
    event->accept();
    return true;
}

// With defaultIsQt the message becomes the one whose DefaultHandler runs Qt's handling; with
// false, DefaultMsg is cleared and the message's default does nothing.
void TWinControlCore::Deliver(TMessage& message, bool defaultIsQt)
{
    if (FEventContext) {
        FEventContext->DefaultMsg = defaultIsQt ? message.Msg : 0;
    }
    if (WindowProc)
        WindowProc(message);
}

const QKeyEvent* TWinControlCore::KeyEventInProgress() const
{
    // Null outside a translation and inside Perform, which clears the context; ShiftFromKeyData
    // then reads the keyboard's current state.
    if (!FEventContext)
        return nullptr;
    const QEvent::Type type = FEventContext->Event->type();
    return type == QEvent::KeyPress || type == QEvent::KeyRelease ? static_cast<const QKeyEvent*>(FEventContext->Event)
                                                                   : nullptr;
}

// Accepts the Qt event and makes DispatchEvent return true even when Qt's default already ran and
// returned false; outside a translation it does nothing.
void TWinControlCore::KeepEvent()
{
    QtEventContext* c = FEventContext;
    if (!c)
        return;
    c->Event->accept();
    c->DefaultResult = true;
}

void TWinControlCore::DefaultHandler(TMessage& message)
{
    QtEventContext* c = FEventContext;
    // Qt's handling runs at most once per event and only for the message Deliver named, so a
    // second inherited call, or the default of another message, does not run it again.
    if (c && !c->DefaultDone && c->DefaultMsg != 0 && c->DefaultMsg == message.Msg) {
        c->DefaultDone = true;
        c->DefaultResult = CallQtDefault(c->Event, c->ForViewport);
    }
}

bool TWinControlCore::Translate(QEvent* event, bool forViewport)
{
    const QEvent::Type type = event->type();
    if (type == PostedMessageEventType()) {
        auto* posted = static_cast<TPostedMessageEvent*>(event);
        // A posted message that was discarded is dropped but still counts as handled.
        if (posted->Discarded())
            return true;
        TMessage m = posted->Message;
        Deliver(m, false);
        return true;
    }
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return TranslateKey(event);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return TranslateMouse(event);
    case QEvent::Wheel:
        return TranslateWheel(event);
    case QEvent::InputMethod: {
        auto* ime = static_cast<QInputMethodEvent*>(event);
        // Only committed text becomes a message; events carrying only preedit text stay with Qt.
        if (ime->commitString().isEmpty())
            return false;
        const std::string text = StdStr(ime->commitString());
        // WParam points at a local string that lives only while the message is delivered.
        TMessage m{WM_IME_COMPOSITION, reinterpret_cast<WPARAM>(&text), GCS_RESULTSTR, 0};
        Deliver(m, true);
        return true;
    }
    case QEvent::Paint: {
        {
            QPainter painter(ClientWidget());
            // LParam 0 marks the control's own erase rather than a child's request; WndProc tells
            // the two apart by it.
            TMessage erase{WM_ERASEBKGND, reinterpret_cast<WPARAM>(&painter), 0, 0};
            Deliver(erase, false);
        }
        TMessage m{WM_PAINT, 0, reinterpret_cast<LPARAM>(event), 0};
        Deliver(m, true);
        return true;
    }
    case QEvent::Resize: {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        TMessage m{WM_SIZE, 0, MakeLParam(size.width(), size.height()), 0};
        Deliver(m, true);
        return true;
    }
    case QEvent::ContextMenu: {
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        // A menu opened from the keyboard carries (-1, -1), which WndProc reads as the client
        // origin.
        const QPoint at = menu->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : menu->pos();
        TMessage m{WM_CONTEXTMENU, 0, MakeLParam(at.x(), at.y()), 0};
        Deliver(m, true);
        return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // why: a completion list or menu takes no focus from the control it belongs to; treating
        // its opening as leaving and entering made a combo edit select its text between two keys.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
            return false;
        // For FocusOut this is the widget taking focus. For FocusIn it is this widget, which is
        // passed as null.
        QWidget* other = QApplication::focusWidget();
        TMessage m{type == QEvent::FocusIn ? UINT(WM_SETFOCUS) : UINT(WM_KILLFOCUS),
                   reinterpret_cast<WPARAM>(other == FWidget ? nullptr : other), 0, 0};
        // FLosingFocus is true only while WM_KILLFOCUS is delivered, and it is reset on exit,
        // exceptions included.
        const QScopedValueRollback<bool> losing(FLosingFocus, type == QEvent::FocusOut);
        Deliver(m, true);
        return true;
    }
    case QEvent::Timer: {
        const int qtId = static_cast<QTimerEvent*>(event)->timerId();
        // Maps Qt's timer id back to the control's own id; a timer not started through SetTimer is
        // left to Qt.
        for (const auto& [id, q] : FTimers)
            if (q == qtId) {
                TMessage m{WM_TIMER, id, 0, 0};
                Deliver(m, false);
                return true;
            }
        return false;
    }
    case QEvent::Enter:
    case QEvent::Leave: {
        TMessage m{type == QEvent::Enter ? UINT(CM_MOUSEENTER) : UINT(CM_MOUSELEAVE), 0,
                   reinterpret_cast<LPARAM>(this), 0};
        Deliver(m, true);
        return true;
    }
    case QEvent::ShowToParent:
    case QEvent::HideToParent: {
        // ShowToParent and HideToParent follow the control's own visibility flag, while Show and
        // Hide below follow whether it shows on screen.
        TMessage m{CM_VISIBLECHANGED, type == QEvent::ShowToParent ? 1u : 0u, 0, 0};
        Deliver(m, true);
        return true;
    }
    case QEvent::Show:
    case QEvent::Hide: {
        TMessage m{CM_SHOWINGCHANGED, 0, 0, 0};
        Deliver(m, true);
        return true;
    }
    case QEvent::EnabledChange: {
        TMessage m{CM_ENABLEDCHANGED, 0, 0, 0};
        Deliver(m, true);
        return true;
    }
    case QEvent::FontChange:
        // A font or palette the widget did not set itself comes from the parent, so the
        // parent-change message goes out first.
        DeliverParentNotification(CM_PARENTFONTCHANGED, CM_FONTCHANGED, !FWidget->testAttribute(Qt::WA_SetFont));
        return true;
    case QEvent::PaletteChange:
        DeliverParentNotification(CM_PARENTCOLORCHANGED, CM_COLORCHANGED,
                                  !FWidget->testAttribute(Qt::WA_SetPalette));
        return true;
    case QEvent::ApplicationPaletteChange: {
        // why: the desktop's colours reach the program as a new application palette, of which Qt
        // tells only the windows; each control of the window hears of it as a system colour change.
        const bool handled = CallQtDefault(event, forViewport);
        Perform(CM_SYSCOLORCHANGE, 0, 0);
        BroadcastSystemColorChange(*FWidget);
        return handled;
    }
    case QEvent::CursorChange: {
        TMessage m{CM_CURSORCHANGED, 0, 0, 0};
        Deliver(m, true);
        return true;
    }
    case QEvent::ToolTip:
        return TranslateHint(event);
    case QEvent::Close: {
        TMessage m{WM_CLOSE, 0, 0, 0};
        Deliver(m, true);
        return true;
    }
    default:
        (void)forViewport;
        return false;
    }
}

void TWinControlCore::DeliverParentNotification(UINT parentMsg, UINT ownMsg, bool inherited)
{
    // why: the class library tells a child of its parent's change first; the child then takes
    // the parent's value, which is its own change.
    if (inherited) {
        // The parent message has no Qt default; only the control's own message can run Qt's
        // handling.
        TMessage fromParent{parentMsg, 0, 0, 0};
        Deliver(fromParent, false);
    }
    TMessage m{ownMsg, 0, 0, 0};
    Deliver(m, true);
}

bool TWinControlCore::TranslateHint(QEvent* event)
{
    if (!ShowHint()) {
        // why: Qt's own handling would show the widget's tool tip; an ignored request goes on
        // to the parent, whose hint shows in its place.
        QToolTip::hideText();
        event->ignore();
        if (FEventContext) {
            FEventContext->DefaultDone = true;
            FEventContext->DefaultResult = false;
        }
        return true;
    }
    const std::string hint = Hint();
    if (hint.empty())
        return false; // Qt passes the request on to the parent
    auto* help = static_cast<QHelpEvent*>(event);
    THintInfo info;
    info.HintControl = this;
    // CursorPos is in widget coordinates and HintPos in global ones, both taken from the help
    // event. CursorRect is the whole client rectangle, so the tip stays up while the mouse stays
    // in the control.
    info.CursorPos = TPoint::FromQt(help->pos());
    info.HintPos = TPoint::FromQt(help->globalPos());
    info.CursorRect = ClientRect();
    if (TApplication* app = Application())
        info.HintColor = app->HintColor;
    info.HintStr = GetShortHint(hint);
    TMessage m{CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info), 0};
    Deliver(m, false);
    // A handler that sets a non-zero result or empties the text cancels the hint.
    if (m.Result != 0 || info.HintStr.empty()) {
        QToolTip::hideText();
        return true;
    }
    // The hint colour goes into the global tool tip palette, so it also applies to tips shown
    // later.
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, ToQColor(info.HintColor));
    QToolTip::setPalette(palette);
    QToolTip::showText(info.HintPos.ToQt(), QStr(info.HintStr), ClientWidget(), info.CursorRect.ToQt(),
                       info.HideTimeout);
    return true;
}

bool TWinControlCore::TranslateKey(QEvent* event)
{
    auto* ke = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = ke->modifiers();
    const bool alt = mods & Qt::AltModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    // Keys on the keypad translate through NumpadKey.
    const WORD vk = (mods & Qt::KeypadModifier) ? NumpadKey(ke->key()) : VirtualKeyFromQt(ke->key());
    // Key data holds a repeat count of 1 plus the Alt and repeat bits.
    LPARAM keyData = 1;
    if (alt)
        keyData |= KF_ALTDOWN_BIT;
    if (ke->isAutoRepeat())
        keyData |= KF_REPEAT_BIT;
    // Alt without Ctrl gives system key messages; Ctrl with Alt gives ordinary ones.
    const bool sys = alt && !ctrl;

    if (event->type() == QEvent::KeyRelease) {
        if (vk == 0)
            return false;
        // The top two bits of the key data mark a release: the key was down before, and this is an
        // up transition.
        TMessage m{sys ? UINT(WM_SYSKEYUP) : UINT(WM_KEYUP), vk, keyData | static_cast<LPARAM>(0xC0000000u), 0};
        Deliver(m, true);
        return true;
    }

    // The characters this key types, as the system's character messages carry them.
    std::u32string chars;
    // Ctrl with a letter types its control character: Ctrl+A is 0x41 - 0x40 = 1.
    if (ctrl && !alt && vk >= 'A' && vk <= 'Z') {
        chars += static_cast<char32_t>(vk - 0x40);
    } else {
        for (char32_t c : ke->text().toUcs4())
            if (c != 0x7F)
                chars += c;
    }
    // Qt's default goes with the character when the key types a printable one, and with the
    // key-down otherwise. Pressing 'a' delivers WM_KEYDOWN without a default and then WM_CHAR with
    // it, while pressing F2 delivers only WM_KEYDOWN, which carries the default.
    const bool printable = !chars.empty() && chars[0] >= 0x20;

    if (vk != 0) {
        TMessage m{sys ? UINT(WM_SYSKEYDOWN) : UINT(WM_KEYDOWN), vk, keyData, 0};
        Deliver(m, !printable);
    }
    for (char32_t c : chars) {
        TMessage m{sys ? UINT(WM_SYSCHAR) : UINT(WM_CHAR), c, keyData, 0};
        Deliver(m, printable && c == chars[0]);
    }
    // An event with neither a key code nor text goes to Qt untouched.
    return vk != 0 || !chars.empty();
}

bool TWinControlCore::TranslateMouse(QEvent* event)
{
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint pos = me->position().toPoint();
    NoteMousePosition(me->globalPosition().toPoint());
    const WPARAM flags = MouseKeyFlags(me->buttons(), me->modifiers());
    const LPARAM where = MakeLParam(pos.x(), pos.y());
    UINT msg = WM_MOUSEMOVE;
    const Qt::MouseButton button = me->button();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        msg = button == Qt::RightButton ? WM_RBUTTONDOWN : (button == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN);
        break;
    case QEvent::MouseButtonRelease:
        msg = button == Qt::RightButton ? WM_RBUTTONUP : (button == Qt::MiddleButton ? WM_MBUTTONUP : WM_LBUTTONUP);
        break;
    case QEvent::MouseButtonDblClick:
        msg = button == Qt::RightButton ? WM_RBUTTONDBLCLK
                                        : (button == Qt::MiddleButton ? WM_MBUTTONDBLCLK : WM_LBUTTONDBLCLK);
        break;
    default:
        break;
    }
    // Back, forward and other extra buttons have no message and stay with Qt.
    if (event->type() != QEvent::MouseMove && button != Qt::LeftButton && button != Qt::RightButton &&
        button != Qt::MiddleButton)
        return false;
    TMessage m{msg, flags, where, 0};
    Deliver(m, true);
    return true;
}

bool TWinControlCore::TranslateWheel(QEvent* event)
{
    auto* we = static_cast<QWheelEvent*>(event);
    const QPoint delta = we->angleDelta();
    // Vertical wins when both deltas are set; only a purely horizontal movement becomes
    // WM_MOUSEHWHEEL.
    const bool horizontal = delta.y() == 0 && delta.x() != 0;
    const int amount = horizontal ? delta.x() : delta.y();
    if (amount == 0)
        return false;
    const WPARAM flags = MouseKeyFlags(we->buttons(), we->modifiers()) |
                         (static_cast<WPARAM>(static_cast<std::uint16_t>(amount)) << 16);
    const QPoint global = we->globalPosition().toPoint();
    // Wheel messages carry screen coordinates, unlike button messages, which carry client ones.
    TMessage m{horizontal ? UINT(WM_MOUSEHWHEEL) : UINT(WM_MOUSEWHEEL), flags, MakeLParam(global.x(), global.y()), 0};
    Deliver(m, true);
    return true;
}

// ---- the window procedure

void TWinControlCore::WndProc(TMessage& m)
{
    // The default handling of a message that came from a Qt event runs Qt's own handling through
    // DefaultHandler; a message sent with Perform has no event, so its default does nothing.
    switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WORD key = static_cast<WORD>(m.WParam);
        // An OnKeyDown handler that sets key to 0 swallows the key: there is no form routing and
        // no Qt handling.
        KeyDown(key, ShiftFromKeyData(m.LParam, KeyEventInProgress()));
        if (key == 0)
            return;
        // The Alt key is the form's to hear (it shows the accelerators), and stays the control's;
        // once, from the control with the focus, not again as the key passes to its parents.
        if (key == VK_MENU && FWidget->hasFocus())
            if (TWinControlCore* form = FormControl())
                form->Perform(CM_DIALOGKEY, key, m.LParam);
        // A dialog key the control does not want is the form's first; one it wants stays with
        // it and does not travel on to its parents.
        if (m.Msg == WM_KEYDOWN && IsDialogKey(key)) {
            if (TWinControlCore* form = FormControl()) {
                if (!WantsDialogKey(key)) {
                    if (form->Perform(CM_DIALOGKEY, key, m.LParam) != 0) {
                        m.Result = 1;
                        return;
                    }
                } else {
                    DefaultHandler(m);
                    KeepEvent();
                    return;
                }
            }
        }
        // When there is no form, or the form leaves the key, the key still reaches Qt.
        DefaultHandler(m);
        return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        WORD key = static_cast<WORD>(m.WParam);
        KeyUp(key, ShiftFromKeyData(m.LParam, KeyEventInProgress()));
        if (key != 0)
            DefaultHandler(m);
        return;
    }
    case WM_CHAR:
    case WM_SYSCHAR: {
        char32_t key = static_cast<char32_t>(m.WParam);
        // KeyPress may change or clear the character, and a cleared character gets no default.
        KeyPress(key);
        if (key == 0)
            return;
        // An Alt+character the control leaves alone may be an accelerator on the form.
        if (m.Msg == WM_SYSCHAR)
            if (TWinControlCore* form = FormControl(); form && form->Perform(CM_DIALOGCHAR, key, m.LParam) != 0) {
                m.Result = 1;
                return;
            }
        m.WParam = key;
        DefaultHandler(m);
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        // Qt's handling runs before the event methods for every mouse message.
        DefaultHandler(m);
        const TMouseButton button = (m.Msg == WM_RBUTTONDOWN || m.Msg == WM_RBUTTONDBLCLK) ? TMouseButton::mbRight
                                    : (m.Msg == WM_MBUTTONDOWN || m.Msg == WM_MBUTTONDBLCLK) ? TMouseButton::mbMiddle
                                                                                               : TMouseButton::mbLeft;
        const bool dbl = m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK;
        TShiftState shift = ShiftStateFromMouseFlags(m.WParam);
        if (dbl)
            shift.Include(ssDouble);
        if (button == TMouseButton::mbLeft)
            FClicked = !dbl;
        MouseDown(button, shift, LowWordSigned(m.LParam), HighWordSigned(m.LParam));
        if (dbl && button == TMouseButton::mbLeft)
            DblClick();
        return;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        DefaultHandler(m);
        const TMouseButton button = m.Msg == WM_RBUTTONUP ? TMouseButton::mbRight
                                    : m.Msg == WM_MBUTTONUP ? TMouseButton::mbMiddle
                                                            : TMouseButton::mbLeft;
        const int x = LowWordSigned(m.LParam);
        const int y = HighWordSigned(m.LParam);
        const bool click = button == TMouseButton::mbLeft && FClicked;
        if (button == TMouseButton::mbLeft)
            FClicked = false;
        MouseUp(button, ShiftStateFromMouseFlags(m.WParam), x, y);
        // Click fires only when the release lies inside the client rectangle, so dragging off the
        // control before releasing cancels it.
        if (click && ClientRect().Contains({x, y}))
            Click();
        return;
    }
    case WM_MOUSEMOVE:
        DefaultHandler(m);
        MouseMove(ShiftStateFromMouseFlags(m.WParam), LowWordSigned(m.LParam), HighWordSigned(m.LParam));
        return;
    case WM_MOUSEWHEEL: {
        // The high word is the signed wheel delta, and the low word holds the MK_ flags.
        const int delta = static_cast<std::int16_t>((m.WParam >> 16) & 0xFFFF);
        if (DoMouseWheel(ShiftStateFromMouseFlags(m.WParam & 0xFFFF), delta,
                         {LowWordSigned(m.LParam), HighWordSigned(m.LParam)}))
            m.Result = 1;
        else
            DefaultHandler(m);
        return;
    }
    case WM_PAINT:
        // Custom-painted controls draw through Paint on the Canvas instead of Qt's paint handling.
        if (FCustomPaint)
            PaintHandler();
        else
            DefaultHandler(m);
        return;
    case WM_SIZE:
        DefaultHandler(m);
        Resize();
        return;
    case WM_SETFOCUS:
        DefaultHandler(m);
        if (TWinControlCore* form = FormControl())
            form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(this));
        DoEnter();
        return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case CM_FOCUSCHANGED:
        // Dialog keys, dialog characters and focus changes sent to a container go on to its child
        // controls.
        BroadcastToChildren(m);
        return;
    case WM_GETDLGCODE:
        m.Result = NativeDialogCode();
        return;
    case WM_CHANGEUISTATE:
        // The change climbs to the topmost control, which applies it down the tree through
        // WM_UPDATEUISTATE.
        if (TWinControlCore* parent = ParentControl())
            m.Result = parent->Perform(WM_CHANGEUISTATE, m.WParam, m.LParam);
        else
            Perform(WM_UPDATEUISTATE, m.WParam, m.LParam);
        return;
    case WM_UPDATEUISTATE:
        UpdateUIState(m.WParam);
        return;
    case WM_QUERYUISTATE:
        m.Result = static_cast<LRESULT>(FUIState);
        return;
    case CM_HITTEST:
        m.Result = 1; // the whole client area belongs to the control
        return;
    case WM_ERASEBKGND: {
        auto* painter = reinterpret_cast<QPainter*>(m.WParam);
        // A child asks for its parent's background by passing the painter in both WParam and
        // LParam, while the control's own erase from a paint event has LParam 0.
        const bool forChild = m.LParam != 0 && m.LParam == static_cast<LPARAM>(m.WParam);
        if (!forChild || !painter) {
            // Qt has filled the background of an auto-filling widget before its paint event.
            m.Result = FWidget->autoFillBackground() || FWidget->isWindow() ? 1 : 0;
            return;
        }
        // A child asks for the background it lies on; the painter is in this control's coordinates.
        if (FWidget->autoFillBackground() || FWidget->isWindow()) {
            painter->fillRect(ClientRect().ToQt(), FWidget->palette().brush(FWidget->backgroundRole()));
            m.Result = 1;
        } else if (TWinControlCore* parent = Parent()) {
            const TPainterStateGuard state(*painter);
            // The painter moves into the parent's coordinates for the call and is restored
            // afterwards, so the request climbs until an auto-filling widget or a window paints
            // the background.
            painter->translate(-Left(), -Top());
            m.Result = parent->Perform(WM_ERASEBKGND, m.WParam, m.LParam);
        }
        return;
    }
    case WM_KILLFOCUS:
        DefaultHandler(m);
        DoExit();
        return;
    case WM_CONTEXTMENU: {
        bool handled = false;
        const TPoint at{LowWordSigned(m.LParam), HighWordSigned(m.LParam)};
        DoContextPopup(at, handled);
        if (!handled && FPopupMenu && FPopupMenu->AutoPopup) {
            FPopupMenu->PopupComponent = this;
            // The keyboard position (-1, -1) opens the menu at the client origin.
            const TPoint screen = at.X == -1 && at.Y == -1 ? ClientToScreen({0, 0}) : ClientToScreen(at);
            FPopupMenu->Popup(screen.X, screen.Y);
            handled = true;
        }
        if (handled) {
            m.Result = 1;
            KeepEvent();
            return;
        }
        DefaultHandler(m);
        return;
    }
    case CM_BIDIMODECHANGED:
        FWidget->update();
        // Only children whose bidi mode follows the parent hear of the change.
        NotifyFollowingChildren(CM_PARENTBIDIMODECHANGED, &TWinControlCore::ParentBiDiMode);
        return;
    case CM_PARENTBIDIMODECHANGED:
        // A control following its parent goes through its own change message, which repaints it
        // and passes the change on to its own followers.
        if (FParentBiDiMode)
            Perform(CM_BIDIMODECHANGED, 0, 0);
        return;
    default:
        DefaultHandler(m);
        return;
    }
}

void TWinControlCore::PaintHandler()
{
    // The canvas points at this painter only while Paint runs, and it is detached even when Paint
    // throws.
    QPainter painter(ClientWidget());
    FCanvas.SetHandle(&painter);
    try {
        Paint();
    } catch (...) {
        FCanvas.SetHandle(nullptr);
        throw;
    }
    FCanvas.SetHandle(nullptr);
}

// Each virtual below only calls its event handler when one is set; derived controls override them
// to act before the handler or in its place.
void TWinControlCore::KeyDown(WORD& key, TShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControlCore::KeyUp(WORD& key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControlCore::KeyPress(char32_t& key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TWinControlCore::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TWinControlCore::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TWinControlCore::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

bool TWinControlCore::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    bool handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, shift, wheelDelta, mousePos, handled);
    return handled;
}

void TWinControlCore::Click()
{
    if (OnClick)
        OnClick(this);
}

void TWinControlCore::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TWinControlCore::Resize()
{
    if (OnResize)
        OnResize(this);
}

void TWinControlCore::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TWinControlCore::DoExit()
{
    if (OnExit)
        OnExit(this);
}

TBiDiMode TWinControlCore::BiDiMode() const
{
    // A control following its parent reads the mode up the chain at call time, while FBiDiMode
    // holds its own mode.
    if (FParentBiDiMode)
        if (const TWinControlCore* parent = Parent())
            return parent->BiDiMode();
    return FBiDiMode;
}

bool TWinControlCore::UseRightToLeftScrollBar() const
{
    const TBiDiMode mode = BiDiMode();
    return mode == TBiDiMode::bdRightToLeft || mode == TBiDiMode::bdRightToLeftNoAlign;
}

TAlignment TWinControlCore::ShownAlignment(TAlignment alignment) const
{
    // Right-to-left swaps left and right justification, and centred text is unchanged.
    if (!UseRightToLeftAlignment() || alignment == taCenter)
        return alignment;
    return alignment == taLeftJustify ? taRightJustify : taLeftJustify;
}

void TWinControlCore::SetBiDiMode(TBiDiMode value)
{
    const TBiDiMode was = BiDiMode();
    FBiDiMode = value;
    FParentBiDiMode = false;
    // Only the two modes that UseRightToLeftScrollBar accepts mirror the widget.
    FWidget->setLayoutDirection(UseRightToLeftScrollBar() ? Qt::RightToLeft : Qt::LeftToRight);
    // was is the effective mode, possibly the parent's, so taking over the same mode the parent
    // had sends no change.
    if (was != value)
        Perform(CM_BIDIMODECHANGED, 0, 0);
}

void TWinControlCore::SetParentBiDiMode(bool value)
{
    if (value == FParentBiDiMode)
        return;
    const TBiDiMode was = BiDiMode();
    FParentBiDiMode = value;
    // Turning following off keeps FBiDiMode as the control's own mode and sends no change.
    if (!value)
        return;
    // The widget mirrors as its parent does again.
    FWidget->unsetLayoutDirection();
    if (const TWinControlCore* parent = Parent())
        FBiDiMode = parent->BiDiMode();
    if (BiDiMode() != was)
        Perform(CM_BIDIMODECHANGED, 0, 0);
}

void TWinControlCore::SetPopupMenu(TPopupMenu* menu)
{
    if (menu == FPopupMenu)
        return;
    // Free notification lets Notification clear the pointer when the menu is destroyed.
    if (FPopupMenu)
        RemoveFreeNotification(FPopupMenu);
    FPopupMenu = menu;
    if (menu)
        FreeNotification(menu);
}

void TWinControlCore::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FPopupMenu)
        FPopupMenu = nullptr;
}

void TWinControlCore::SetImeMode(TImeMode value)
{
    if (value == FImeMode)
        return;
    FImeMode = value;
    ApplyImeMode();
}

void TWinControlCore::ApplyImeMode()
{
    // imDisable turns the input method off on the widget and its focus proxy, and imClose and the
    // alpha modes ask for Latin-only input.
    const bool enabled = FImeMode != TImeMode::imDisable;
    Qt::InputMethodHints hints = Qt::ImhNone;
    switch (FImeMode) {
    case TImeMode::imClose:
    case TImeMode::imSAlpha:
    case TImeMode::imAlpha: hints = Qt::ImhLatinOnly; break;
    default: break;
    }
    // The widget's own setting comes back when the input method is no longer turned off.
    static constexpr const char* ownSetting = "zentuInputMethodEnabled";
    for (QWidget* w : {FWidget, FWidget->focusProxy()}) {
        if (!w)
            continue;
        const QVariant own = w->property(ownSetting);
        if (!enabled) {
            // The widget's own setting is saved only on the first disable, so repeated disables do
            // not overwrite it with false.
            if (!own.isValid())
                w->setProperty(ownSetting, w->testAttribute(Qt::WA_InputMethodEnabled));
            w->setAttribute(Qt::WA_InputMethodEnabled, false);
        } else if (own.isValid()) {
            w->setAttribute(Qt::WA_InputMethodEnabled, own.toBool());
            w->setProperty(ownSetting, QVariant());
        }
        // Only the Latin-only hint is changed; any other hints the widget has stay.
        w->setInputMethodHints((w->inputMethodHints() & ~Qt::ImhLatinOnly) | hints);
    }
}

void TWinControlCore::SetBevelKind(TBevelKind value)
{
    if (value == FBevels.Kind)
        return;
    FBevels.Kind = value;
    BevelsChanged();
}

void TWinControlCore::SetBevelInner(TBevelCut value)
{
    if (value == FBevels.Inner)
        return;
    FBevels.Inner = value;
    BevelsChanged();
}

void TWinControlCore::SetBevelOuter(TBevelCut value)
{
    if (value == FBevels.Outer)
        return;
    FBevels.Outer = value;
    BevelsChanged();
}

void TWinControlCore::SetBevelEdges(TBevelEdges value)
{
    if (value == FBevels.Edges)
        return;
    FBevels.Edges = value;
    BevelsChanged();
}

void TWinControlCore::SetBevelWidth(int value)
{
    // A bevel width below 1 becomes 1.
    value = std::max(1, value);
    if (value == FBevels.Width)
        return;
    FBevels.Width = value;
    BevelsChanged();
}

void TWinControlCore::BevelsChanged()
{
    // The ring becomes the widget's contents margins, so ClientRect and the alignment area shrink
    // to lie inside the bevels.
    FWidget->setContentsMargins(FBevels.Ring());
    FWidget->update();
}

void TWinControlCore::PaintBevels(QPainter& painter) const
{
    // Painted over the whole widget rectangle, inside which the contents margins leave room for
    // the ring.
    QRect r = FWidget->rect();
    FBevels.Paint(painter, r);
}

void TWinControlCore::DoContextPopup(TPoint mousePos, bool& handled)
{
    if (OnContextPopup)
        OnContextPopup(this, mousePos, handled);
}

void TWinControlCore::DoStartDrag(TDragObject*& dragObject)
{
    if (OnStartDrag)
        OnStartDrag(this, dragObject);
}

void TWinControlCore::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    // Without an OnDragOver handler a control refuses drops; with one it starts out accepting and
    // the handler may refuse.
    accept = static_cast<bool>(OnDragOver);
    if (OnDragOver)
        OnDragOver(this, source, x, y, state, accept);
}

void TWinControlCore::DragDrop(TObject* source, int x, int y)
{
    if (OnDragDrop)
        OnDragDrop(this, source, x, y);
}

void TWinControlCore::DoEndDrag(TObject* target, int x, int y)
{
    if (OnEndDrag)
        OnEndDrag(this, target, x, y);
}

void TWinControlCore::DoStartDock(TDragDockObject*& dragObject)
{
    if (OnStartDock)
        OnStartDock(this, dragObject);
}

void TWinControlCore::DoEndDock(TObject* target, int x, int y)
{
    if (OnEndDock)
        OnEndDock(this, target, x, y);
}

// ---- properties

int TWinControlCore::Left() const { return FWidget->x(); }
int TWinControlCore::Top() const { return FWidget->y(); }
int TWinControlCore::Width() const { return FWidget->width(); }
int TWinControlCore::Height() const { return FWidget->height(); }

void TWinControlCore::SetBounds(int left, int top, int width, int height)
{
    // Negative sizes become zero.
    FWidget->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

TRect TWinControlCore::BoundsRect() const
{
    return TRect::FromQt(FWidget->geometry());
}

// The contents margins of a widget stand for its non-client area (a frameless window's own
// caption and border): the client area is the contents rectangle.
TRect TWinControlCore::ClientRect() const
{
    const QRect r = ClientWidget()->contentsRect();
    return Rect(0, 0, r.width(), r.height());
}

TPoint TWinControlCore::ClientToScreen(TPoint p) const
{
    const QWidget* client = ClientWidget();
    // Client points are relative to the contents rectangle, so its top-left offset is added before
    // mapping to the screen and subtracted after mapping back.
    return TPoint::FromQt(client->mapToGlobal(p.ToQt() + client->contentsRect().topLeft()));
}

TPoint TWinControlCore::ScreenToClient(TPoint p) const
{
    const QWidget* client = ClientWidget();
    return TPoint::FromQt(client->mapFromGlobal(p.ToQt()) - client->contentsRect().topLeft());
}

// Visible is the control's own flag, while Showing also needs every ancestor to be shown.
bool TWinControlCore::Visible() const { return !FWidget->isHidden(); }
void TWinControlCore::SetVisible(bool visible) { FWidget->setVisible(visible); }
bool TWinControlCore::Showing() const { return FWidget->isVisible(); }
bool TWinControlCore::Enabled() const { return FWidget->isEnabled(); }
void TWinControlCore::SetEnabled(bool enabled) { FWidget->setEnabled(enabled); }
bool TWinControlCore::Focused() const { return FWidget->hasFocus(); }

bool TWinControlCore::CanFocus() const
{
    return FWidget->isVisible() && FWidget->isEnabled() && FWidget->focusPolicy() != Qt::NoFocus;
}

void TWinControlCore::SetFocus()
{
    FWidget->setFocus(Qt::OtherFocusReason);
}

void TWinControlCore::SetText(const std::string& text)
{
    // Setting the same text again sends no CM_TEXTCHANGED.
    if (text == FText)
        return;
    FText = text;
    ApplyText(text);
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TWinControlCore::ApplyText(const std::string& text)
{
    // why: a form docked into another window keeps its caption for when it floats again.
    if (FWidget->isWindow() || IsForm())
        FWidget->setWindowTitle(QStr(text));
}

std::string TWinControlCore::Hint() const
{
    return StdStr(FWidget->toolTip());
}

void TWinControlCore::SetHint(const std::string& hint)
{
    FWidget->setToolTip(QStr(hint));
}

TColor TWinControlCore::Color() const
{
    if (FParentColor)
        if (const TWinControlCore* parent = Parent())
            return parent->Color();
    return FColor;
}

void TWinControlCore::SetColor(TColor color)
{
    // Setting a colour while following the parent always applies it, even when it equals the
    // stored value, and stops following.
    if (!FParentColor && color == FColor)
        return;
    FColor = color;
    FParentColor = false;
    QPalette palette = FWidget->palette();
    // The colour goes into the palette role the widget fills its background with.
    palette.setColor(FWidget->backgroundRole(), ToQColor(color));
    FWidget->setPalette(palette);
}

void TWinControlCore::SetParentColor(bool value)
{
    if (value == FParentColor)
        return;
    FParentColor = value;
    if (value) {
        // Resetting the palette and clearing WA_SetPalette lets Qt pass the parent's palette down
        // again.
        FWidget->setPalette(QPalette());
        FWidget->setAttribute(Qt::WA_SetPalette, false);
        if (const TWinControlCore* parent = Parent())
            FColor = parent->Color();
    }
}

void TWinControlCore::NotifyFollowingChildren(UINT msg, bool (TWinControlCore::*follows)() const)
{
    const QObjectList children = FWidget->children();
    for (QObject* child : children)
        if (TWinControlCore* control = ControlOf(qobject_cast<QWidget*>(child)); control && (control->*follows)())
            control->Perform(msg, 0, 0);
}

bool TWinControlCore::ShowHint() const
{
    if (FParentShowHint)
        if (const TWinControlCore* parent = Parent())
            return parent->ShowHint();
    return FShowHint;
}

void TWinControlCore::SetShowHint(bool value)
{
    // was is the effective value, possibly inherited, so the notifications go out only when the
    // value in effect changes.
    const bool was = ShowHint();
    FShowHint = value;
    FParentShowHint = false;
    if (was == value)
        return;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
    NotifyFollowingChildren(CM_PARENTSHOWHINTCHANGED, &TWinControlCore::ParentShowHint);
}

void TWinControlCore::SetParentShowHint(bool value)
{
    if (value == FParentShowHint)
        return;
    const bool was = ShowHint();
    FParentShowHint = value;
    if (value) {
        if (const TWinControlCore* parent = Parent())
            FShowHint = parent->ShowHint();
        if (ShowHint() != was) {
            // The control hears the parent-change message itself and then passes it on to its
            // followers.
            Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
            NotifyFollowingChildren(CM_PARENTSHOWHINTCHANGED, &TWinControlCore::ParentShowHint);
        }
    }
}

bool TWinControlCore::ParentFont() const
{
    // The control follows its parent's font while Qt's WA_SetFont is off.
    return !FWidget->testAttribute(Qt::WA_SetFont);
}

void TWinControlCore::SetParentFont(bool value)
{
    if (value == ParentFont())
        return;
    if (value) {
        // why: a font that resolves nothing of its own is the parent's, and Qt keeps it so.
        FWidget->setFont(QFont());
        FWidget->setAttribute(Qt::WA_SetFont, false);
    } else {
        QFont own = FWidget->font();
        // Marking every property as resolved makes the font the widget's own, so later parent font
        // changes no longer reach it.
        own.setResolveMask(QFont::AllPropertiesResolved);
        FWidget->setFont(own);
    }
}

bool TWinControlCore::TabStop() const
{
    // TabStop is the Tab bit of the focus policy; the other bits do not count.
    return (FWidget->focusPolicy() & Qt::TabFocus) != 0;
}

void TWinControlCore::SetTabStop(bool value)
{
    if (value == TabStop())
        return;
    // Only the Tab bit changes, and the other focus bits stay.
    const int policy = value ? FWidget->focusPolicy() | Qt::TabFocus : FWidget->focusPolicy() & ~Qt::TabFocus;
    FWidget->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy));
    Perform(CM_TABSTOPCHANGED, 0, 0);
}

int TWinControlCore::TabOrder() const
{
    QWidget* parent = FWidget->parentWidget();
    // Gives -1 for a window or a control without a parent, and below for one missing from the
    // parent's focus chain.
    if (!parent || FWidget->isWindow())
        return -1;
    const std::vector<TWinControlCore*> list = TabListOf(parent);
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControlCore::SetTabOrder(int value)
{
    const int current = TabOrder();
    if (current < 0)
        return;
    std::vector<TWinControlCore*> list = TabListOf(FWidget->parentWidget());
    // The new position is clamped to the list: in a list of three controls, 7 becomes 2 and -1
    // becomes 0.
    value = std::clamp(value, 0, static_cast<int>(list.size()) - 1);
    if (value == current)
        return;
    list.erase(list.begin() + current);
    list.insert(list.begin() + value, this);
    // why: Qt moves no widget that takes no focus, and may leave the chain as it is when asked
    // to move a widget back before another; for the moment of the reordering every widget
    // involved takes Tab, and the chain is laid anew from the parent on.
    QWidget* parent = FWidget->parentWidget();
    std::vector<QWidget*> chain{parent};
    for (TWinControlCore* control : list)
        chain.push_back(control->Widget());
    std::vector<Qt::FocusPolicy> policies;
    for (QWidget* w : chain) {
        policies.push_back(w->focusPolicy());
        if (policies.back() == Qt::NoFocus)
            w->setFocusPolicy(Qt::TabFocus);
    }
    // Linking each widget to the next, starting from the parent, lays the whole order anew: the
    // parent, then the list in its new order.
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    // The original policies come back afterwards, so widgets with NoFocus still take no focus.
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i]->setFocusPolicy(policies[i]);
}

void TWinControlCore::SetConstraints(const TSizeConstraints& value)
{
    TSizeConstraints c = value;
    // A maximum below the minimum pulls the minimum down: MinWidth 200 with MaxWidth 150 stores
    // 150 for both. A maximum of zero or less means no maximum.
    if (c.MaxWidth > 0 && c.MaxWidth < c.MinWidth)
        c.MinWidth = c.MaxWidth;
    if (c.MaxHeight > 0 && c.MaxHeight < c.MinHeight)
        c.MinHeight = c.MaxHeight;
    if (c == FConstraints)
        return;
    FConstraints = c;
    // Qt holds every later resize within these and resizes the widget now when it lies outside.
    FWidget->setMinimumSize(std::max(0, c.MinWidth), std::max(0, c.MinHeight));
    FWidget->setMaximumSize(c.MaxWidth > 0 ? c.MaxWidth : QWIDGETSIZE_MAX,
                            c.MaxHeight > 0 ? c.MaxHeight : QWIDGETSIZE_MAX);
}

// why: the widget style draws every control's edges the same way whatever the look; the value
// is kept and passed on so that controls which ask for it find it.
bool TWinControlCore::Ctl3D() const
{
    if (FParentCtl3D)
        if (const TWinControlCore* parent = Parent())
            return parent->Ctl3D();
    return FCtl3D;
}

void TWinControlCore::SetCtl3D(bool value)
{
    const bool was = Ctl3D();
    FCtl3D = value;
    FParentCtl3D = false;
    if (was == value)
        return;
    Perform(CM_CTL3DCHANGED, 0, 0);
    NotifyFollowingChildren(CM_PARENTCTL3DCHANGED, &TWinControlCore::ParentCtl3D);
}

void TWinControlCore::SetParentCtl3D(bool value)
{
    if (value == FParentCtl3D)
        return;
    const bool was = Ctl3D();
    FParentCtl3D = value;
    if (value) {
        if (const TWinControlCore* parent = Parent())
            FCtl3D = parent->Ctl3D();
        if (Ctl3D() != was) {
            Perform(CM_PARENTCTL3DCHANGED, 0, 0);
            NotifyFollowingChildren(CM_PARENTCTL3DCHANGED, &TWinControlCore::ParentCtl3D);
        }
    }
}

// Update and Repaint both paint at once, while Invalidate only schedules a paint.
void TWinControlCore::Invalidate() { ClientWidget()->update(); }
void TWinControlCore::InvalidateRect(const TRect& r) { ClientWidget()->update(r.ToQt()); }
void TWinControlCore::Update() { ClientWidget()->repaint(); }
void TWinControlCore::Repaint() { ClientWidget()->repaint(); }

TWinControl::TWinControl(TComponent* AOwner, QWidget* parent) : TQtControl<QWidget>(AOwner, parent) {}

TCustomControl::TCustomControl(TComponent* AOwner, QWidget* parent) : TQtControl<QWidget>(AOwner, parent)
{
    // Custom-painted controls draw through Paint on the Canvas.
    SetCustomPaint(true);
}

TGraphicControl::TGraphicControl(TComponent* AOwner, QWidget* parent) : TQtControl<QWidget>(AOwner, parent)
{
    SetCustomPaint(true);
    // A graphic control never takes focus, and its background is not filled before it paints.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}
