// The completion pop-up window: lists, filtering, selection, keys, mouse, sizing, placement
// and painting.

#include "SrcEdit/Source/completion/SrcEditCompletionForm.h"

#include "SrcEdit/Source/view/SrcEdit.h"

#include "Platform/text/TextChars.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace {

// The frame of a list: a sizing frame when the user may resize it, else a thinner one.
constexpr int SizingFrame = 3;
constexpr int FixedFrame = 2;
// The wheel delta that counts as one step: DoMouseWheel adds deltas into FWheelRemainder and moves
// only per whole multiple of this, so three deltas of 40 make one step, on the third.
constexpr int WheelStep = 120;

// The keys a shown list takes for itself (they must not run a shortcut of the window).
bool IsListKey(WORD key)
{
    // HandleKeyDown returns false for any key not listed here, and the ShortcutOverride branch of
    // eventFilter accepts these keys so they come back as key presses to this window.
    switch (key) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_DELETE:
        return true;
    default:
        return false;
    }
}

char FoldAscii(char c)
{
    // Only 'A' to 'Z' are folded; any other byte, each byte of a multi-byte UTF-8 character
    // included, is compared unchanged, so outside AnsiStrings "É" and "é" differ.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first `count` characters of a UTF-8 text (all of it when shorter).
std::string_view LeadingChars(std::string_view text, size_t count)
{
    // end moves one character start per step and stops at the text's end; for "héllo" and a count
    // of 2 the result is "hé", three bytes.
    size_t end = 0;
    for (size_t n = 0; n < count && end < text.size(); ++n)
        end = TextChars::NextCharStart(text, end);
    return text.substr(0, end);
}

size_t CharCount(std::string_view text)
{
    // Counts character starts by stepping with NextCharStart; an empty text gives 0.
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i = TextChars::NextCharStart(text, i))
        ++n;
    return n;
}

} // namespace

TSrcBaseCompletionProposalForm::TSrcBaseCompletionProposalForm(TComponent* AOwner) : TCustomControl(AOwner, nullptr)
{
    // why: a tool-tip window is never activated, by the platform or by a window manager, so the
    // editor keeps the focus and its window the active caption (no activation to pass on to the
    // owner form); it has no task-bar button either, and its shadow is the window manager's
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    FTitleFont.SetStyle({fsBold});
    FTitleFont.SetColor(clBtnText);
    // A change to either font recomputes the line and title heights, so item layout and window
    // sizing follow the font.
    FFont.OnChange = [this](TObject*) { RecalcMetrics(); };
    FTitleFont.OnChange = [this](TObject*) { RecalcMetrics(); };
    // User moves of the bar reach ScrollBarMoved; AdjustScrollBar and ScrollTo block its signals
    // while they set it, so their own changes do not move the selection.
    FScrollBar = new QScrollBar(Qt::Vertical, this);
    FScrollBar->setFocusPolicy(Qt::NoFocus);
    QObject::connect(FScrollBar, &QScrollBar::valueChanged, [this](int value) { ScrollBarMoved(value); });
    // The metrics must be known before the first resize, whose height is FNbLinesInWindow lines
    // plus the title plus a frame on both sides.
    RecalcMetrics();
    resize(260, FLineHeight * FNbLinesInWindow + FTitleHeight + 2 * FrameSize());
}

TSrcBaseCompletionProposalForm::~TSrcBaseCompletionProposalForm()
{
    // The filter is taken off the editor's widgets before the form goes, and the font handlers are
    // cleared so no later font change calls RecalcMetrics on this form.
    RemoveEditorFilter();
    FFont.OnChange = nullptr;
    FTitleFont.OnChange = nullptr;
    if (FImages)
        FImages->UnRegisterChanges(FImagesLink);
}

void TSrcBaseCompletionProposalForm::Notification(TComponent* component, TOperation operation)
{
    // Pairs with FreeNotification in SetImages: once the image list is removed, painting and
    // measuring get a null list instead of a freed one.
    TCustomControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FImages)
        FImages = nullptr;
}

// ---- lists

void TSrcBaseCompletionProposalForm::SetItemList(const TStrings& items)
{
    // The copy replaces all items, the line mapping goes back to every item, and the typed text is
    // applied again so filtering and selection follow the new items.
    FItemList.Assign(items);
    AssignAllItems();
    SetCurrentString(FCurrentString);
}

std::string TSrcBaseCompletionProposalForm::AssignedText(int line) const
{
    // line is a shown line; it is mapped through FAssigned to an item, and a line outside the list
    // gives an empty string.
    if (line < 0 || line >= AssignedCount())
        return {};
    return FItemList.Get(FAssigned[static_cast<size_t>(line)]);
}

void TSrcBaseCompletionProposalForm::AssignAllItems()
{
    // Builds the identity mapping (four items give 0,1,2,3) and pulls the selection back to the
    // last line, or to 0 when there are no items.
    FAssigned.resize(static_cast<size_t>(FItemList.Count()));
    for (size_t i = 0; i < FAssigned.size(); ++i)
        FAssigned[i] = static_cast<int>(i);
    FPosition = std::min(FPosition, std::max(0, AssignedCount() - 1));
}

int TSrcBaseCompletionProposalForm::LogicalIndex(int line) const
{
    // Without LimitToMatchedText, Refilter is not run and lines are items; with it, a line outside
    // the filtered list gives -1.
    if (!LimitToMatchedText)
        return line;
    return line >= 0 && line < AssignedCount() ? FAssigned[static_cast<size_t>(line)] : -1;
}

// ---- typing and selection

bool TSrcBaseCompletionProposalForm::Matches(int index) const
{
    // The text tested against what was typed is the insert-list entry (empty when the insert list
    // is shorter), the pretty line without its formatting, or the item itself.
    std::string compared;
    if (UseInsertList)
        compared = index < FInsertList.Count() ? FInsertList.Get(index) : std::string();
    else if (UsePrettyText)
        compared = StripPrettyText(FItemList.Get(index));
    else
        compared = FItemList.Get(index);
    const std::string_view typed = FCurrentString;
    // Takes as many characters of the candidate as the typed text has, then compares them
    // locale-aware; without CaseSensitive both sides are lower-cased first, so typed "ab" matches
    // "Abc" through its head "Ab".
    if (AnsiStrings) {
        // why: characters, not bytes, are compared, so that a multi-byte character is never split
        const std::string_view head = LeadingChars(compared, CharCount(typed));
        const QString a = QString::fromUtf8(head.data(), static_cast<qsizetype>(head.size()));
        const QString b = QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size()));
        return CaseSensitive ? QString::localeAwareCompare(a, b) == 0
                             : QString::localeAwareCompare(a.toLower(), b.toLower()) == 0;
    }
    // A byte-wise prefix test: a candidate shorter than the typed text cannot match, and an empty
    // typed text matches every item.
    if (compared.size() < typed.size())
        return false;
    if (CaseSensitive)
        return std::equal(typed.begin(), typed.end(), compared.begin());
    return std::equal(typed.begin(), typed.end(), compared.begin(),
                      [](char a, char b) { return FoldAscii(a) == FoldAscii(b); });
}

void TSrcBaseCompletionProposalForm::SetCurrentString(const std::string& text)
{
    // The text is kept for every display type, but only a code list filters or moves its
    // selection; with LimitToMatchedText the list is rebuilt, otherwise the first matching item is
    // selected.
    FCurrentString = text;
    if (FDisplayType != SrcCompletionType::ctCode)
        return;
    if (LimitToMatchedText) {
        Refilter();
        return;
    }
    // When no item matches, the first item is selected.
    int first = 0;
    for (int i = 0; i < FItemList.Count(); ++i)
        if (Matches(i)) {
            first = i;
            break;
        }
    SetPosition(first);
}

void TSrcBaseCompletionProposalForm::Refilter()
{
    // Keeps the matching items in their order and puts selection and scroll back at the top; when
    // nothing matches, FAssigned is empty and FireChange reports nothing.
    FAssigned.clear();
    for (int i = 0; i < FItemList.Count(); ++i)
        if (Matches(i))
            FAssigned.push_back(i);
    FPosition = 0;
    FTopLine = 0;
    AdjustScrollBar();
    FireChange();
    update();
}

void TSrcBaseCompletionProposalForm::SetPosition(int line)
{
    // why: a line before the first would select nothing and index outside the list; it selects
    // the first line instead.
    line = std::max(line, 0);
    // Choosing the current line or one past the end does nothing, not even a change event.
    if (line == FPosition || line >= AssignedCount())
        return;
    FPosition = line;
    if (FPosition < FTopLine)
        ScrollTo(FPosition);
    else if (FPosition > FTopLine + FNbLinesInWindow - 1)
        ScrollTo(FPosition - FNbLinesInWindow + 1);
    FireChange();
    update();
}

void TSrcBaseCompletionProposalForm::MoveLine(int delta)
{
    SetPosition(std::clamp(FPosition + delta, 0, std::max(0, AssignedCount() - 1)));
}

void TSrcBaseCompletionProposalForm::FireChange()
{
    // Reports only for a shown code list that has lines, and passes the item index of the selected
    // line, not the line.
    if (OnChange && PopupVisible() && FDisplayType == SrcCompletionType::ctCode && AssignedCount() > 0)
        OnChange(Sender(), LogicalIndex(FPosition));
}

// ---- appearance

void TSrcBaseCompletionProposalForm::SetDisplayType(SrcCompletionType type)
{
    FDisplayType = type;
    // Only a code list has a scroll bar; hints and parameter tips size themselves to their items.
    SetScrollBarVisible(type == SrcCompletionType::ctCode);
}

void TSrcBaseCompletionProposalForm::SetNbLinesInWindow(int lines)
{
    // At least one line, because the scroll range and scrolling subtract this from the count.
    FNbLinesInWindow = std::max(lines, 1);
    AdjustScrollBar();
}

void TSrcBaseCompletionProposalForm::SetTitle(const std::string& title)
{
    FTitle = title;
    RecalcMetrics();
}

void TSrcBaseCompletionProposalForm::SetItemHeight(int height)
{
    FItemHeight = height;
    RecalcMetrics();
}

void TSrcBaseCompletionProposalForm::SetImages(TCustomImageList* images)
{
    if (images == FImages)
        return;
    // The old list's change link and free notification are dropped before the new ones are
    // registered, so only the current list repaints the window or notifies its removal.
    if (FImages) {
        FImages->UnRegisterChanges(FImagesLink);
        RemoveFreeNotification(FImages);
    }
    FImages = images;
    if (FImages) {
        FreeNotification(FImages);
        FImagesLink = FImages->RegisterChanges([this](TObject*) { update(); });
    }
}

void TSrcBaseCompletionProposalForm::SetResizeable(bool value)
{
    if (value == FResizeable)
        return;
    FResizeable = value;
    // A drag of an edge that is in progress ends here, because the frame width it was started with
    // changes.
    FResizeEdges = 0;
    // The window comes back with the other frame: a list keeps its lines, snapped to the new
    // frame as after a resize, and everything is laid out and drawn again.
    if (FDisplayType == SrcCompletionType::ctCode)
        resize(width(), FLineHeight * FNbLinesInWindow + FTitleHeight + 2 * FrameSize());
    LayoutScrollBar();
    update();
}

void TSrcBaseCompletionProposalForm::SetCurrentEditor(TCustomSrcEdit* editor)
{
    if (editor == FCurrentEditor)
        return;
    // The filter moves to the new editor at once when the list is shown; otherwise showEvent
    // installs it on the next showing.
    RemoveEditorFilter();
    FCurrentEditor = editor;
    if (PopupVisible())
        InstallEditorFilter();
}

// ---- metrics

void TSrcBaseCompletionProposalForm::RecalcMetrics()
{
    TCanvas& canvas = Canvas();
    canvas.Font().Assign(FFont);
    const int textHeight = canvas.TextHeight("CompletionProposal");
    // FItemHeight > 0 overrides the font's height, and a font height below 1 is raised to 1, so
    // the divisions by FLineHeight in MouseDown, ResizeTo and Resize never divide by zero.
    FLineHeight = FItemHeight > 0 ? FItemHeight : std::max(textHeight, 1);
    canvas.Font().Assign(FTitleFont);
    // No title takes no space; a title takes its bold font height plus 4. The canvas is left with
    // the title font, so later drawing assigns its own font.
    FTitleHeight = FTitle.empty() ? 0 : canvas.TextHeight("CompletionProposal") + 4;
    LayoutScrollBar();
}

int TSrcBaseCompletionProposalForm::FrameSize() const
{
    // Hints and parameter tips get no frame here; PaintTip draws their border inside the window.
    if (FDisplayType != SrcCompletionType::ctCode)
        return 0;
    return FResizeable ? SizingFrame : FixedFrame;
}

int TSrcBaseCompletionProposalForm::ScrollBarWidth() const
{
    // A hidden bar takes no width, so ListRect then reaches the frame on the right.
    return FScrollBarShown ? FScrollBar->sizeHint().width() : 0;
}

TRect TSrcBaseCompletionProposalForm::ListRect() const
{
    const int f = FrameSize();
    // The lines' area: inside the frame, below the title and left of the bar; at width 260, height
    // 200, frame 2, title 20 and a 16-pixel bar it is {2, 22, 242, 198}.
    return {f, f + FTitleHeight, width() - f - ScrollBarWidth(), height() - f};
}

// ---- scrolling

void TSrcBaseCompletionProposalForm::SetScrollBarVisible(bool visible)
{
    FScrollBarShown = visible;
    FScrollBar->setVisible(visible);
    LayoutScrollBar();
}

void TSrcBaseCompletionProposalForm::AdjustScrollBar()
{
    // Signals are blocked so setting range and value does not run ScrollBarMoved and move the
    // selection.
    const QSignalBlocker blocker(FScrollBar);
    const int count = AssignedCount();
    if (count <= FNbLinesInWindow) {
        FScrollBar->setRange(0, 0);
        FScrollBar->setEnabled(false);
        FTopLine = 0;
    } else {
        // The range ends where the last page is full: 30 lines with 8 shown give 0..22, and the
        // top line is clamped into it.
        FScrollBar->setRange(0, count - FNbLinesInWindow);
        FScrollBar->setPageStep(FNbLinesInWindow);
        FScrollBar->setSingleStep(1);
        FScrollBar->setEnabled(true);
        FTopLine = std::clamp(FTopLine, 0, count - FNbLinesInWindow);
    }
    FScrollBar->setValue(FTopLine);
}

void TSrcBaseCompletionProposalForm::ScrollTo(int topLine)
{
    // Clamps the top line the same way as the scroll range, so with 30 lines and 8 shown the top
    // never passes 22.
    FTopLine = std::clamp(topLine, 0, std::max(0, AssignedCount() - FNbLinesInWindow));
    const QSignalBlocker blocker(FScrollBar);
    FScrollBar->setValue(FTopLine);
}

void TSrcBaseCompletionProposalForm::ScrollBarMoved(int value)
{
    // A user scroll that leaves the selection outside the shown lines selects the new top line.
    FTopLine = value;
    if (FPosition < FTopLine || FPosition >= FTopLine + FNbLinesInWindow)
        SetPosition(FTopLine);
    update();
}

// ---- showing

void TSrcBaseCompletionProposalForm::PlaceAt(int x, int y, int listWidth, int editorLineHeight)
{
    // A code list takes the given width and a height of whole lines; a hint or parameter tip is as
    // wide as its widest item and as tall as all its items, plus margins.
    int w = 0;
    int h = 0;
    if (FDisplayType == SrcCompletionType::ctCode) {
        w = listWidth;
        h = FLineHeight * FNbLinesInWindow + FTitleHeight + 2 * FrameSize();
    } else {
        int widest = 0;
        for (int i = 0; i < FItemList.Count(); ++i) {
            int itemWidth = TipLineWidth(i);
            if (FDisplayType == SrcCompletionType::ctParams && OnMeasureItem) {
                Canvas().Font().Assign(FFont);
                OnMeasureItem(Sender(), i, Canvas(), itemWidth);
            }
            widest = std::max(widest, itemWidth);
        }
        w = widest + 2 * Margin + 2;
        h = FItemList.Count() * FLineHeight + 2 + 2 * Margin;
    }
    // Falls back to the primary screen; with no screen at all the area is so large that no
    // clamping takes place.
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
    // A window past the right edge is moved left so it ends 5 pixels inside the work area, but not
    // past its left edge.
    if (x + w > desktop.right() + 1)
        x = std::max(desktop.left(), desktop.left() + desktop.width() - w - 5);
    // A window past the bottom is moved above the anchor; the anchor lies one editor line below
    // the caret, so the editor line height and 2 more pixels are subtracted as well.
    if (y + h > desktop.bottom() + 1)
        y = std::max(desktop.top(), y - h - editorLineHeight - 2);
    setGeometry(x, y, w, h);
}

int TSrcBaseCompletionProposalForm::TipLineWidth(int index)
{
    TCanvas& canvas = Canvas();
    canvas.Font().Assign(FFont);
    const std::string item = FItemList.Get(index);
    if (FDisplayType != SrcCompletionType::ctParams)
        return PrettyTextWidth(canvas, item, FImages, &FColumns);
    // A parameter line is measured with each argument highlighted in turn, k = -1 for none, and
    // the widest result is kept, so the width fits whichever argument is current.
    int widest = 0;
    const int count = ParamListCount(item);
    for (int k = -1; k < count; ++k)
        widest = std::max(widest, PrettyTextWidth(canvas, FormatParamList(item, k), FImages, &FColumns));
    return widest;
}

void TSrcBaseCompletionProposalForm::ShowPopup()
{
    // Shows only once, but repaints on each call, so a list already out shows new items.
    if (!isVisible())
        show();
    update();
}

void TSrcBaseCompletionProposalForm::HidePopup()
{
    if (isVisible())
        hide();
}

bool TSrcBaseCompletionProposalForm::PopupVisible() const
{
    return isVisible();
}

void TSrcBaseCompletionProposalForm::showEvent(QShowEvent* event)
{
    TCustomControl::showEvent(event);
    // why: the editor keeps the real focus while a list is out, so it needs neither a borrowed
    // focused look nor its always-show-caret switch.
    InstallEditorFilter();
    if (OnShowWindow)
        OnShowWindow();
}

void TSrcBaseCompletionProposalForm::hideEvent(QHideEvent* event)
{
    TCustomControl::hideEvent(event);
    RemoveEditorFilter();
    // A drag of an edge does not survive hiding; the next showing starts without one.
    FResizeEdges = 0;
    if (OnHideWindow)
        OnHideWindow();
}

void TSrcBaseCompletionProposalForm::InstallEditorFilter()
{
    // Only a code list watches the editor, and only once per showing: FFilteredWidget marks an
    // installed filter.
    if (FDisplayType != SrcCompletionType::ctCode || !FCurrentEditor || FFilteredWidget)
        return;
    FFilteredWidget = FCurrentEditor->Widget();
    FFilteredWidget->installEventFilter(this);
    FFilteredViewport = FCurrentEditor->ClientWidget();
    // The viewport is watched separately when it is a different widget, so clicks into the text
    // area reach eventFilter as well.
    if (FFilteredViewport != FFilteredWidget)
        FFilteredViewport->installEventFilter(this);
}

void TSrcBaseCompletionProposalForm::RemoveEditorFilter()
{
    if (FFilteredWidget)
        FFilteredWidget->removeEventFilter(this);
    if (FFilteredViewport)
        FFilteredViewport->removeEventFilter(this);
    // Both pointers are cleared, so a second call does nothing and the next InstallEditorFilter
    // installs again.
    FFilteredWidget = nullptr;
    FFilteredViewport = nullptr;
}

// ---- keys

bool TSrcBaseCompletionProposalForm::eventFilter(QObject* watched, QEvent* event)
{
    // Events of other objects, of non-code lists and of a hidden list go to their target
    // unchanged.
    if (!watched || (watched != FFilteredWidget && watched != FFilteredViewport) ||
        FDisplayType != SrcCompletionType::ctCode || !PopupVisible())
        return false;
    // A click in the editor or its viewport cancels the list and is passed on (returns false).
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // The click goes on to the editor, which moves its caret away from the input.
        if (OnCancel)
            OnCancel(Sender());
        return false;
    }
    // Keys are taken only from the editor widget itself, not from its viewport.
    if (watched != FFilteredWidget)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Accepting the override for list keys and plain typed text makes them arrive as KeyPress
        // here instead of firing a window shortcut; keys with Ctrl, Alt or Meta and no list role
        // stay shortcuts.
        const bool plain = !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (IsListKey(VirtualKeyFromQt(ke->key())) || (plain && !ke->text().isEmpty())) {
            ke->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        const TShiftState shift = ShiftStateFromQt(ke->modifiers());
        // A list key is done by HandleKeyDown; otherwise each code point of the text goes on, DEL
        // skipped, and the event is consumed either way so the editor does not see it directly.
        if (HandleKeyDown(VirtualKeyFromQt(ke->key()), shift))
            return true;
        for (char32_t c : ke->text().toUcs4()) {
            if (c == 0x7F)
                continue;
            // Checked for each code point because an end-of-token character can accept and hide
            // the list; the characters after it then go straight to OnKeyPressHandler.
            if (PopupVisible()) {
                HandleKeyPress(c, shift);
            } else if (OnKeyPressHandler) {
                char32_t key = c;
                OnKeyPressHandler(Sender(), key);
            }
        }
        return true;
    }
    case QEvent::InputMethod: {
        auto* ime = static_cast<QInputMethodEvent*>(event);
        // Only committed input-method text is taken; composing text goes on to the editor.
        if (ime->commitString().isEmpty())
            return false;
        for (char32_t c : ime->commitString().toUcs4())
            HandleKeyPress(c, {});
        return true;
    }
    default:
        return false;
    }
}

void TSrcBaseCompletionProposalForm::DropLastCharacter()
{
    // Cuts one whole UTF-8 character, so "aé" becomes "a"; HandleKeyDown calls this only when the
    // typed text is not empty.
    const size_t cut = TextChars::PrevCharStart(FCurrentString, FCurrentString.size());
    SetCurrentString(FCurrentString.substr(0, cut));
}

bool TSrcBaseCompletionProposalForm::HandleKeyDown(WORD key, TShiftState shift)
{
    // Returns true for every list key of a code list, also when nothing is done (Tab without
    // CompleteWithTab), so such a key never reaches the editor.
    if (FDisplayType != SrcCompletionType::ctCode || !IsListKey(key))
        return false;
    TCustomSrcEdit* editor = FCurrentEditor;
    auto cancel = [this] {
        if (OnCancel)
            OnCancel(Sender());
    };
    switch (key) {
    case VK_BACK:
    case VK_LEFT:
        // Backspace with any modifier is taken but does nothing.
        if (key == VK_BACK && !shift.Empty())
            break;
        // With nothing typed, the key leaves the word, so the editor does it and the list closes;
        // otherwise the typed text shrinks and the editor deletes or moves as well, keeping both
        // in step.
        if (FCurrentString.empty()) {
            if (editor)
                editor->DispatchCommand(key == VK_BACK ? ecDeleteLastChar : ecLeft, 0, nullptr);
            cancel();
        } else {
            DropLastCharacter();
            if (editor)
                editor->DispatchCommand(key == VK_BACK ? ecDeleteLastChar : ecLeft, 0, nullptr);
        }
        break;
    case VK_TAB:
        if (CompleteWithTab && OnAccept)
            OnAccept(Sender(), shift, 0);
        break;
    case VK_RETURN:
        if (CompleteWithEnter && OnAccept)
            OnAccept(Sender(), shift, 0);
        break;
    case VK_ESCAPE:
        cancel();
        break;
    case VK_PRIOR:
        MoveLine(-FNbLinesInWindow);
        break;
    case VK_NEXT:
        MoveLine(FNbLinesInWindow);
        break;
    case VK_HOME:
        SetPosition(0);
        break;
    case VK_END:
        SetPosition(AssignedCount() - 1);
        break;
    case VK_UP:
        if (shift.Contains(ssCtrl))
            SetPosition(0);
        else
            MoveLine(-1);
        break;
    case VK_DOWN:
        if (shift.Contains(ssCtrl))
            SetPosition(AssignedCount() - 1);
        else
            MoveLine(1);
        break;
    case VK_RIGHT:
        if (editor) {
            // CaretChar is one-based, so at is the offset of the character after the caret; past
            // the line's end it counts as a blank.
            const std::string line = editor->GetCaretLineText();
            const size_t at = static_cast<size_t>(editor->CaretChar() - 1);
            const std::string c = at < line.size() ? line.substr(at, static_cast<size_t>(TextChars::CharLength(line, at)))
                                                   : std::string(" ");
            const auto first = static_cast<unsigned char>(c[0]);
            // A blank, tab or single-byte end-of-token character ends the word and cancels; any
            // other character is added to the typed text. The editor's caret moves right in both
            // cases.
            if (c == "\t" || c == " " || (c.size() == 1 && EndOfTokenChars.test(first)))
                cancel();
            else
                SetCurrentString(FCurrentString + c);
            editor->DispatchCommand(ecRight, 0, nullptr);
        }
        break;
    case VK_DELETE:
        if (editor)
            editor->DispatchCommand(ecDeleteChar, 0, nullptr);
        break;
    default:
        break;
    }
    update();
    return true;
}

void TSrcBaseCompletionProposalForm::HandleKeyPress(char32_t key, TShiftState shift)
{
    if (FDisplayType != SrcCompletionType::ctCode)
        return;
    // A backspace character goes to OnKeyPressHandler with the typed text unchanged.
    if (key == 8) {
        if (OnKeyPressHandler)
            OnKeyPressHandler(Sender(), key);
    } else if (key == 13 || key == 27) {
        // the key-down already did what these keys do
    } else if (key >= ' ' && key <= 'z') {
        // An end-of-token character first accepts the selection (a blank as end token 0), then it
        // is added to the typed text and sent on to the editor through OnKeyPressHandler.
        if (EndOfTokenChars.test(static_cast<size_t>(key)) && OnAccept)
            OnAccept(Sender(), shift, key == ' ' ? 0 : key);
        SetCurrentString(FCurrentString + static_cast<char>(key));
        if (OnKeyPressHandler)
            OnKeyPressHandler(Sender(), key);
    } else {
        // Characters above 'z' (such as '{' or '~', and every non-ASCII one) and control
        // characters are typed into the editor and close the list.
        if (FCurrentEditor)
            FCurrentEditor->DispatchCommand(ecChar, key, nullptr);
        if (OnCancel)
            OnCancel(Sender());
    }
    update();
}

// ---- mouse

int TSrcBaseCompletionProposalForm::ResizeEdgesAt(int x, int y) const
{
    if (FDisplayType != SrcCompletionType::ctCode || !FResizeable)
        return 0;
    // The result is a bit set: 1 left, 2 top, 4 right, 8 bottom; a corner combines two, e.g.
    // bottom-right gives 12.
    const int f = FrameSize();
    int edges = 0;
    if (x < f)
        edges |= 1;
    if (y < f)
        edges |= 2;
    if (x >= width() - f)
        edges |= 4;
    if (y >= height() - f)
        edges |= 8;
    return edges;
}

void TSrcBaseCompletionProposalForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (FDisplayType != SrcCompletionType::ctCode)
        return;
    // A left press on an edge starts a drag; the pointer and window geometry are kept so ResizeTo
    // measures from them.
    if (const int edges = ResizeEdgesAt(x, y); edges != 0 && button == TMouseButton::mbLeft) {
        FResizeEdges = edges;
        FResizeStart = ClientToScreen({x, y});
        FResizeGeometry = geometry();
        return;
    }
    const TRect list = ListRect();
    // why: the title and the frame lie above the first line; a click there selects nothing
    if (y < list.Top || y >= list.Bottom || x < list.Left || x >= list.Right)
        return;
    SetPosition((y - list.Top) / FLineHeight + FTopLine);
}

void TSrcBaseCompletionProposalForm::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    // Only during a drag of an edge; plain moves do nothing here.
    if (FResizeEdges != 0)
        ResizeTo(ClientToScreen({x, y}));
}

void TSrcBaseCompletionProposalForm::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    if (FResizeEdges != 0)
        ResizeTo(ClientToScreen({x, y}));
    // The release ends the drag after a last resize to where it stopped.
    FResizeEdges = 0;
}

void TSrcBaseCompletionProposalForm::ResizeTo(TPoint pointer)
{
    // The dragged edges move by the pointer's offset from where the drag began, applied to the
    // geometry saved then, so the result does not drift.
    const int dx = pointer.X - FResizeStart.X;
    const int dy = pointer.Y - FResizeStart.Y;
    QRect r = FResizeGeometry;
    if (FResizeEdges & 1)
        r.setLeft(r.left() + dx);
    if (FResizeEdges & 4)
        r.setRight(r.right() + dx);
    if (FResizeEdges & 2)
        r.setTop(r.top() + dy);
    if (FResizeEdges & 8)
        r.setBottom(r.bottom() + dy);
    const int f = FrameSize();
    // The width stays at least the bar plus both frames; when the left edge is dragged, the right
    // edge stays put.
    const int minWidth = FScrollBar->sizeHint().width() + 2 * f;
    if (r.width() < minWidth) {
        if (FResizeEdges & 1)
            r.setLeft(r.right() + 1 - minWidth);
        else
            r.setWidth(minWidth);
    }
    // The height snaps to whole lines.
    const int lines = std::max(1, (r.height() - FTitleHeight - 2 * f) / FLineHeight);
    const int h = lines * FLineHeight + FTitleHeight + 2 * f;
    if (FResizeEdges & 2)
        r.setTop(r.bottom() + 1 - h);
    else
        r.setHeight(h);
    setGeometry(r);
}

void TSrcBaseCompletionProposalForm::Resize()
{
    TCustomControl::Resize();
    // A list shows as many lines as its height holds, also after the user sized it.
    const int f = FrameSize();
    if (FDisplayType == SrcCompletionType::ctCode && FLineHeight > 0)
        FNbLinesInWindow = std::max(1, (height() - 2 * f - FTitleHeight) / FLineHeight);
    LayoutScrollBar();
}

void TSrcBaseCompletionProposalForm::LayoutScrollBar()
{
    const int f = FrameSize();
    const int sbw = FScrollBar->sizeHint().width();
    // The bar fills the right strip below the title inside the frame; AdjustScrollBar then fits
    // its range to the possibly new line count.
    FScrollBar->setGeometry(width() - f - sbw, f + FTitleHeight, sbw, std::max(0, height() - 2 * f - FTitleHeight));
    AdjustScrollBar();
}

void TSrcBaseCompletionProposalForm::DblClick()
{
    TCustomControl::DblClick();
    // A double click accepts the selected item, but not while an edge drag is in progress.
    if (FDisplayType == SrcCompletionType::ctCode && FResizeEdges == 0 && OnAccept)
        OnAccept(Sender(), {}, 0);
}

bool TSrcBaseCompletionProposalForm::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    if (FDisplayType != SrcCompletionType::ctCode)
        return false;
    // Each step moves the system's wheel lines, capped at the shown lines, or a full page with
    // Ctrl.
    const int lines = shift.Contains(ssCtrl) ? FNbLinesInWindow
                                             : std::min(QApplication::wheelScrollLines(), FNbLinesInWindow);
    // Partial deltas carry over; a positive delta (away from the user) moves up the list.
    FWheelRemainder += wheelDelta;
    const int steps = FWheelRemainder / WheelStep;
    FWheelRemainder -= steps * WheelStep;
    if (steps != 0)
        MoveLine(-steps * lines);
    return true;
}

// ---- painting

void TSrcBaseCompletionProposalForm::Paint()
{
    if (FDisplayType == SrcCompletionType::ctCode)
        PaintList();
    else
        PaintTip();
}

void TSrcBaseCompletionProposalForm::PaintFrame()
{
    TCanvas& canvas = Canvas();
    const int f = FrameSize();
    canvas.Brush().SetColor(clBtnFace);
    canvas.FillRect({0, 0, width(), height()});
    if (f == 0)
        return;
    canvas.Pen().SetColor(clBtnHighlight);
    canvas.MoveTo(0, height() - 1);
    canvas.LineTo(0, 0);
    canvas.LineTo(width() - 1, 0);
    canvas.Pen().SetColor(cl3DDkShadow);
    canvas.LineTo(width() - 1, height() - 1);
    canvas.LineTo(-1, height() - 1);
}

void TSrcBaseCompletionProposalForm::PaintList()
{
    TCanvas& canvas = Canvas();
    PaintFrame();
    const int f = FrameSize();
    if (FTitleHeight > 0) {
        const TRect title{f, f, width() - f, f + FTitleHeight};
        canvas.Brush().SetColor(ClTitleBackground);
        canvas.FillRect(title);
        canvas.Pen().SetColor(clBtnShadow);
        canvas.MoveTo(title.Left, title.Bottom - 1);
        canvas.LineTo(title.Right, title.Bottom - 1);
        canvas.Font().Assign(FTitleFont);
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
        int x = title.Left + 2;
        // A title wider than its band starts at the left margin instead of being centered off the
        // left edge.
        if (TitleIsCentered)
            x = std::max(title.Left + 2, title.Left + (title.Width() - canvas.TextWidth(FTitle)) / 2);
        canvas.TextOut(x, title.Top + 2, FTitle);
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    }
    const TRect list = ListRect();
    canvas.Brush().SetColor(ClBackground);
    canvas.FillRect(list);
    canvas.Brush().SetColor(clBtnFace);
    canvas.FrameRect(list);
    canvas.Save();
    canvas.IntersectClipRect(list);
    // One line more than the window holds is drawn, so a partly shown last line is filled; the
    // clip keeps it inside the list: top 3 with 8 lines and 30 items draws 3 to 11.
    const int last = std::min(AssignedCount(), FTopLine + FNbLinesInWindow + 1);
    for (int i = FTopLine; i < last; ++i) {
        const TRect line{list.Left, list.Top + (i - FTopLine) * FLineHeight, list.Right,
                         list.Top + (i - FTopLine + 1) * FLineHeight};
        const bool selected = i == FPosition;
        // The font is set again for each line, since a selected line or OnPaintItem changes it.
        canvas.Font().Assign(FFont);
        if (selected) {
            canvas.Brush().SetColor(ClSelect);
            canvas.FillRect(line);
            canvas.Font().SetColor(ClSelectedText);
        }
        bool custom = false;
        // OnPaintItem gets the item index and can set custom to skip the default text; the
        // selection background is already drawn by then.
        if (OnPaintItem)
            OnPaintItem(Sender(), LogicalIndex(i), canvas, line, custom);
        if (custom)
            continue;
        const std::string text = AssignedText(i);
        if (UsePrettyText) {
            // Pretty text is centered vertically in the line by the font's height.
            const int top = line.Top + (FLineHeight - canvas.TextHeight("CompletionProposal")) / 2;
            PrettyTextOut(canvas, {line.Left + Margin, top, line.Right, line.Bottom}, text, selected, FImages,
                          &FColumns);
        } else {
            canvas.Brush().SetStyle(TBrushStyle::bsClear);
            canvas.TextOut(line.Left + Margin, line.Top, text);
            canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        }
    }
    canvas.Restore();
}

void TSrcBaseCompletionProposalForm::PaintTip()
{
    TCanvas& canvas = Canvas();
    const TRect all{0, 0, width(), height()};
    canvas.Brush().SetColor(ClBackground);
    canvas.FillRect(all);
    canvas.Pen().SetColor(cl3DLight);
    canvas.MoveTo(0, all.Bottom - 1);
    canvas.LineTo(0, 0);
    canvas.LineTo(all.Right - 1, 0);
    canvas.Pen().SetColor(cl3DDkShadow);
    canvas.LineTo(all.Right - 1, all.Bottom - 1);
    canvas.LineTo(-1, all.Bottom - 1);
    // A tip does not scroll: every item is drawn, one line each, inside the margin.
    for (int i = 0; i < FItemList.Count(); ++i) {
        const TRect line{Margin + 1, Margin + i * FLineHeight, all.Right - Margin, Margin + (i + 1) * FLineHeight};
        canvas.Font().Assign(FFont);
        bool custom = false;
        if (OnPaintItem)
            OnPaintItem(Sender(), i, canvas, line, custom);
        if (custom)
            continue;
        std::string text = FItemList.Get(i);
        // A parameter line is drawn with the argument at CurrentIndex highlighted.
        if (FDisplayType == SrcCompletionType::ctParams)
            text = FormatParamList(text, CurrentIndex);
        const int top = line.Top + (FLineHeight - canvas.TextHeight("CompletionProposal")) / 2;
        PrettyTextOut(canvas, {line.Left, top, line.Right, line.Bottom}, text, false, FImages, &FColumns);
    }
}
