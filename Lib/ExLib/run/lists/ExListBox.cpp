/*
 * Implements a list box that shows either its own strings or the rows of a data provider, can
 * paint a background picture, and tracks the widest string to set its horizontal scroll extent.
 * TExListBoxBackground keeps the picture settings and reports each change through OnChange, which
 * the list box uses to repaint its viewport. TExListBoxStrings maps a string list onto the Qt list
 * widget: objects live in each item's Qt::UserRole data, and inserts go through LB_ADDSTRING or
 * LB_INSERTSTRING so that WndProc can widen the extent first. When the consumer gains or loses a
 * provider, ConsumerChanged calls MakeInternal or MakeExternal on the item list and flips
 * FProviderMode, after which ItemsShowing returns the provider rows.
 */
#include "ExLib/run/lists/ExListBox.h"

#include "ExLib/run/controls/ExDrawUtils.h"
#include "ExLib/run/controls/ExTextDraw.h"
#include "ExLib/run/lists/ExProviderRows.h"

#include "Platform/core/QtBridge.h"
#include "Platform/graphics/FocusRect.h"

#include <QPainter>
#include <QScrollBar>

// ---- background

void TExListBoxBackground::Changed()
{
    // OnChange is optional; with no handler set, a change simply goes unreported.
    if (OnChange)
        OnChange(this);
}

void TExListBoxBackground::SetImage(const QImage& image)
{
    // Unlike the other setters, SetImage reports a change even when it is given the same image
    // again.
    FImage = image;
    Changed();
}

void TExListBoxBackground::SetFillMode(TExListboxFillMode value)
{
    if (value == FFillMode)
        return;
    FFillMode = value;
    Changed();
}

void TExListBoxBackground::SetVisible(bool value)
{
    if (value == FVisible)
        return;
    FVisible = value;
    Changed();
}

void TExListBoxBackground::Assign(const TPersistent& source)
{
    // Assigning from another background copies all three settings and reports a single change; any
    // other source falls back to the base Assign.
    const auto* other = dynamic_cast<const TExListBoxBackground*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    FImage = other->FImage;
    FFillMode = other->FFillMode;
    FVisible = other->FVisible;
    Changed();
}

// ---- items

TStrings& TExListBoxStrings::Window() const
{
    // The qualified call reaches TCustomListBox::Items directly, skipping any override of Items on
    // the list box.
    return FListBox.TCustomListBox::Items();
}

int TExListBoxStrings::WindowCount() const
{
    return Window().Count();
}

std::string TExListBoxStrings::WindowGet(int index) const
{
    return Window().Get(index);
}

TObject* TExListBoxStrings::WindowObject(int index) const
{
    // A bad index is reported through Error here, whereas WindowPutObject ignores a bad index
    // without a word.
    if (index < 0 || index >= Window().Count())
        Error("List index out of bounds (%d)", index);
    // The object is kept as a void* in the item's Qt::UserRole data and is cast back to TObject*
    // on the way out.
    return static_cast<TObject*>(FListBox.item(index)->data(Qt::UserRole).value<void*>());
}

void TExListBoxStrings::WindowPutObject(int index, TObject* object)
{
    if (index >= 0 && index < Window().Count())
        FListBox.item(index)->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(object)));
}

void TExListBoxStrings::WindowPut(int index, const std::string& s)
{
    Window().Put(index, s);
}

int TExListBoxStrings::WindowInsert(int index, const std::string& s)
{
    const std::string text = s;
    // Inserting at Count becomes an append: with 3 items, index 3 sends LB_ADDSTRING and index 1
    // sends LB_INSERTSTRING. Both go through Perform, so WndProc sees the text and can grow
    // FMaxWidth; the string travels as a pointer in LPARAM.
    const UINT message = index == Window().Count() ? LB_ADDSTRING : LB_INSERTSTRING;
    return static_cast<int>(FListBox.Perform(message, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text)));
}

void TExListBoxStrings::WindowDelete(int index)
{
    Window().Delete(index);
}

void TExListBoxStrings::WindowClear()
{
    Window().Clear();
}

int TExListBoxStrings::WindowIndexOf(const std::string& s) const
{
    // MatchFixedString compares whole strings without regard to case; the row of the first match
    // is returned, or -1 when nothing matches.
    const QList<QListWidgetItem*> found = FListBox.findItems(QStr(s), Qt::MatchFixedString);
    return found.isEmpty() ? -1 : FListBox.row(found.front());
}

void TExListBoxStrings::DetachProvider()
{
    FListBox.DetachProvider();
}

void TExListBoxStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    WithUpdate(*this, [&] {
        // Text and object are read before the delete, because removing the row also drops the
        // object stored with it; PutObject then restores the object at newIndex.
        const std::string text = Get(curIndex);
        TObject* object = GetObject(curIndex);
        if (UseInternal()) {
            Internal().Delete(curIndex);
            Internal().Insert(newIndex, text);
        } else {
            WindowDelete(curIndex);
            const std::string copy = text;
            // The window path sends LB_INSERTSTRING directly, even when newIndex equals the new
            // count, so WndProc still measures the moved text.
            FListBox.Perform(LB_INSERTSTRING, static_cast<WPARAM>(newIndex), reinterpret_cast<LPARAM>(&copy));
        }
        PutObject(newIndex, object);
    });
}

void TExListBoxStrings::SetUpdateState(bool updating)
{
    // Starting an update turns painting off; ending it turns painting back on and asks the
    // viewport for a single repaint.
    FListBox.setUpdatesEnabled(!updating);
    if (!updating)
        FListBox.viewport()->update();
}

// ---- list box

TExCustomListBox::TExCustomListBox(TComponent* AOwner, QWidget* parent)
    : TExExCustomListBox(AOwner, parent),
      FFont(*this),
      FConsumer(std::make_unique<TExDataConsumer>(this, std::vector<int>{1, ConsumerAttributeViewList})),
      FRows(std::make_unique<TExConsumerStrings>(*FConsumer)),
      FItems(std::make_unique<TExListBoxStrings>(*this))
{
    FConsumer->OnChanged = [this](TObject*, int reason) { ConsumerChanged(reason); };
    FConsumer->OnAfterCreateExtension = [this](TObject*, TExDataConsumerAggregatedObject* extension) {
        ConsumerExtensionAdded(extension);
    };
    // A background change needs only a repaint; rows and extent are unaffected.
    FBackground.OnChange = [this](TObject*) { viewport()->update(); };
    FMeasure.Font().Assign(Font());
    // The starting row height is the font's line height, without the 2 pixels that a focus
    // rectangle adds later.
    FItemHeight = FontLineHeight(FMeasure);
    // The delegate hands painting to DrawRow and sizing to RowHeight, and is parented to this
    // widget.
    FDelegate = new TExOwnerDrawDelegate(
        [this](TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState state) {
            DrawRow(canvas, index, rect, state);
        },
        [this](int index) { return RowHeight(index); }, this);
    setItemDelegate(FDelegate);
    QObject::connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
                     [this](int action) { ScrollRequested(true, action); });
    QObject::connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
                     [this](int action) { ScrollRequested(false, action); });
    QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // The background offset follows the horizontal scroll bar only while a picture is drawn
        // and the extent is at least 1; otherwise it stays 0.
        FLeftPosition = FBackground.DoDraw() && FMaxWidth >= 1 ? value : 0;
        if (FBackground.DoDraw())
            viewport()->update();
    });
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) {
        // why: the picture stays fixed to the client area; rows scrolled by copying would carry
        // the picture along with them.
        if (FBackground.DoDraw())
            viewport()->update();
    });
    // Runs last so that the scroll bar policies and word wrap match FScrollBars and FMultiLine
    // from the start.
    ApplyScrollBars();
}

TExCustomListBox::~TExCustomListBox()
{
    // The callback is cleared first so that a background change during teardown cannot repaint a
    // dying widget; FRows goes before FConsumer because it holds a reference to the consumer.
    FBackground.OnChange = nullptr;
    FRows.reset();
    FConsumer.reset();
}

void TExCustomListBox::Loaded()
{
    TExExCustomListBox::Loaded();
    FConsumer->AfterOwnerLoaded();
    // UpdateStyle does nothing while csLoading is set, so it runs here once loading has finished.
    UpdateStyle();
}

void TExCustomListBox::DetachProvider()
{
    if (FConsumer && FConsumer->Provider())
        FConsumer->SetProvider(nullptr);
}

TStrings& TExCustomListBox::ItemsShowing()
{
    if (FProviderMode)
        return *FRows;
    return *FItems;
}

void TExCustomListBox::NotifyChanged()
{
    if (OnChange)
        OnChange(this);
}

bool TExCustomListBox::IsOwnerDrawn() const
{
    // Provider mode always counts as owner drawn, whatever FStyle holds.
    return FProviderMode || FStyle == TListBoxStyle::lbOwnerDrawFixed || FStyle == TListBoxStyle::lbOwnerDrawVariable ||
           FStyle == TListBoxStyle::lbVirtualOwnerDraw;
}

bool TExCustomListBox::MultiLineNoHScroll() const
{
    // True when wrapped lines get no horizontal scroll bar: text wraps at the viewport width and
    // the extent is not tracked.
    return FMultiLine && (FScrollBars == TScrollStyle::ssNone || FScrollBars == TScrollStyle::ssVertical);
}

bool TExCustomListBox::HorizontalScrollBarOn() const
{
    return FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
}

// ---- settings

void TExCustomListBox::SetStyle(TListBoxStyle value)
{
    FStyle = value;
    // A style without owner drawing has neither lines of their own nor alignment.
    if (!ComponentState().Contains(csLoading)) {
        if (value != TListBoxStyle::lbOwnerDrawVariable)
            FMultiLine = false;
        if (value == TListBoxStyle::lbStandard || value == TListBoxStyle::lbVirtual)
            FAlignment = taLeftJustify;
    }
    doItemsLayout();
    viewport()->update();
}

void TExCustomListBox::UpdateStyle()
{
    if (ComponentState().Contains(csLoading))
        return;
    const TListBoxStyle before = FStyle;
    // Multi-line forces lbOwnerDrawVariable and a non-left alignment forces lbOwnerDrawFixed;
    // otherwise the style stays. For example, centred and single-line gives lbOwnerDrawFixed.
    if (FMultiLine)
        FStyle = TListBoxStyle::lbOwnerDrawVariable;
    else if (FAlignment != taLeftJustify)
        FStyle = TListBoxStyle::lbOwnerDrawFixed;
    if (before == TListBoxStyle::lbStandard && FStyle != before) {
        // When the style leaves lbStandard, the row height is recomputed: a line height of 15 with
        // a focus rectangle gives 17.
        FItemHeight = FontLineHeight(FMeasure) + (FShowFocusRect ? 2 : 0);
        RecalcHorizontalExtent();
    }
    doItemsLayout();
}

void TExCustomListBox::SetAlignment(TAlignment value)
{
    if (value == FAlignment)
        return;
    FAlignment = value;
    UpdateStyle();
    viewport()->update();
}

void TExCustomListBox::SetMultiLine(bool value)
{
    if (value == FMultiLine)
        return;
    FMultiLine = value;
    UpdateStyle();
    if (!value) {
        RecalcHorizontalExtent();
        return;
    }
    // Wrapped text drops the horizontal bar: ssBoth becomes ssVertical and ssHorizontal becomes
    // ssNone. The extent is then reset to 0.
    if (FScrollBars == TScrollStyle::ssBoth)
        SetScrollBars(TScrollStyle::ssVertical);
    else if (FScrollBars == TScrollStyle::ssHorizontal)
        SetScrollBars(TScrollStyle::ssNone);
    FMaxWidth = 0;
    Perform(LB_SETHORIZONTALEXTENT, 0);
    RecalcHorizontalExtent();
}

void TExCustomListBox::SetScrollBars(TScrollStyle value)
{
    if (value == FScrollBars)
        return;
    FScrollBars = value;
    ApplyScrollBars();
}

void TExCustomListBox::ApplyScrollBars()
{
    const bool horizontal = HorizontalScrollBarOn();
    const bool vertical = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setWordWrap(FMultiLine);
    if (horizontal)
        RecalcHorizontalExtent();
}

void TExCustomListBox::SetShowFocusRect(bool value)
{
    if (value == FShowFocusRect)
        return;
    FShowFocusRect = value;
    // The same formula as in UpdateStyle: the line height plus 2 when a focus rectangle is shown.
    FItemHeight = FontLineHeight(FMeasure) + (value ? 2 : 0);
    RecalcHorizontalExtent();
    doItemsLayout();
    // Only a focused list repaints at once here.
    if (Focused())
        viewport()->update();
}

void TExCustomListBox::SetItemHeight(int value)
{
    if (value == FItemHeight)
        return;
    FItemHeight = value;
    doItemsLayout();
}

void TExCustomListBox::SetSelectedColor(TColor value)
{
    FSelectedColor = value;
    viewport()->update();
}

void TExCustomListBox::SetSelectedTextColor(TColor value)
{
    FSelectedTextColor = value;
    viewport()->update();
}

void TExCustomListBox::SetDisabledTextColor(TColor value)
{
    FDisabledTextColor = value;
    viewport()->update();
}

void TExCustomListBox::SetHotTrack(bool value)
{
    FHotTrack = value;
    // A hot-tracking list is flat until the mouse comes.
    setFrameShadow(value ? QFrame::Plain : QFrame::Sunken);
}

void TExCustomListBox::SetBounds(int left, int top, int width, int height)
{
    TExExCustomListBox::SetBounds(left, top, width, height);
    // Rows that are centred or right-aligned depend on the width, so a resize repaints them.
    if (FAlignment != taLeftJustify)
        viewport()->update();
}

void TExCustomListBox::FontChanged()
{
    // The measuring canvas takes the new font. The row height follows the font only when the list
    // is owner drawn.
    FFont.Sync();
    TExExCustomListBox::FontChanged();
    FMeasure.Font().Assign(Font());
    if (IsOwnerDrawn())
        FItemHeight = FontLineHeight(FMeasure) + (FShowFocusRect ? 2 : 0);
    RecalcHorizontalExtent();
}

void TExCustomListBox::MouseEnter(TWinControlCore* control)
{
    // The sunken frame appears only at run time, only on the first entry while the mouse is not
    // yet inside, and only when hot tracking is on.
    if (!ComponentState().Contains(csDesigning) && !MouseInside() && FHotTrack)
        setFrameShadow(QFrame::Sunken);
    TExExCustomListBox::MouseEnter(control);
}

void TExCustomListBox::MouseLeave(TWinControlCore* control)
{
    if (FHotTrack)
        setFrameShadow(QFrame::Plain);
    TExExCustomListBox::MouseLeave(control);
}

void TExCustomListBox::moveEvent(QMoveEvent* event)
{
    TExExCustomListBox::moveEvent(event);
    // Moving the widget counts as cancelling a selection and fires OnSelectCancel.
    if (OnSelectCancel)
        OnSelectCancel(this);
}

// ---- the horizontal extent

TSize TExCustomListBox::MeasureString(const std::string& s, int maxWidth)
{
    FMeasure.Font().Assign(Font());
    const unsigned alignment = FAlignment == taRightJustify ? DT_RIGHT : FAlignment == taCenter ? DT_CENTER : DT_LEFT;
    // A maxWidth of 0 means no wrapping limit (0x3FFFFFFF); any other value wraps at maxWidth - 2.
    TRect r{0, 0, maxWidth == 0 ? 0x3FFFFFFF : maxWidth - 2, 1};
    DrawTextOnCanvas(FMeasure, s, -1, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT | alignment, r);
    // Width gets 4 pixels of padding, and height is capped at 255 but never falls below
    // FItemHeight. For example, r.Right 100 gives cx 104, three 15-pixel lines with a row height
    // of 17 give cy 45, and twenty lines give 255.
    return {r.Right + 4, std::max(std::min(r.Bottom, 255), FItemHeight)};
}

int TExCustomListBox::TextWidthWithBlank(const std::string& s)
{
    FMeasure.Font().Assign(Font());
    // Measures with one trailing blank, which gives a slightly wider figure than the text alone.
    return FMeasure.TextWidth(s + " ");
}

void TExCustomListBox::SetMaxWidth(int width)
{
    // Does nothing for wrapped text without a horizontal bar, or when the width is unchanged, so
    // no message is sent.
    if (MultiLineNoHScroll() || width == FMaxWidth)
        return;
    FMaxWidth = width;
    Perform(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(width));
}

void TExCustomListBox::RecalcHorizontalExtent()
{
    if (!FItems)
        return;
    // Wrapped text without a horizontal bar is measured at the viewport width; otherwise the width
    // is unbounded.
    const int maxWidth = MultiLineNoHScroll() ? viewport()->width() : 0;
    TStrings& strings = ItemsShowing();
    int widest = 0;
    // Measures whatever ItemsShowing returns, so in provider mode the provider rows set the
    // extent.
    for (int i = 0; i < strings.Count(); ++i)
        widest = std::max(widest, MeasureString(strings.Get(i), maxWidth).cx);
    if (!MultiLineNoHScroll())
        SetMaxWidth(widest);
    // Word-wrapped items take their heights anew.
    if (FMultiLine)
        doItemsLayout();
}

void TExCustomListBox::AddString(TMessage& message)
{
    // The text is copied out of LParam before the base WndProc handles the message.
    const std::string text = *reinterpret_cast<const std::string*>(message.LParam);
    if (!MultiLineNoHScroll()) {
        const int width = MeasureString(text, 0).cx;
        // Adding a string can only widen the extent, never narrow it.
        if (width > FMaxWidth)
            SetMaxWidth(width);
    }
    TExExCustomListBox::WndProc(message);
    if (OnAddString)
        OnAddString(this, text);
    NotifyChanged();
}

void TExCustomListBox::DeleteString(TMessage& message)
{
    const int index = static_cast<int>(message.WParam);
    const bool inside = index >= 0 && index < count();
    const std::string text = inside ? StdStr(item(index)->text()) : std::string();
    bool widest = false;
    if (!MultiLineNoHScroll())
        widest = !inside || MeasureString(text, 0).cx == FMaxWidth || TextWidthWithBlank(text) == FMaxWidth;
    if (OnDeleteString)
        OnDeleteString(this, text);
    TExExCustomListBox::WndProc(message);
    if (widest)
        RecalcHorizontalExtent();
    NotifyChanged();
}

void TExCustomListBox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        const std::string& text = *reinterpret_cast<const std::string*>(message.LParam);
        // The width with a trailing blank is applied first. For example, a blank width of 110 sets
        // FMaxWidth to 110, and AddString's MeasureString result of 104 then leaves it unchanged.
        if (!MultiLineNoHScroll() && TextWidthWithBlank(text) > FMaxWidth) {
            FMaxWidth = TextWidthWithBlank(text);
            Perform(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(FMaxWidth));
        }
        if (message.Msg == LB_ADDSTRING) {
            AddString(message);
        } else {
            if (!MultiLineNoHScroll())
                SetMaxWidth(std::max(FMaxWidth, MeasureString(text, 0).cx));
            TExExCustomListBox::WndProc(message);
        }
        return;
    }
    case LB_DELETESTRING: DeleteString(message); return;
    case LB_RESETCONTENT:
        // why: an empty list scrolls no further than its next strings need.
        FMaxWidth = 0;
        // Clearing the list resets the extent to 0 before the base class clears the items.
        Perform(LB_SETHORIZONTALEXTENT, 0);
        TExExCustomListBox::WndProc(message);
        return;
    case WM_KEYDOWN:
        TExExCustomListBox::WndProc(message);
        // A key may scroll the list, and the fixed picture needs a full repaint after that.
        if (FBackground.DoDraw())
            viewport()->update();
        return;
    case WM_PAINT:
        TExExCustomListBox::WndProc(message);
        // An empty owner-drawn list shows where its first item would take the focus.
        if (count() == 0 && IsOwnerDrawn() && hasFocus() && !HidesFocusCues()) {
            QPainter painter(viewport());
            TCanvas canvas(&painter);
            canvas.Brush().SetColor(Color());
            DrawFocusRect(canvas, TRect{0, 0, viewport()->width(), FItemHeight});
            // Detaches the canvas from the painter before the painter goes out of scope.
            canvas.SetHandle(nullptr);
        }
        return;
    default: TExExCustomListBox::WndProc(message);
    }
}

// ---- moving and deleting

void TExCustomListBox::MoveSelectedUp()
{
    if (FProviderMode)
        return;
    const int n = FItems->Count();
    if (MultiSelect()) {
        // If the first item is selected, nothing moves, so a selected block keeps its shape.
        // Walking down, each selected item swaps with the one above it. For example, with A B C
        // and B and C selected, the result is B C A with B and C still selected.
        if (n == 0 || SelCount() == 0 || Selected(0))
            return;
        for (int i = 1; i < n; ++i)
            if (Selected(i)) {
                const bool above = Selected(i - 1);
                FItems->Exchange(i, i - 1);
                SetSelected(i - 1, true);
                SetSelected(i, above);
            }
        return;
    }
    const int index = ItemIndex();
    if (index >= 1) {
        FItems->Exchange(index, index - 1);
        SetItemIndex(index - 1);
    }
}

void TExCustomListBox::MoveSelectedDown()
{
    if (FProviderMode)
        return;
    const int n = FItems->Count();
    if (MultiSelect()) {
        // The mirror of MoveSelectedUp: nothing moves if the last item is selected, and the walk
        // runs from the bottom so that each item moves only once.
        if (n == 0 || SelCount() == 0 || Selected(n - 1))
            return;
        for (int i = n - 2; i >= 0; --i)
            if (Selected(i)) {
                const bool below = Selected(i + 1);
                FItems->Exchange(i, i + 1);
                SetSelected(i + 1, true);
                SetSelected(i, below);
            }
        return;
    }
    const int index = ItemIndex();
    if (index >= 0 && index < n - 1) {
        FItems->Exchange(index, index + 1);
        SetItemIndex(index + 1);
    }
}

void TExCustomListBox::DeleteSelected()
{
    if (FProviderMode)
        return;
    if (MultiSelect()) {
        // Deleting from the end keeps the indexes of the items not yet visited valid.
        for (int i = FItems->Count() - 1; i >= 0; --i)
            if (Selected(i))
                FItems->Delete(i);
    } else if (const int index = ItemIndex(); index >= 0) {
        FItems->Delete(index);
        if (FItems->Count() > 0)
            SetItemIndex(std::max(index - 1, 0));
    }
    NotifyChanged();
}

void TExCustomListBox::SelectAll()
{
    if (!MultiSelect())
        return;
    // The update guard brackets the whole loop of selection changes.
    const TStringsUpdate update(*FItems);
    for (int i = 0; i < count(); ++i)
        SetSelected(i, true);
}

// ---- provider mode

void TExCustomListBox::ConsumerChanged(int reason)
{
    const bool linked = FConsumer->Provider() != nullptr;
    // Storage switches only on ccrProviderSet, and only when the link state differs from the mode.
    // FSwitchingMode stops a nested notification from switching a second time. The item list is
    // converted before provider mode turns on, and after it turns off.
    if (reason == ccrProviderSet && !FSwitchingMode && linked != FProviderMode) {
        FSwitchingMode = true;
        if (linked) {
            FItems->MakeInternal();
            FProviderMode = true;
        } else {
            FProviderMode = false;
            FItems->MakeExternal();
        }
        FSwitchingMode = false;
    }
    // In provider mode, every consumer change resyncs the window rows and repaints them.
    if (FProviderMode) {
        UpdateItemCount();
        viewport()->update();
    }
}

void TExCustomListBox::UpdateItemCount()
{
    // The window holds one row per provider row, under the row's caption.
    const int rows = FRows->Count();
    // Surplus items are taken from the front, then the rest are retitled or appended. For example,
    // 5 items and 3 rows leaves the last three items, retitled with rows 0 to 2.
    while (count() > rows)
        delete takeItem(0);
    for (int row = 0; row < rows; ++row) {
        const QString caption = QStr(FRows->Get(row));
        if (row < count())
            item(row)->setText(caption);
        else
            addItem(caption);
    }
}

void TExCustomListBox::ConsumerExtensionAdded(TExDataConsumerAggregatedObject* extension)
{
    ConfigureViewList(extension);
}
