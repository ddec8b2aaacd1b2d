#pragma once
// The control base: every control of the system is a QWidget that also receives the class
// library's messages. Qt events are translated into messages in one place (DispatchEvent) and
// go through the replaceable WindowProc to WndProc, which turns them into the overridable
// operations (KeyDown, MouseDown, Paint, ...). A message that reaches DefaultHandler returns
// to Qt's own handling of the event it came from. Exceptions stop at this boundary.
//
//   TWinControlCore      the message machinery, independent of the Qt widget class
//   TQtControl<QBase>    binds it to a Qt widget class (QWidget, QAbstractScrollArea, ...)
//   TWinControl          a windowed control over QWidget
//   TCustomControl       a windowed control that paints itself on its Canvas
//   TGraphicControl      a windowless control: a small QWidget that paints itself, takes no
//                        focus and lets its parent show through where it does not paint
//
// Notifications the core generates itself, in the class library's order:
//   - CM_CONTROLLISTCHANGE / CM_CONTROLCHANGE around SetParent (insertion: LISTCHANGE(child, 1)
//     before, CHANGE(child, 1) after; removal: CHANGE(child, 0) before, LISTCHANGE(child, 0)
//     after), also when a control leaves its parent by being destroyed;
//   - CM_PARENTFONTCHANGED / CM_PARENTCOLORCHANGED before CM_FONTCHANGED / CM_COLORCHANGED
//     when the font or colour came from the parent;
//   - CM_HINTSHOW (LParam: THintInfo*) when the tool tip of a control with a Hint is due;
//   - WM_ERASEBKGND (WParam: the QPainter of the paint event, LParam 0) before WM_PAINT; a
//     child that wants its parent's background sends WParam = LParam = its painter, moved into
//     the parent's coordinates;
//   - WM_GETDLGCODE (WParam: the key) to ask whether the control wants Tab, an arrow, Return or
//     Escape; a key it does not want goes to its form as CM_DIALOGKEY, and Tab then moves the
//     focus; a key it wants stays with it and is not passed on to its parents; an unhandled
//     Alt+character goes to the form as CM_DIALOGCHAR;
//   - CM_FOCUSCHANGED (LParam: the control) to the form when a control receives the focus;
//   - WM_CONTEXTMENU (LParam: the client point, (-1, -1) from the keyboard) when a context menu
//     is asked for; a control whose OnContextPopup handles it shows none of its own;
//   - the Alt key goes to the form as CM_DIALOGKEY (VK_MENU), whatever the control wants.
// The keyboard cues a window tree hides (focus rectangles, accelerators) are its UI state:
// WM_CHANGEUISTATE travels up to the outermost control, which applies it to itself and to every
// control below it as WM_UPDATEUISTATE; WM_QUERYUISTATE answers a control's state.
// CM_DIALOGKEY, CM_DIALOGCHAR and CM_FOCUSCHANGED are passed on to every child control until
// one answers non-zero, as the class library broadcasts them.

#include "Platform/graphics/Canvas.h"
#include "Platform/core/Component.h"
#include "Platform/controls/Bevels.h"
#include "Platform/controls/ControlTypes.h"
#include "Platform/controls/Keys.h"
#include "Platform/core/Messages.h"
#include "Platform/core/Types.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <functional>
#include <map>
#include <type_traits>
#include <vector>

class QKeyEvent;

// Answers of the key-translation for a WM_IME_COMPOSITION result string.
constexpr LPARAM GCS_RESULTSTR = 0x0800;

// The keys and buttons of a mouse message's flags; Alt, which the flags lack, is asked of the keyboard.
TShiftState ShiftStateFromMouseFlags(WPARAM flags);

using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;

class TWinControlCore;
class TDragObject;
class TPopupMenu;
class TDragDockObject;

// The class library's drag and drop between controls (ControlDrag.h): the drag object an
// OnStartDrag handler may supply (else it stays null), whether a control takes a drop at a point
// (Accept), the drop, and the end with the target (null when the drag was cancelled).
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDockEvent = std::function<void(TObject* Sender, TDragDockObject*& DragObject)>;
// A context menu is asked for at a client point ((-1, -1) from the keyboard); Handled true keeps
// the control's own menu from showing.
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

// The hint record of CM_HINTSHOW. A non-zero message result cancels the hint.
struct THintInfo {
    TWinControlCore* HintControl = nullptr;
    TPoint HintPos;      // screen position of the hint window
    int HintMaxWidth = 0;
    TColor HintColor = clInfoBk;
    TRect CursorRect;    // in HintControl's client coordinates; leaving it ends the hint
    TPoint CursorPos;    // in HintControl's client coordinates
    int ReshowTimeout = 0;
    int HideTimeout = -1;
    std::string HintStr;
};

// The short hint: the text before the first "|".
std::string GetShortHint(const std::string& hint);

// Size limits of a control; 0 sets no limit. A maximum below the minimum lowers the minimum.
struct TSizeConstraints {
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;
    bool operator==(const TSizeConstraints&) const = default;
};

enum TControlStyleFlag {
    csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption, csOpaque,
    csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable, csNoStdEvents,
    csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csNeedsBorderPaint, csParentBackground,
};
using TControlStyle = TSet<TControlStyleFlag>;

class TWinControlCore : public TComponent {
public:
    TWinControlCore(TComponent* AOwner, QWidget* self);
    ~TWinControlCore() override;

    QWidget* Widget() const { return FWidget; }
    // The widget that shows the client area (the viewport of a scroll area).
    QWidget* ClientWidget() const;
    // The control of a widget (null for widgets that are not controls).
    static TWinControlCore* ControlOf(QWidget* widget);

    // The parent when it is a control; the parent widget itself is Widget()->parentWidget().
    TWinControlCore* Parent() const;
    // Moves the control into `parent` (null: out of its parent) and tells both parents, before
    // and after, through the child-list notifications. A control not explicitly hidden shows.
    void SetParent(QWidget* parent);
    void InsertControl(TWinControlCore* child) { child->SetParent(FWidget); }
    void RemoveControl(TWinControlCore* child);
    // The form this control lies on: the control of its outermost widget when that is a form.
    TWinControlCore* FormControl() const;
    virtual bool IsForm() const { return false; }

    // Every message goes through WindowProc; replace it to subclass the control, keeping the
    // previous value to pass messages on.
    TWndMethod WindowProc;
    virtual void WndProc(TMessage& message);
    // The end of the dispatch: hands a message that came from a Qt event back to Qt.
    virtual void DefaultHandler(TMessage& message);

    LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues a message for this control; it arrives through WindowProc on the GUI thread.
    void PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // From any thread: performs the message on the GUI thread and waits for its result.
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

    // Window timers by number; setting a running number restarts it. WM_TIMER carries the number.
    void SetTimer(std::uintptr_t id, unsigned milliseconds);
    void KillTimer(std::uintptr_t id);

    // Geometry relative to the parent and of the client area.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetBounds(int left, int top, int width, int height);
    TRect BoundsRect() const;
    TRect ClientRect() const;
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    TPoint ClientToScreen(TPoint p) const;
    TPoint ScreenToClient(TPoint p) const;

    bool Visible() const;
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Showing() const;
    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Focused() const;
    // True while the control handles the loss of the focus (WM_KILLFOCUS): Qt has moved the
    // focus already, but what the control made for its focus (a caret) is still its own.
    bool LosingFocus() const { return FLosingFocus; }
    bool CanFocus() const;
    void SetFocus();

    // The keyboard cues the control hides now (UISF_HIDEFOCUS, UISF_HIDEACCEL); none until its
    // window tree's UI state is first changed. A change repaints the control, and Qt's widgets
    // in the window show focus frames while the focus cue shows.
    WPARAM UIState() const { return FUIState; }
    bool HidesFocusCues() const { return (FUIState & UISF_HIDEFOCUS) != 0; }
    bool HidesAccelerators() const { return (FUIState & UISF_HIDEACCEL) != 0; }

    // The control's text (the window caption of a top-level control); CM_TEXTCHANGED follows a change.
    const std::string& Text() const { return FText; }
    void SetText(const std::string& text);

    // The hint shown as the control's tool tip ("short|long": the part before "|" is shown).
    std::string Hint() const;
    void SetHint(const std::string& hint);

    // The background colour. With ParentColor the control shows its parent's colour; setting a
    // colour ends that. The colour goes into the widget's palette (its background role).
    TColor Color() const;
    void SetColor(TColor color);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool value);

    // Whether the control shows its Hint as a tool tip. With ParentShowHint the control follows
    // its parent's ShowHint; setting ShowHint ends that. A control that shows no hint leaves the
    // tool tip to its parent. Changes arrive as CM_SHOWHINTCHANGED, and at children that follow
    // as CM_PARENTSHOWHINTCHANGED.
    bool ShowHint() const;
    void SetShowHint(bool value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value);

    // With ParentFont the widget's font is its parent's and follows it; a font set on the
    // widget ends that. Turning it off keeps the font the control has at that moment.
    bool ParentFont() const;
    void SetParentFont(bool value);

    // Whether Tab reaches the control: the tab part of its focus policy (a click still focuses
    // a control that takes clicks). CM_TABSTOPCHANGED follows a change.
    bool TabStop() const;
    void SetTabStop(bool value);
    // The control's place in its parent's tab chain, counted among the parent's controls (-1
    // without a parent control's widget); a value out of range goes to the nearest end.
    int TabOrder() const;
    void SetTabOrder(int value);

    // The reading order. With ParentBiDiMode the control follows its parent's; setting BiDiMode
    // ends that. A change arrives as CM_BIDIMODECHANGED, and at the children that follow as
    // CM_PARENTBIDIMODECHANGED. bdRightToLeft and bdRightToLeftNoAlign mirror the widget (its
    // layout direction: scroll bars and buttons on the left); the Use... tests say what a
    // control that draws or aligns by itself mirrors.
    // why: the reading order holds on every system, where the class library honoured it only
    // on systems with a Middle Eastern locale; Qt lays out right-to-left text everywhere.
    TBiDiMode BiDiMode() const;
    void SetBiDiMode(TBiDiMode value);
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool value);
    bool UseRightToLeftAlignment() const { return BiDiMode() == TBiDiMode::bdRightToLeft; }
    bool UseRightToLeftReading() const { return BiDiMode() != TBiDiMode::bdLeftToRight; }
    bool UseRightToLeftScrollBar() const;
    // The alignment as it shows: left and right exchanged with right-to-left alignment.
    TAlignment ShownAlignment(TAlignment alignment) const;

    // The menu a right click (or the menu key) pops up at the pointer when OnContextPopup did
    // not handle the request; it is forgotten when it goes.
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* menu);

    // The input method the control asks for: imDisable turns it off, imClose, imSAlpha and
    // imAlpha ask for Latin input only; ImeName is kept for whoever reads it.
    // why: an input method cannot be opened, nor one of its named modes (Hiragana, Katakana,
    // Hangul, Chinese) chosen, nor one picked by name through Qt: imOpen and those modes leave
    // the input method as it is, and ImeName selects nothing.
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode value);
    std::string ImeName;

    // The bevel ring inside the control's edge (Bevels.h): a change lays the contents out
    // inside the ring and repaints.
    const TBevels& Bevels() const { return FBevels; }
    TBevelKind BevelKind() const { return FBevels.Kind; }
    void SetBevelKind(TBevelKind value);
    TBevelCut BevelInner() const { return FBevels.Inner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return FBevels.Outer; }
    void SetBevelOuter(TBevelCut value);
    TBevelEdges BevelEdges() const { return FBevels.Edges; }
    void SetBevelEdges(TBevelEdges value);
    int BevelWidth() const { return FBevels.Width; }
    void SetBevelWidth(int value);

    // The limits the widget's size is held in (its minimum and maximum size).
    const TSizeConstraints& Constraints() const { return FConstraints; }
    void SetConstraints(const TSizeConstraints& value);

    // The three-dimensional look. With ParentCtl3D the control follows its parent's; setting
    // Ctl3D ends that. Changes arrive as CM_CTL3DCHANGED, and at children that follow as
    // CM_PARENTCTL3DCHANGED.
    // why: forms are built in code here and no form stream holds a control's properties, so
    // these values, like the others above, are kept but never streamed.
    bool Ctl3D() const;
    void SetCtl3D(bool value);
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool value);

    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle style) { FControlStyle = style; }

    void Invalidate();
    void InvalidateRect(const TRect& r);
    void Update();
    void Repaint();

    // Starts a drag of the control (ControlDrag.h): at once, or once the mouse has moved
    // `threshold` pixels (-1: the platform's distance). Nothing while another drag runs.
    void BeginDrag(bool immediate, int threshold = -1);
    // Ends the control's drag: dropped where it is, or cancelled.
    void EndDrag(bool drop);
    void CancelDrag() { EndDrag(false); }
    bool Dragging() const;
    // A drop of `source` at the client point: OnDragDrop.
    virtual void DragDrop(TObject* source, int x, int y);
    // The cursor while the control's drag is over a control that takes it.
    TCursor DragCursor = crDrag;

    TContextPopupEvent OnContextPopup;
    TStartDragEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;
    TStartDockEvent OnStartDock;
    TEndDragEvent OnEndDock;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyUp(WORD& key, TShiftState shift);
    virtual void KeyPress(char32_t& key);
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos);
    virtual void Click();
    virtual void DblClick();
    virtual void Resize();
    virtual void DoEnter();
    virtual void DoExit();
    // A context menu is asked for (WM_CONTEXTMENU): OnContextPopup.
    virtual void DoContextPopup(TPoint mousePos, bool& handled);
    void Notification(TComponent* component, TOperation operation) override;
    // Puts the input method's attribute and hints on the widget (and its focus proxy).
    void ApplyImeMode();
    // The bevels changed: by default the contents move inside the ring and the control repaints.
    virtual void BevelsChanged();
    // Paints the bevel ring along the widget's edge.
    void PaintBevels(QPainter& painter) const;
    // The drag's steps: its start (OnStartDrag), whether the control takes `source` at a client
    // point (Accept starts as whether OnDragOver is assigned; OnDragOver decides), and its end at
    // the source (OnEndDrag); the same for a dock drag (OnStartDock, OnEndDock).
    virtual void DoStartDrag(TDragObject*& dragObject);
    virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DoEndDrag(TObject* target, int x, int y);
    virtual void DoStartDock(TDragDockObject*& dragObject);
    virtual void DoEndDock(TObject* target, int x, int y);
    // The picture that follows the pointer during the control's drag (none: no picture).
    virtual QImage GetDragImage() { return {}; }
    // Paints the client area; the Canvas is bound while it runs. Called only for controls
    // that paint themselves (SetCustomPaint).
    virtual void Paint() {}
    // The WM_GETDLGCODE answer of the underlying Qt widget (0: it wants no dialog key).
    virtual LRESULT NativeDialogCode() const { return 0; }
    // Pushes a new Text into the widget (default: the window title of a top-level control).
    virtual void ApplyText(const std::string& text);
    // Takes a text the widget changed by itself, without CM_TEXTCHANGED.
    void SyncText(const std::string& text) { FText = text; }
    // Sets the colour a control starts with, without touching the palette.
    void SetInitialColor(TColor color)
    {
        FColor = color;
        FParentColor = false;
    }
    // True when the control wants `key` for itself (asks WM_GETDLGCODE).
    bool WantsDialogKey(WORD key);
    // Called by the Qt side before the widget leaves its parent for good (destruction).
    void DetachFromParent();

    // While painting: the canvas on the client area. Outside painting it measures text only.
    TCanvas& Canvas() { return FCanvas; }
    void SetCustomPaint(bool on) { FCustomPaint = on; }
    void SetClientIsViewport(bool on) { FClientIsViewport = on; }

    // The Qt side: translate an event (for the widget itself or for its viewport).
    bool DispatchEvent(QEvent* event, bool forViewport);
    virtual bool CallQtDefault(QEvent* event, bool forViewport) = 0;

private:
    friend class TControlDragTracker;
    // The control goes while its drag runs: the drag stops without calling it.
    void AbandonDrag();
    struct QtEventContext;
    bool Translate(QEvent* event, bool forViewport);
    bool TranslateKey(QEvent* event);
    bool TranslateMouse(QEvent* event);
    bool TranslateWheel(QEvent* event);
    void Deliver(TMessage& message, bool defaultIsQt);
    // The key event being translated into the message in progress, if that is one.
    const QKeyEvent* KeyEventInProgress() const;
    // Marks the Qt event in progress as handled, so that Qt does not pass it to the parent.
    void KeepEvent();
    void PaintHandler();
    bool IsClientEvent(QEvent::Type type) const;

    void BroadcastToChildren(TMessage& message);
    // The nearest control among the widget's ancestors, or null.
    TWinControlCore* ParentControl() const;
    void UpdateUIState(WPARAM change);
    // Sends `msg` to the child controls that follow this control's value (`follows`).
    void NotifyFollowingChildren(UINT msg, bool (TWinControlCore::*follows)() const);
    void DeliverParentNotification(UINT parentMsg, UINT ownMsg, bool inherited);
    bool TranslateHint(QEvent* event);

    QWidget* FWidget;
    TCanvas FCanvas;
    std::string FText;
    TColor FColor = clBtnFace;
    bool FParentColor = true;
    bool FShowHint = true;
    bool FParentShowHint = true;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    TSizeConstraints FConstraints;
    TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    bool FCustomPaint = false;
    bool FClientIsViewport = false;
    bool FClicked = false;
    bool FLosingFocus = false;
    WPARAM FUIState = 0;
    TBiDiMode FBiDiMode = TBiDiMode::bdLeftToRight;
    bool FParentBiDiMode = true;
    TPopupMenu* FPopupMenu = nullptr;
    TImeMode FImeMode = TImeMode::imDontCare;
    TBevels FBevels;
    std::map<std::uintptr_t, int> FTimers; // our number -> Qt's timer id
    QtEventContext* FEventContext = nullptr;
};

// Binds the message machinery to a Qt widget class.
template <class QBase>
class TQtControl : public QBase, public TWinControlCore {
public:
    // A parent given here is taken without child-list notifications (the control is not yet
    // complete); SetParent notifies.
    explicit TQtControl(TComponent* AOwner, QWidget* parent = nullptr) : QBase(parent), TWinControlCore(AOwner, this)
    {
        if constexpr (std::is_base_of_v<QAbstractScrollArea, QBase>)
            SetClientIsViewport(true);
    }
    // why: owned components (which may be child widgets) and the parent must hear of the
    // removal while this control is still a control, and can tell from csDestroying that it
    // goes for good.
    ~TQtControl() override
    {
        Destroying();
        DestroyComponents();
        DetachFromParent();
    }

protected:
    bool event(QEvent* e) override
    {
        // why: while the control part is being destroyed (its components with it), Qt still
        // tells the widget of children leaving; those events are Qt's alone.
        if (ComponentState().Contains(csDestroying))
            return QBase::event(e);
        return DispatchEvent(e, false);
    }

    // Tab moves the focus unless the control wants it (WM_GETDLGCODE).
    bool focusNextPrevChild(bool next) override
    {
        if (QBase::hasFocus() && WantsDialogKey(0x09))
            return false;
        return QWidget::focusNextPrevChild(next);
    }

    bool CallQtDefault(QEvent* e, bool forViewport) override
    {
        if constexpr (std::is_base_of_v<QAbstractScrollArea, QBase>) {
            if (forViewport)
                return QBase::viewportEvent(e);
        }
        (void)forViewport;
        return QBase::event(e);
    }
};

// A scroll area whose viewport is the client area: its paint, mouse, wheel and size events
// arrive as messages in viewport coordinates.
template <class QBase = QAbstractScrollArea>
class TQtScrollControl : public TQtControl<QBase> {
public:
    using TQtControl<QBase>::TQtControl;

protected:
    bool viewportEvent(QEvent* e) override
    {
        if (this->ComponentState().Contains(csDestroying))
            return QBase::viewportEvent(e);
        return this->DispatchEvent(e, true);
    }
};

class TWinControl : public TQtControl<QWidget> {
public:
    explicit TWinControl(TComponent* AOwner, QWidget* parent = nullptr);
};

class TCustomControl : public TQtControl<QWidget> {
public:
    explicit TCustomControl(TComponent* AOwner, QWidget* parent = nullptr);
};

class TGraphicControl : public TQtControl<QWidget> {
public:
    explicit TGraphicControl(TComponent* AOwner, QWidget* parent = nullptr);
};
