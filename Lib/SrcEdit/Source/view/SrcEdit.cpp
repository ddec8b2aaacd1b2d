// The editor control: construction, properties, events, text access and window messages.

#include "SrcEdit/Source/view/SrcEdit.h"

#include "SrcEdit/Source/view/SrcEditScopes.h"
#include "SrcEdit/Source/view/SrcEditScrollBar.h"

#include "Platform/controls/Menus.h"
#include "Platform/text/TextUtils.h"

#include <QPaintEvent>
#include <algorithm>
#include <cstring>

TCustomSrcEdit::TCustomSrcEdit(TComponent* AOwner, QWidget* parent)
    : TQtScrollControl<QAbstractScrollArea>(AOwner, parent)
{
    // Each change to the line store is forwarded to an editor handler. The destructor clears these
    // hooks again before the members die.
    FLines = std::make_unique<TSrcEditStringList>();
    FLines->OnChanging = [this](TObject*) { HandleLinesChanging(); };
    FLines->OnChange = [this](TObject*) { AfterLinesChanged(); };
    FLines->OnCleared = [this](TObject*) { HandleLinesCleared(); };
    FLines->OnLinesDeleted = [this](TObject*, int index, int count) { HandleLinesDeleted(index, count); };
    FLines->OnLinesInserted = [this](TObject*, int index, int count) { HandleLinesInserted(index, count); };
    FLines->OnLinesPut = [this](TObject*, int index, int count) { HandleLinePut(index, count); };
    FLines->OnLinesLoaded = [this](TObject*, int index, int count) { HandleLinesLoaded(index, count); };

    FUndoList = std::make_unique<TSrcEditUndoList>();
    FRedoList = std::make_unique<TSrcEditUndoList>();
    // Both lists share one handler, which receives the list that changed as its argument.
    FUndoList->OnItemAdded = [this](TObject* list) { HandleUndoItemAdded(list); };
    FRedoList->OnItemAdded = [this](TObject* list) { HandleUndoItemAdded(list); };

    FSelectedColor = std::make_unique<TSrcSelectedColor>();
    FSelectedColor->OnChange = [this](TObject*) { HandleSelectedColorChange(); };
    FBookMarkOpt = std::make_unique<TSrcBookMarkOpt>(this);
    FBookMarkOpt->OnChange = [this](TObject*) { HandleBookmarkOptChange(); };
    FGutter = std::make_unique<TSrcGutter>();
    FGutter->OnChange = [this](TObject*) { HandleGutterChange(); };
    FGutterWidth = FGutter->Width();
    FWordWrapGlyph = std::make_unique<TSrcGlyph>("SrcEditWrapped", clLime);
    FWordWrapGlyph->OnChange = [this](TObject*) { HandleWordWrapGlyphChange(); };
    // The text starts two units past the gutter width.
    FTextOffset = FGutterWidth + 2;

    SetControlStyle(ControlStyle() + TControlStyle{csOpaque, csSetCaption, csNeedsBorderPaint});
    resize(200, 150);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // why: the cursor follows the pointer over the selection and the gutter without a button down.
    viewport()->setMouseTracking(true);
    // Text dragged from editors is always taken; dropped files only with eoDropFiles.
    viewport()->setAcceptDrops(true);
    SetColor(clWindow);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    SetCustomPaint(true);

    SetDefaultFont(FFontDummy);
    FTextDrawer = std::make_unique<TheTextDrawer>(TFontStyles{}, &FFontDummy);
    FFont.Assign(FFontDummy);
    // The change hook is attached only after the font has been assigned. HandleFontChange is
    // therefore called explicitly below, once the scroll bars exist.
    FFont.OnChange = [this](TObject*) { HandleFontChange(); };
    SetParentFont(false);

    ApplyBorderStyle();
    FKbdHandler = std::make_unique<TSrcEditKbdHandler>();
    FKeystrokes = std::make_unique<TSrcEditKeyStrokes>(this);
    FMarkList = std::make_unique<TSrcEditMarkList>(this);
    FMarkList->OnChange = [this](TObject*) { HandleMarkListChange(); };
    LoadDefaultKeystrokes();
    FOptions = SrcEditDefaultOptions;
    setVerticalScrollBar(new TSrcEditScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new TSrcEditScrollBar(Qt::Horizontal, this));
    ConnectScrollBars();
    HandleFontChange();
    SetState(sfHandleAllocated, true);
    // The window metrics are computed last, when font, scroll bars and handle state are all set.
    RecalcWindowMetrics(true);
}

TCustomSrcEdit::~TCustomSrcEdit()
{
    // This flag makes Notification skip HighlighterChanged while the editor is being torn down.
    SetState(sfDestroying, true);
    try {
        SetHighlighter(nullptr);
    } catch (...) {
        // invariant: destructors never throw.
    }
    KillTimer(SrcEditCaretTimer);
    StopRangeScanTimer();
    StopAutoScroll();
    HideScrollHint();
    // why: the members below die after this body; nothing may call back into a half-gone editor.
    FLines->OnChanging = nullptr;
    FLines->OnChange = nullptr;
    FLines->OnCleared = nullptr;
    FLines->OnLinesDeleted = nullptr;
    FLines->OnLinesInserted = nullptr;
    FLines->OnLinesPut = nullptr;
    FLines->OnLinesLoaded = nullptr;
    FUndoList->OnItemAdded = nullptr;
    FRedoList->OnItemAdded = nullptr;
    FMarkList->OnChange = nullptr;
    FGutter->OnChange = nullptr;
    FBookMarkOpt->OnChange = nullptr;
    FSelectedColor->OnChange = nullptr;
    FWordWrapGlyph->OnChange = nullptr;
    FFont.OnChange = nullptr;
    // The marks are cleared while the hooks above are already gone, so clearing them calls no
    // editor handler.
    FMarkList->ClearAll();
    FWordWrapPlugin.reset();
}

int TCustomSrcEdit::LineLength(int line) const
{
    // Lines are 1-based here, but the line store is 0-based. The result is the size of the stored
    // line.
    return static_cast<int>(FLines->LineView(line - 1).size());
}

// ---- properties

void TCustomSrcEdit::SetActiveLineColor(TColor value)
{
    if (value == FActiveLineColor)
        return;
    FActiveLineColor = value;
    // Only the caret's line shows the active line colour, so only that line is repainted.
    InvalidateTextRows(FCaret.LineNumber, FCaret.LineNumber);
}

void TCustomSrcEdit::SetBorderStyle(TBorderStyle value)
{
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    ApplyBorderStyle();
}

void TCustomSrcEdit::ApplyBorderStyle()
{
    if (FBorderStyle == TBorderStyle::bsSingle) {
        // The three-dimensional look sinks the client area; without it a flat line surrounds it.
        setFrameShape(Ctl3D() ? QFrame::StyledPanel : QFrame::Box);
        setFrameShadow(Ctl3D() ? QFrame::Sunken : QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameShape(QFrame::NoFrame);
    }
}

void TCustomSrcEdit::SetExtraLineSpacing(int value)
{
    if (value == FExtraLineSpacing)
        return;
    FExtraLineSpacing = value;
    // The extra spacing is part of the line height, which the font handler recomputes.
    HandleFontChange();
}

void TCustomSrcEdit::SetHideSelection(bool value)
{
    if (value == FHideSelection)
        return;
    FHideSelection = value;
    InvalidateSelectionRows();
}

void TCustomSrcEdit::SetInsertCaret(TSrcEditCaretType value)
{
    if (value == FInsertCaret)
        return;
    FInsertCaret = value;
    CreateCaretShape();
}

void TCustomSrcEdit::SetOverwriteCaret(TSrcEditCaretType value)
{
    if (value == FOverwriteCaret)
        return;
    FOverwriteCaret = value;
    CreateCaretShape();
}

void TCustomSrcEdit::SetInsertMode(bool value)
{
    if (value == FInsertMode)
        return;
    FInsertMode = value;
    // No caret is made while designing, but the status change is noted in both cases.
    if (!ComponentState().Contains(csDesigning))
        CreateCaretShape();
    NoteStatusChange(scInsertMode);
}

void TCustomSrcEdit::SetKeystrokes(const TSrcEditKeyStrokes* value)
{
    if (!value)
        FKeystrokes->Clear();
    else
        FKeystrokes->Assign(*value);
}

void TCustomSrcEdit::SetPopupMenu(TPopupMenu* menu)
{
    if (menu == FPopupMenu)
        return;
    if (FPopupMenu)
        RemoveFreeNotification(FPopupMenu);
    FPopupMenu = menu;
    // Registering for free notification makes Notification clear FPopupMenu when the menu is
    // destroyed.
    if (FPopupMenu)
        FreeNotification(FPopupMenu);
}

void TCustomSrcEdit::SetMaxScrollWidth(int value)
{
    // The width is clamped to the range 1 to 2147483646.
    value = std::clamp(value, 1, 2147483646);
    if (value == FMaxScrollWidth)
        return;
    FMaxScrollWidth = value;
    // The scroll bars are refreshed only with eoScrollPastEol; without that option they are left
    // as they are.
    if (FOptions.Contains(eoScrollPastEol))
        RefreshScrollBars();
}

void TCustomSrcEdit::SetMaxUndo(int value)
{
    // A negative limit is ignored. Any other value applies to undo and redo alike.
    if (value < 0)
        return;
    FUndoList->SetMaxEntries(value);
    FRedoList->SetMaxEntries(value);
}

void TCustomSrcEdit::SetReadOnly(bool value)
{
    if (value == FReadOnly)
        return;
    FReadOnly = value;
    NoteStatusChange(scReadOnly);
}

void TCustomSrcEdit::SetRightEdge(int value)
{
    if (value == FRightEdge)
        return;
    FRightEdge = value;
    InvalidateClient();
}

void TCustomSrcEdit::SetRightEdgeColor(TColor value)
{
    if (value == FRightEdgeColor)
        return;
    FRightEdgeColor = value;
    if (HandleAllocated()) {
        // Only a three-unit strip around the edge line is repainted. With an edge of 80, a char
        // width of 8 and a text offset of 30, x is 670 and the strip runs from 669 to 672.
        const int x = FRightEdge * FCharWidth + FTextOffset;
        InvalidateArea(Rect(x - 1, 0, x + 2, ClientHeight()), false);
    }
}

void TCustomSrcEdit::SetScrollBars(TScrollStyle value)
{
    if (value == FScrollBars)
        return;
    FScrollBars = value;
    RefreshScrollBars();
    InvalidateClient();
}

void TCustomSrcEdit::SetSearchEngine(TSrcEditSearchCustom* value)
{
    if (value == FSearchEngine)
        return;
    if (FSearchEngine)
        RemoveFreeNotification(FSearchEngine);
    FSearchEngine = value;
    if (value)
        FreeNotification(value);
}

void TCustomSrcEdit::SetSelectionMode(TSrcSelectionMode value)
{
    if (value == FSelectionMode)
        return;
    FSelectionMode = value;
    SetActiveSelectionMode(value);
}

void TCustomSrcEdit::SetTabWidth(int value)
{
    // The tab width is clamped to 1 through 256, and 256 is also the largest value the word-wrap
    // cut logic allows for.
    value = std::clamp(value, 1, 256);
    if (value == FTabWidth)
        return;
    FTabWidth = value;
    FLines->SetTabWidth(value);
    InvalidateClient();
    if (FWordWrapPlugin) {
        // A new tab width changes the expanded lines and so the rows of each line. The rows are
        // rebuilt, and the gutter is repainted because its row numbering can shift.
        FWordWrapPlugin->Rewrap();
        InvalidateWholeGutter();
    }
}

void TCustomSrcEdit::Loaded()
{
    TQtScrollControl<QAbstractScrollArea>::Loaded();
    // The gutter and scroll bars are brought up to date once all streamed properties are in place.
    HandleGutterChange();
    RefreshScrollBars();
}

void TCustomSrcEdit::SetName(const std::string& name)
{
    // why: while a form is designed, an editor whose text is still its name keeps showing it.
    const bool textIsName = ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading) &&
                            TrimRight(GetAllText()) == Name();
    // The comparison is made before the rename, since it needs the old name.
    TQtScrollControl<QAbstractScrollArea>::SetName(name);
    if (textIsName)
        SetAllText(name);
}

// ---- text access

std::string TCustomSrcEdit::GetCaretLineText() const
{
    if (FCaret.LineNumber < 1 || FCaret.LineNumber > LineCount())
        return {};
    return LineText(FCaret.LineNumber);
}

void TCustomSrcEdit::SetCaretLineText(const std::string& text)
{
    if (FCaret.LineNumber >= 1 && FCaret.LineNumber <= std::max(1, LineCount()))
        FLines->Put(FCaret.LineNumber - 1, text);
}

TSrcCharSet TCustomSrcEdit::GetIdentifierChars() const
{
    if (FHighlighter)
        return FHighlighter->IdentifierChars();
    // Without a highlighter, bytes 33 to 255 count as identifier characters. This leaves space and
    // the bytes below it as the only separators, which is also what word wrap breaks at.
    return CharRange(33, 255);
}

void TCustomSrcEdit::SetContentModified(bool value)
{
    if (value == FModified)
        return;
    FModified = value;
    // Marking the text unmodified (saved) pushes a group break first. Edits made after the save
    // then don't join one undo step with those made before.
    if (!value && FOptions.Contains(eoGroupUndo) && FUndoList->HasItems())
        FUndoList->AddGroupBreak();
    FUndoList->SetSavedStateMark(!value);
    NoteStatusChange(scModified);
}

void TCustomSrcEdit::ResetContents()
{
    FLines->Clear();
    FMarkList->ClearAll();
    FUndoList->Clear();
    FRedoList->Clear();
    // The lists are already empty here, so no group break is added. The saved mark is set on an
    // empty history.
    SetContentModified(false);
}

// ---- option objects

void TCustomSrcEdit::HandleSelectedColorChange()
{
    InvalidateSelectionRows();
}

void TCustomSrcEdit::HandleBookmarkOptChange()
{
    InvalidateWholeGutter();
}

void TCustomSrcEdit::HandleMarkListChange()
{
    // why: a bookmark taken out of the list belongs to whoever took it, who may delete it; the
    // editor must not jump to it, remove it or delete it again later.
    for (TSrcEditMark*& mark : FBookmarks)
        if (mark && !FMarkList->Contains(mark))
            mark = nullptr;
    InvalidateWholeGutter();
}

void TCustomSrcEdit::HandleWordWrapGlyphChange()
{
    if (!ComponentState().Contains(csLoading))
        InvalidateWholeGutter();
}

void TCustomSrcEdit::Notification(TComponent* component, TOperation operation)
{
    TQtScrollControl<QAbstractScrollArea>::Notification(component, operation);
    // The base class sees every notification first. Only removals with a component go further.
    if (operation != TOperation::opRemove || !component)
        return;
    if (component == FSearchEngine)
        FSearchEngine = nullptr;
    if (component == FPopupMenu)
        FPopupMenu = nullptr;
    if (component == FHighlighter) {
        // why: the highlighter is already half destroyed; its hook chain must not be touched.
        FHighlighter = nullptr;
        if (!State(sfDestroying))
            HighlighterChanged(nullptr);
    }
    if (component == FBookMarkOpt->BookmarkImages()) {
        // The images are dropped from the options so the gutter stops drawing from a destroyed
        // list.
        FBookMarkOpt->SetBookmarkImages(nullptr);
        InvalidateWholeGutter();
    }
}

// ---- events

void TCustomSrcEdit::FireChange()
{
    if (OnChange)
        OnChange(this);
}

void TCustomSrcEdit::FireClearBookmark(TSrcEditMark*& mark)
{
    if (OnClearBookmark)
        OnClearBookmark(this, mark);
}

void TCustomSrcEdit::FireCommandProcessed(TSrcEditorCommand& command, char32_t& aChar, void* data)
{
    if (OnCommandProcessed)
        OnCommandProcessed(this, command, aChar, data);
}

void TCustomSrcEdit::FirePaint()
{
    if (!OnPaint)
        return;
    // The handler gets a canvas set to the editor's font and background colour.
    Canvas().Font().Assign(FFont);
    Canvas().Brush().SetColor(Color());
    OnPaint(this, Canvas());
}

void TCustomSrcEdit::FirePlaceBookmark(TSrcEditMark*& mark)
{
    if (OnPlaceBookmark)
        OnPlaceBookmark(this, mark);
}

void TCustomSrcEdit::FireProcessCommand(TSrcEditorCommand& command, char32_t& aChar, void* data)
{
    // Commands from ecUserFirst up go only to OnProcessUserCommand. All others go only to
    // OnProcessCommand.
    if (command >= ecUserFirst) {
        if (OnProcessUserCommand)
            OnProcessUserCommand(this, command, aChar, data);
    } else if (OnProcessCommand) {
        OnProcessCommand(this, command, aChar, data);
    }
}

TSrcReplaceAction TCustomSrcEdit::FireReplaceText(const std::string& search, const std::string& replace, int line,
                                                  int column)
{
    // With no handler the answer is raCancel, so a replace without an OnReplaceText handler
    // replaces nothing.
    TSrcReplaceAction action = TSrcReplaceAction::raCancel;
    if (OnReplaceText)
        OnReplaceText(this, search, replace, line, column, action);
    return action;
}

bool TCustomSrcEdit::FireSpecialLineColors(int line, TColor& fg, TColor& bg)
{
    bool special = false;
    if (OnSpecialLineColors)
        OnSpecialLineColors(this, line, special, fg, bg);
    return special;
}

void TCustomSrcEdit::FireStatusChange()
{
    if (!OnStatusChange)
        return;
    // The pending changes are copied and reset before the handler runs, so changes noted during it
    // are reported next time. With no handler, they stay pending.
    const TSrcStatusChanges changes = FStatusChanges;
    FStatusChanges = {};
    OnStatusChange(this, changes);
}

// ---- focus

void TCustomSrcEdit::AddFocusControl(TWinControlCore* control)
{
    // Null values and duplicates are ignored, so each control is listed at most once.
    if (control && std::find(FFocusList.begin(), FFocusList.end(), control) == FFocusList.end())
        FFocusList.push_back(control);
}

void TCustomSrcEdit::RemoveFocusControl(TWinControlCore* control)
{
    FFocusList.erase(std::remove(FFocusList.begin(), FFocusList.end(), control), FFocusList.end());
}

void TCustomSrcEdit::SetFocus()
{
    // The most recently added focus control takes the focus in place of the editor.
    if (!FFocusList.empty())
        FFocusList.back()->SetFocus();
    else
        TQtScrollControl<QAbstractScrollArea>::SetFocus();
}

void TCustomSrcEdit::HandleFocusGained()
{
    DispatchCommand(ecFocusGained, 0, nullptr);
    CreateCaretShape();
    // A selection hidden while unfocused is redrawn now that the editor has the focus.
    if (FHideSelection && HasSelection())
        InvalidateSelectionRows();
}

void TCustomSrcEdit::HandleFocusLost()
{
    // why: a window that takes the focus (a dialog, a menu) takes the mouse with it; the release
    // of the button will not come here, so selecting and auto-scrolling end now.
    if (FMouseCaptured)
        SetMouseCapture(false);
    DispatchCommand(ecFocusLost, 0, nullptr);
    // The caret stays if the editor still has the focus or FShowCaretUnfocused is set.
    if (!Focused() && !FShowCaretUnfocused) {
        HideCaret();
        if (FHideSelection && HasSelection())
            InvalidateSelectionRows();
    }
}

// ---- messages

void TCustomSrcEdit::WndProc(TMessage& message)
{
    using Base = TQtScrollControl<QAbstractScrollArea>;
    switch (message.Msg) {
    case CM_PARENTFONTCHANGED:
        Base::WndProc(message);
        FollowParentFont();
        return;
    case CM_CTL3DCHANGED:
    case CM_PARENTCTL3DCHANGED:
        Base::WndProc(message);
        ApplyBorderStyle();
        return;
    case WM_GETDLGCODE:
        Base::WndProc(message);
        // Arrows and characters are always requested. Tab and all other keys are requested only
        // with FWantTabs and FWantReturns.
        message.Result |= DLGC_WANTARROWS | DLGC_WANTCHARS;
        if (FWantTabs)
            message.Result |= DLGC_WANTTAB;
        if (FWantReturns)
            message.Result |= DLGC_WANTALLKEYS;
        return;
    case WM_GETTEXT: {
        // WParam: the room in the buffer, LParam: the buffer.
        auto* buffer = reinterpret_cast<char*>(message.LParam);
        const auto room = static_cast<size_t>(message.WParam);
        message.Result = 0;
        if (!buffer || room == 0)
            return;
        const std::string text = GetAllText();
        // One byte of the buffer is kept for the terminator. With room 5 and text "abcdefg",
        // "abcd" is copied and 4 is returned.
        const size_t n = std::min(text.size(), room - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        message.Result = static_cast<LRESULT>(n);
        return;
    }
    case WM_GETTEXTLENGTH:
        message.Result = static_cast<LRESULT>(FLines->TextSize());
        return;
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const char*>(message.LParam);
        message.Result = 0;
        // A null pointer sets empty text. Result stays 0 if SetAllText throws and becomes -1 only
        // once it returns.
        SetAllText(text ? std::string_view(text) : std::string_view());
        message.Result = -1;
        return;
    }
    case WM_COPY:
        CopySelectionToClipboard();
        message.Result = 1;
        return;
    case WM_CUT:
        if (!ReadOnly())
            CutSelectionToClipboard();
        message.Result = 1;
        return;
    case WM_PASTE:
        if (!ReadOnly())
            PasteClipboard();
        message.Result = 1;
        return;
    case WM_CLEAR:
        if (!ReadOnly())
            SetSelectedText({});
        return;
    case WM_UNDO:
        UndoLastChange();
        return;
    case WM_ERASEBKGND:
        message.Result = 1; // painting covers every pixel
        return;
    case WM_SIZE:
        Base::WndProc(message);
        RecalcWindowMetrics(false);
        // A scroll to the caret that was waiting for the window size is carried out now that the
        // size is known.
        if (FScrollCaretPending)
            ScrollCaretIntoViewEx(FScrollCaretCentred);
        return;
    case WM_SETFOCUS:
        Base::WndProc(message);
        HandleFocusGained();
        return;
    case WM_KILLFOCUS:
        Base::WndProc(message);
        HandleFocusLost();
        return;
    case WM_IME_COMPOSITION:
        // The committed text comes only when the GCS_RESULTSTR bit is set. WParam then points at a
        // std::string, which is passed on as the command's data.
        if ((message.LParam & GCS_RESULTSTR) != 0 && message.WParam != 0) {
            // why: the input method delivers its text once, as this committed string; no
            // character messages follow it that would have to be swallowed.
            const std::string text = *reinterpret_cast<const std::string*>(message.WParam);
            if (!text.empty())
                DispatchCommand(ecImeStr, 0, const_cast<char*>(text.c_str()));
        }
        Base::WndProc(message);
        return;
    case WM_SYSCHAR:
        // Alt+Backspace ends here and does not reach the base handler.
        if (message.WParam == VK_BACK && (message.LParam & KF_ALTDOWN_BIT) != 0)
            return;
        Base::WndProc(message);
        return;
    case WM_TIMER:
        if (message.WParam == SrcEditCaretTimer) {
            CaretBlinkTick();
            return;
        }
        if (message.WParam == SrcEditScrollTimer) {
            AutoScrollTick();
            return;
        }
        if (message.WParam == SrcEditRangeScanTimer) {
            RangeScanTick();
            return;
        }
        // Timers other than the editor's three go to the base handler.
        Base::WndProc(message);
        return;
    case WM_HSCROLL:
    case WM_VSCROLL: {
        // The low 16 bits hold the scroll code and the bits above hold the position. (50 << 16) |
        // 5 gives code 5, position 50.
        const int code = static_cast<int>(message.WParam & 0xFFFF);
        const int position = static_cast<int>(message.WParam >> 16);
        if (message.Msg == WM_HSCROLL)
            HandleHorizontalScroll(code, position);
        else
            HandleVerticalScroll(code, position);
        message.Result = 0;
        return;
    }
    case WM_MOUSEWHEEL:
        HandleMouseWheel(message);
        return;
    case WM_DROPFILES:
        // WParam points at the dropped-file list. A zero WParam is ignored.
        if (message.WParam != 0)
            HandleDropFiles(*reinterpret_cast<const TSrcDroppedFiles*>(message.WParam));
        message.Result = 0;
        return;
    case WM_PAINT: {
        const auto* event = reinterpret_cast<const QPaintEvent*>(message.LParam);
        // Without a paint event the whole client area is taken as the paint rectangle.
        FPaintRect = event ? TRect::FromQt(event->rect()) : ClientRect();
        if (RangeScanPending() && FLineHeight > 0) {
            // Ranges are scanned up to the last line that the paint reaches. With first visible
            // row 10, a bottom of 95 and a line height of 16, the last row is 10 + 6 = 16. The row
            // is held to the row count, turned into a 1-based line and then into a 0-based index.
            // The height check guards the division.
            const int lastRow = FFirstVisibleRow + (FPaintRect.Bottom + FLineHeight - 1) / FLineHeight;
            ScanRangesTo(RowToLine(std::min(lastRow, DisplayRowCount())) - 1);
        }
        Base::WndProc(message);
        return;
    }
    default:
        Base::WndProc(message);
        return;
    }
}

QVariant TCustomSrcEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImCursorRectangle: {
        // The composition window stands at the caret.
        const TPoint p = DisplayPointToClient(CaretDisplayPoint());
        // The rectangle is at least one unit each way, so the input method always gets a non-empty
        // area. It is then mapped from viewport to widget coordinates.
        QRect r(p.X, p.Y, std::max(FCharWidth, 1), std::max(FLineHeight, 1));
        return QRect(viewport()->mapTo(this, r.topLeft()), r.size());
    }
    case Qt::ImFont:
        return FFont.ToQFont();
    case Qt::ImEnabled:
        // The input method is enabled only when the editor is not read-only.
        return !ReadOnly();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
