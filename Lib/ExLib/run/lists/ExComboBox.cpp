/*
 * Implements a combo box that takes its items either from its own list or, in provider mode, from
 * a data provider through a consumer object, and draws, measures, filters and labels them to
 * match. TExComboBoxStrings sits over the platform combo's item list and keeps the selection and
 * text unchanged while items are added. In provider mode, UpdateItemCount mirrors the provider's
 * rows into that list. Owner drawing runs through a delegate into DrawRow and RowHeight, whose
 * results depend on the style and the measure style. A placeholder stands in for empty text while
 * focus is outside, and TExMaxPixel trims text to a pixel width.
 */
#include "ExLib/run/lists/ExComboBox.h"

#include "ExLib/run/data/ExDataItemsExt.h"
#include "ExLib/run/lists/ExItemsSearchs.h"
#include "ExLib/run/lists/ExOwnerDraw.h"
#include "ExLib/run/lists/ExProviderRows.h"

#include "Platform/controls/Keys.h"
#include "Platform/core/Exceptions.h"
#include "Platform/core/QtBridge.h"
#include "Platform/graphics/PainterState.h"
#include "Platform/text/Format.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QStylePainter>

// ---- pixel cap

TExMaxPixel::TExMaxPixel(TNotifyEvent onChange) : FOnChange(std::move(onChange))
{
    // Changes to the cap's own font count as changes to the cap.
    FFont.OnChange = [this](TObject*) { Changed(); };
}

void TExMaxPixel::Changed()
{
    if (FOnChange)
        FOnChange(this);
}

void TExMaxPixel::SetLength(int value)
{
    if (value == FLength)
        return;
    FLength = value;
    Changed();
}

void TExMaxPixel::SetUseControlFont(bool value)
{
    if (value == FUseControlFont)
        return;
    FUseControlFont = value;
    Changed();
}

void TExMaxPixel::Test(std::string& text, const TFont& controlFont) const
{
    // A length of 0 means no cap.
    if (FLength == 0)
        return;
    TCanvas canvas;
    canvas.Font().Assign(FUseControlFont ? controlFont : FFont);
    // Removes one character at a time from the end and measures again; a trailing 'é', two bytes
    // in UTF-8, is found by stepping back over its continuation byte and erased as a unit.
    while (!text.empty() && canvas.TextWidth(text) > FLength) {
        // why: a character may take several bytes; it goes whole.
        size_t last = text.size() - 1;
        while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80)
            --last;
        text.erase(last);
    }
}

// ---- items

TStrings& TExComboBoxStrings::Window() const
{
    return FComboBox.TCustomComboBox::Items();
}

int TExComboBoxStrings::WindowCount() const
{
    return Window().Count();
}

std::string TExComboBoxStrings::WindowGet(int index) const
{
    return Window().Get(index);
}

TObject* TExComboBoxStrings::WindowObject(int index) const
{
    if (index < 0 || index >= Window().Count())
        Error("List index out of bounds (%d)", index);
    // The object is kept as a raw pointer in the platform item's data.
    return static_cast<TObject*>(FComboBox.itemData(index).value<void*>());
}

void TExComboBoxStrings::WindowPutObject(int index, TObject* object)
{
    if (index < 0 || index >= Window().Count())
        Error("List index out of bounds (%d)", index);
    FComboBox.setItemData(index, QVariant::fromValue(static_cast<void*>(object)));
}

void TExComboBoxStrings::WindowPut(int index, const std::string& s)
{
    Window().Put(index, s);
}

int TExComboBoxStrings::WindowInsert(int index, const std::string& s)
{
    // why: adding items selects none of them; the platform would select the first.
    const bool noSelection = FComboBox.currentIndex() < 0;
    // The text is saved as well, since clearing the selection below would blank it.
    const std::string text = FComboBox.Text();
    // An item added at the end goes where it sorts.
    if (index == Window().Count())
        index = Window().Add(s);
    else
        Window().Insert(index, s);
    // Acts only when the insert itself produced a selection; a selection that already existed is
    // left alone.
    if (noSelection && FComboBox.currentIndex() >= 0) {
        FComboBox.setCurrentIndex(-1);
        FComboBox.SetText(text);
    }
    return index;
}

void TExComboBoxStrings::WindowDelete(int index)
{
    Window().Delete(index);
}

void TExComboBoxStrings::WindowClear()
{
    Window().Clear();
}

void TExComboBoxStrings::Clear()
{
    if (UseInternal()) {
        TExListItems::Clear();
        return;
    }
    // Outside the internal store, the displayed text is kept across the clear and the control is
    // repainted.
    const std::string text = FComboBox.Text();
    TExListItems::Clear();
    FComboBox.SetText(text);
    FComboBox.update();
}

int TExComboBoxStrings::WindowIndexOf(const std::string& s) const
{
    // MatchFixedString compares the whole text without regard to case.
    return FComboBox.findText(QStr(s), Qt::MatchFixedString);
}

void TExComboBoxStrings::DetachProvider()
{
    FComboBox.DetachProvider();
}

void TExComboBoxStrings::SetUpdateState(bool updating)
{
    // Repaints are held while a batch update runs and happen once at its end.
    FComboBox.setUpdatesEnabled(!updating);
    if (!updating)
        FComboBox.update();
}

// ---- combo box

TExCustomComboBox::TExCustomComboBox(TComponent* AOwner, QWidget* parent)
    : TExExCustomComboBox(AOwner, parent),
      FFont(*this),
      FConsumer(std::make_unique<TExDataConsumer>(this, std::vector<int>{ConsumerAttributeList, ConsumerAttributeViewList})),
      FRows(std::make_unique<TExConsumerStrings>(*FConsumer)),
      FItems(std::make_unique<TExComboBoxStrings>(*this)),
      FMaxPixel([this](TObject*) { MaxPixelChanged(); })
{
    FConsumer->OnChanged = [this](TObject*, int reason) { ConsumerChanged(reason); };
    FConsumer->OnAfterCreateExtension = [this](TObject*, TExDataConsumerAggregatedObject* extension) {
        ConsumerExtensionAdded(extension);
    };
    // The default row height is one line of the current font plus 2 pixels.
    FItemHeight = fontMetrics().height() + 2;
    FDelegate = new TExOwnerDrawDelegate(
        [this](TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState state) {
            DrawRow(canvas, index, rect, state);
        },
        [this](int index) { return RowHeight(index); }, this);
    setItemDelegate(FDelegate);
    // Focus is tracked application-wide because it can land on the editable combo's line edit, a
    // child, rather than on the combo itself.
    FFocusConnection = QObject::connect(qApp, &QApplication::focusChanged, this,
                                        [this](QWidget* from, QWidget* to) { FocusMoved(from, to); });
    FActivatedConnection =
        QObject::connect(this, &QComboBox::activated, this, [this](int index) { SelectionChanged(index); });
    // Starts in the unfocused state, showing the placeholder when an empty value is set and there
    // is no text.
    EmptyValueExit();
}

TExCustomComboBox::~TExCustomComboBox()
{
    // Both connections are cut first, so no signal reaches the object during teardown; the rows
    // are released before the consumer they were built on.
    QObject::disconnect(FFocusConnection);
    QObject::disconnect(FActivatedConnection);
    FRows.reset();
    FConsumer.reset();
}

void TExCustomComboBox::Loaded()
{
    TExExCustomComboBox::Loaded();
    // The consumer finishes its setup only after the owner's own loading.
    FConsumer->AfterOwnerLoaded();
}

std::string TExCustomComboBox::Text() const
{
    // While the placeholder shows, the text counts as empty.
    return FShowingEmptyValue ? std::string() : StdStr(currentText());
}

void TExCustomComboBox::SetText(const std::string& text)
{
    TExExCustomComboBox::SetText(text);
    // Setting non-empty text ends the placeholder state.
    if (!text.empty() && FShowingEmptyValue)
        EmptyValueEnter();
}

std::string TExCustomComboBox::DisplayedText() const
{
    if (!FShowingEmptyValue)
        return StdStr(currentText());
    return StdStr(isEditable() ? lineEdit()->placeholderText() : placeholderText());
}

void TExCustomComboBox::DetachProvider()
{
    if (FConsumer && FConsumer->Provider())
        FConsumer->SetProvider(nullptr);
}

bool TExCustomComboBox::OwnerDrawn() const
{
    return Style() == TComboBoxStyle::csOwnerDrawFixed || Style() == TComboBoxStyle::csOwnerDrawVariable;
}

// ---- read-only mode

void TExCustomComboBox::SetReadOnly(bool value)
{
    if (value == FReadOnly)
        return;
    FReadOnly = value;
    // A non-editable combo has no line edit; read-only then relies on showPopup and WndProc.
    if (isEditable())
        lineEdit()->setReadOnly(value);
}

void TExCustomComboBox::showPopup()
{
    // In read-only mode the list opens only at design time.
    if (!FReadOnly || ComponentState().Contains(csDesigning))
        TExExCustomComboBox::showPopup();
}

void TExCustomComboBox::WndProc(TMessage& message)
{
    // Read-only filtering applies only at run time: messages that would change the selection are
    // swallowed with a zero result.
    if (FReadOnly && !ComponentState().Contains(csDesigning)) {
        switch (message.Msg) {
        case WM_KEYDOWN:
            // why: Page Up, Page Down, Home, End and the wheel would change the selection just
            // as the arrows do, and a read-only combo box keeps its selection.
            switch (message.WParam) {
            case VK_UP:
            case VK_DOWN:
            case VK_LEFT:
            case VK_RIGHT:
            case VK_F4:
            case VK_PRIOR:
            case VK_NEXT:
            case VK_HOME:
            case VK_END: message.Result = 0; return;
            default: break;
            }
            break;
        case WM_CHAR:
        case WM_MOUSEWHEEL: message.Result = 0; return;
        case WM_SYSKEYDOWN:
            if (message.WParam == VK_UP || message.WParam == VK_DOWN) {
                message.Result = 0;
                return;
            }
            break;
        case WM_LBUTTONDOWN:
            // A click takes focus but does not open the list.
            SetFocus();
            return;
        case WM_LBUTTONDBLCLK: return;
        default: break;
        }
    }
    switch (message.Msg) {
    case WM_INITDIALOG:
        TExExCustomComboBox::WndProc(message);
        // Measures once after creation when that style is chosen, and in provider mode unless
        // variable rows are measured as they are drawn.
        if (FMeasureStyle == TExComboBoxMeasureStyle::cmsAfterCreate ||
            (FProviderMode && !(FMeasureStyle == TExComboBoxMeasureStyle::cmsBeforeDraw &&
                                Style() == TComboBoxStyle::csOwnerDrawVariable)))
            PerformMeasure();
        return;
    case WM_PAINT:
        // Owner-drawn, non-editable combos paint their field themselves instead of leaving it to
        // the platform.
        if (OwnerDrawn() && !isEditable()) {
            PaintOwnerDrawnField();
            return;
        }
        break;
    default: break;
    }
    TExExCustomComboBox::WndProc(message);
}

// ---- placeholder

void TExCustomComboBox::SetPlaceholder(const std::string& text)
{
    if (isEditable())
        lineEdit()->setPlaceholderText(QStr(text));
    else
        setPlaceholderText(QStr(text));
}

void TExCustomComboBox::EmptyValueExit()
{
    // The placeholder appears only when an empty value is set and there is no text.
    if (FEmptyValue.empty() || !Text().empty())
        return;
    SetPlaceholder(FEmptyValue);
    FShowingEmptyValue = true;
    // The placeholder colour is applied only at run time.
    if (!ComponentState().Contains(csDesigning)) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::PlaceholderText, ToQColor(FEmptyFontColor));
        setPalette(palette);
        // The line edit has its own palette, so it is updated too.
        if (isEditable())
            lineEdit()->setPalette(palette);
    }
}

void TExCustomComboBox::EmptyValueEnter()
{
    if (FEmptyValue.empty() || !FShowingEmptyValue)
        return;
    SetPlaceholder("");
    FShowingEmptyValue = false;
}

void TExCustomComboBox::SetEmptyValue(const std::string& value)
{
    if (value == FEmptyValue)
        return;
    // Clearing the empty value while it shows removes the placeholder first.
    if (value.empty() && FShowingEmptyValue)
        EmptyValueEnter();
    FEmptyValue = value;
    if (FShowingEmptyValue)
        SetPlaceholder(value);
    // The placeholder state is then worked out again for the current focus.
    if (FFocusInside)
        EmptyValueEnter();
    else
        EmptyValueExit();
}

void TExCustomComboBox::FocusMoved(QWidget* from, QWidget* to)
{
    (void)from;
    // Inside means this control or a descendant such as the line edit; only a change of that state
    // acts.
    const bool inside = to && (to == this || isAncestorOf(to));
    if (inside == FFocusInside)
        return;
    FFocusInside = inside;
    if (inside)
        EmptyValueEnter();
    else
        EmptyValueExit();
}

// ---- pixel cap

void TExCustomComboBox::MaxPixelChanged()
{
    // A drop-down list has no free text to trim.
    if (Style() == TComboBoxStyle::csDropDownList)
        return;
    std::string text = Text();
    FMaxPixel.Test(text, Font());
    // Text is written back only when trimming shortened it; the cursor then moves to the end.
    if (Text() != text)
        SetText(text);
    if (isEditable())
        lineEdit()->end(false);
}

void TExCustomComboBox::FontChanged()
{
    FFont.Sync();
    TExExCustomComboBox::FontChanged();
}

// ---- measuring

void TExCustomComboBox::SetItemHeight(int value)
{
    FItemHeight = value;
    update();
}

void TExCustomComboBox::SetMeasureStyle(TExComboBoxMeasureStyle value)
{
    if (value == FMeasureStyle)
        return;
    FMeasureStyle = value;
    // Cached heights belong to the old style, so they are dropped.
    FItemHeights.clear();
    update();
}

int TExCustomComboBox::MeasuredHeight(int index) const
{
    const auto it = FItemHeights.find(index);
    // Rows not yet measured use the default height.
    return it == FItemHeights.end() ? FItemHeight : it->second;
}

void TExCustomComboBox::DoMeasureItem(int index, int& height)
{
    // A user handler wins when the combo is owner-drawn; otherwise only provider mode with a
    // provider measures anything.
    if (OnMeasureItem && OwnerDrawn()) {
        OnMeasureItem(this, index, height);
        return;
    }
    if (!FProviderMode || !FConsumer->Provider())
        return;
    FConsumer->WithAccess([&] {
        IExDataItem* item = ViewRowItem(*FConsumer, index);
        TCanvas canvas;
        canvas.Font().Assign(Font());
        TSize size{0, 0};
        // Index -1 is the edit field. It, and every row of a non-variable style, uses the list
        // painter, while variable rows prefer an item that measures itself.
        if (index < 0 || Style() != TComboBoxStyle::csOwnerDrawVariable) {
            if (IExDataItemsPainter* painter = FindListPainter(item))
                size = painter->SizeOfItem(canvas, item);
        } else if (auto* own = Supports<IExDataItemPainter>(item)) {
            size = own->SizeOfSelf(canvas);
        } else if (IExDataItemsPainter* painter = FindListPainter(item)) {
            size = painter->SizeOfItem(canvas, item);
        }
        // The height can only grow; the value passed in is a floor.
        height = std::max(height, size.cy);
    });
}

void TExCustomComboBox::MeasureItem(int index, int& height)
{
    // Only standard measuring without a provider reaches DoMeasureItem here, and never during
    // loading.
    if (ComponentState().Contains(csLoading) || FProviderMode || FMeasureStyle != TExComboBoxMeasureStyle::cmsStandard)
        return;
    DoMeasureItem(index, height);
}

void TExCustomComboBox::PerformMeasure()
{
    const bool variable = Style() == TComboBoxStyle::csOwnerDrawVariable;
    // Variable rows measure every index; other styles measure the field (-1) and row 0, or just
    // the field when the list is empty. With 5 items, last = min(0, 4) = 0.
    const int last = variable ? ItemCount() - 1 : std::min(0, ItemCount() - 1);
    for (int index = -1; index <= last; ++index) {
        int height = FItemHeight;
        DoMeasureItem(index, height);
        FItemHeights[index] = height;
    }
    update();
}

int TExCustomComboBox::RowHeight(int index)
{
    // -1 tells the delegate that the combo is not owner-drawn.
    if (!OwnerDrawn())
        return -1;
    if (Style() == TComboBoxStyle::csOwnerDrawFixed)
        return FItemHeight;
    // Standard measuring without a provider, and provider measuring other than before-draw,
    // compute the height on every call; the remaining cases read the cache filled by
    // PerformMeasure or DrawItem.
    if (FMeasureStyle == TExComboBoxMeasureStyle::cmsStandard && !FProviderMode) {
        int height = FItemHeight;
        MeasureItem(index, height);
        return height;
    }
    if (FProviderMode && FMeasureStyle != TExComboBoxMeasureStyle::cmsBeforeDraw) {
        int height = FItemHeight;
        DoMeasureItem(index, height);
        return height;
    }
    return MeasuredHeight(index);
}

// ---- drawing

void TExCustomComboBox::DrawRow(TCanvas& canvas, int index, const TRect& rect, TOwnerDrawState state)
{
    // Nothing is drawn once destruction has begun.
    if (ComponentState().Contains(csDestroying))
        return;
    if (!OwnerDrawn()) {
        // Without owner drawing the rows look as the platform draws them.
        canvas.Brush().SetColor(state.Contains(odSelected) ? clHighlight : clWindow);
        canvas.Font().Assign(Font());
        canvas.Font().SetColor(state.Contains(odSelected) ? clHighlightText : Font().Color());
        canvas.FillRect(rect);
        if (index >= 0 && index < ItemCount())
            canvas.TextOut(rect.Left + 2, rect.Top + (rect.Height() - canvas.TextHeight("Ag")) / 2, GetItemText(index));
        return;
    }
    PrepareItemCanvas(canvas, index, state);
    // For the duration of DrawItem, ItemCanvas refers to this canvas.
    const TExItemCanvasScope scope(FItemCanvas, canvas);
    DrawItem(index, rect, state);
}

void TExCustomComboBox::PrepareItemCanvas(TCanvas& canvas, int index, TOwnerDrawState state)
{
    (void)index;
    canvas.Font().Assign(Font());
    canvas.Brush().SetColor(state.Contains(odSelected) ? clHighlight : Color());
    if (state.Contains(odSelected))
        canvas.Font().SetColor(clHighlightText);
}

void TExCustomComboBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    if (ComponentState().Contains(csDestroying))
        return;
    TCanvas& canvas = ItemCanvas();
    if (FMeasureStyle == TExComboBoxMeasureStyle::cmsBeforeDraw && Style() == TComboBoxStyle::csOwnerDrawVariable) {
        // The field is measured under -1, so its height is cached apart from the rows.
        const int measured = state.Contains(odComboBoxEdit) ? -1 : index;
        int height = FItemHeight;
        DoMeasureItem(measured, height);
        FItemHeights[measured] = height;
    }
    // A user draw handler takes over completely.
    if (OnDrawItem && OwnerDrawn()) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    if (FProviderMode && FConsumer->Provider()) {
        bool drawn = false;
        FConsumer->WithAccess([&] {
            IExDataItem* item = ViewRowItem(*FConsumer, index);
            if (!item)
                return;
            TRect r = rect;
            // Rows are indented by their level times the view list's indent.
            r.Left += FConsumer->ViewList()->RowLevel(index) * FConsumer->ViewList()->LevelIndent();
            const bool selected = state.Contains(odSelected);
            canvas.Brush().SetColor(selected ? clHighlight : Color());
            if (selected)
                canvas.Font().SetColor(clHighlightText);
            canvas.FillRect(r);
            TProviderDrawState drawState = ProviderDrawStateOf(state);
            // A disabled control draws its rows both disabled and grayed.
            if (!Enabled())
                drawState |= pdsDisabled | pdsGrayed;
            PaintRowItem(canvas, item, r, drawState);
            drawn = true;
        });
        // When no item exists for the index, the plain fallback below draws the row.
        if (drawn)
            return;
    }
    canvas.FillRect(rect);
    if (index >= 0 && index < ItemCount())
        canvas.TextOut(rect.Left + 2, rect.Top, GetItemText(index));
}

void TExCustomComboBox::PaintOwnerDrawnField()
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    InitFieldOption(option);
    // Text and icon are cleared so the style draws only the frame and button; the row itself is
    // drawn into the edit field below.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    TOwnerDrawState state{odComboBoxEdit};
    // The field looks selected only while the combo has focus and the list is closed.
    if (hasFocus() && !view()->isVisible())
        state += TOwnerDrawState{odSelected, odFocused};
    if (!isEnabled())
        state.Include(odDisabled);
    const TPainterStateGuard guard(painter);
    painter.setClipRect(field);
    TCanvas canvas(&painter);
    try {
        DrawRow(canvas, currentIndex(), TRect::FromQt(field), state);
    } catch (...) {
        // The canvas lets go of the painter before the error leaves, just as on the normal path.
        canvas.SetHandle(nullptr);
        throw;
    }
    canvas.SetHandle(nullptr);
    painter.setClipping(false);
    PaintBevels(painter);
}

// ---- items and rows

int TExCustomComboBox::ItemCount() const
{
    return FProviderMode ? FRows->Count() : count();
}

std::string TExCustomComboBox::GetItemText(int index)
{
    if (!FProviderMode)
        return FItems->Get(index);
    // Provider mode checks the range itself and throws EListError.
    if (index < 0 || index >= FRows->Count())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return FRows->Get(index);
}

int TExCustomComboBox::FindString(int start, const std::string& text)
{
    if (FProviderMode)
        return TExItemsSearchs::FindPrefix(*FRows, text, start, false);
    return TExItemsSearchs::FindPrefix(*FItems, text, start, false);
}

int TExCustomComboBox::FindStringExact(int start, const std::string& text)
{
    if (FProviderMode)
        return TExItemsSearchs::FindExact(*FRows, text, start, false);
    return TExItemsSearchs::FindExact(*FItems, text, start, false);
}

int TExCustomComboBox::SelectString(int start, const std::string& text)
{
    const int found = FindString(start, text);
    // The selection changes only when a match exists; otherwise -1 is returned.
    if (found >= 0)
        setCurrentIndex(found);
    return found;
}

void TExCustomComboBox::SelectionChanged(int index)
{
    if (!FProviderMode) {
        Click();
        Select();
        return;
    }
    // In provider mode without a provider, a selection raises no events.
    if (FConsumer->Provider()) {
        IExDataItem* item = nullptr;
        FConsumer->WithAccess([&] {
            item = ViewRowItem(*FConsumer, index);
            auto* text = Supports<IExDataItemText>(item);
            // The text becomes the item's caption, or empty when the item has none.
            SetText(text ? text->Caption() : std::string());
        });
        Click();
        Select();
        // Reported after the click and select events, with the item found inside the access scope.
        FConsumer->ReportItemSelected(item);
    }
}

void TExCustomComboBox::Select()
{
    if (OnSelect)
        OnSelect(this);
}

// ---- provider mode

void TExCustomComboBox::ConsumerChanged(int reason)
{
    const bool linked = FConsumer->Provider() != nullptr;
    // Linking or unlinking a provider switches the item store. FSwitchingMode stops notifications
    // raised during the switch from running the update themselves.
    if (reason == ccrProviderSet && !FSwitchingMode && linked != FProviderMode) {
        FSwitchingMode = true;
        if (linked)
            FItems->MakeInternal();
        else
            FItems->MakeExternal();
        FProviderMode = linked;
    }
    // During a switch only the provider-set notification updates the count; other reasons are
    // skipped.
    if (!FSwitchingMode || reason == ccrProviderSet) {
        UpdateItemCount();
        update();
    }
    if (FSwitchingMode && reason == ccrProviderSet)
        FSwitchingMode = false;
}

void TExCustomComboBox::UpdateItemCount()
{
    if (!FProviderMode)
        return;
    // The window holds one item per row, under the row's caption.
    const int rows = FRows->Count();
    TStrings& window = TCustomComboBox::Items();
    // Surplus items go from the front, then every remaining item is overwritten and missing ones
    // are added: 5 items and 3 rows leave 3 items with the row captions.
    while (window.Count() > rows)
        window.Delete(0);
    for (int row = 0; row < rows; ++row) {
        const std::string caption = FRows->Get(row);
        if (row < window.Count())
            window.Put(row, caption);
        else
            window.Insert(row, caption);
    }
}

void TExCustomComboBox::ConsumerExtensionAdded(TExDataConsumerAggregatedObject* extension)
{
    ConfigureViewList(extension);
}
