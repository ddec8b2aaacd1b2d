// Construction, destruction, the parts and the published properties of TBaseLazyTree, loading
// from a form and copying settings between trees.

#include "TreeView/Source/core/LazyTree.h"

#include "TreeView/Source/cache/LTWorkerThread.h"
#include "TreeView/Source/core/LTCheckImages.h"
#include "TreeView/Source/core/LTColors.h"
#include "TreeView/Source/core/LTErrors.h"
#include "TreeView/Source/core/LTFrameStyle.h"
#include "TreeView/Source/core/LTScrollBarOptions.h"
#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/input/LTPanningWindow.h"
#include "TreeView/Source/paint/LTDragImage.h"
#include "TreeView/Source/paint/LTHintWindow.h"
#include "TreeView/Source/transfer/LTDragManager.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/docking/DockCore.h"
#include "Platform/graphics/ImgList.h"
#include "Platform/text/TextUtils.h"

#include <QApplication>
#include <QFont>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <map>

namespace {
// Moves a bar's page action by `page` pixels instead of its page step.
void PageByClientArea(QScrollBar& bar, int action, int page)
{
    // Runs from the bars' actionTriggered signal, which Qt emits after it has moved the slider
    // position for the action but before the value changes. value() is therefore still the old
    // position, and setSliderPosition replaces the pending step. For example, with value 100 and
    // page 300, a page-down lands on 400 rather than 100 plus the page step. Every other action
    // passes through unchanged.
    if (action == QAbstractSlider::SliderPageStepAdd)
        bar.setSliderPosition(bar.value() + page);
    else if (action == QAbstractSlider::SliderPageStepSub)
        bar.setSliderPosition(bar.value() - page);
}
} // namespace

TBaseLazyTree::TBaseLazyTree(TComponent* AOwner, QWidget* parent) : TQtScrollControl<QAbstractScrollArea>(AOwner, parent)
{
    // The shared tree globals are set up once, by the first tree to be built; each later tree
    // finds them ready and skips this.
    if (!TreeGlobalsReady())
        InitializeTreeGlobals();
    // tsWindowCreating stays set until the end of construction, so state checks made during setup
    // can tell that the tree is still being built.
    ShiftTreeStates(tsWindowCreating, {});
    SetInitialColor(clWindow);
    // Adds mouse capture, opaque painting, replication, drag-image display and reflection to the
    // inherited control style, and removes csSetCaption.
    SetControlStyle(ControlStyle() + TControlStyle{csCaptureMouse, csOpaque, csReplicatable, csDisplayDragImage,
                                                   csReflector} -
                    TControlStyle{csSetCaption});
    SetCustomPaint(true);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // why: hot tracking, hints and the panning cursor follow the mouse without a button down.
    viewport()->setMouseTracking(true);
    // The paint handler must cover every viewport pixel, because with this attribute Qt no longer
    // erases the viewport before painting.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::StyledPanel);
    resize(200, 100);
    FColors = std::make_unique<TLTColors>(this);
    FScrollBarOptions = std::make_unique<TScrollBarOptions>(this);
    // Light check images are the default kind; Notification falls back to this same kind when a
    // custom check image list goes away.
    FCheckImages = ::CheckImagesForKind(TCheckImageKind::ckLightCheck);
    FDragImage = std::make_unique<TLTDragImage>();
    FDragImage->FadeEdges = true;
    FDragImage->AlphaLevel = 200;
    // why: the options are made on first use, so that a subclass's options class counts.
    setAcceptDrops(DefaultMiscOptions.Contains(toAcceptOLEDrop));
    // The scroll area and its viewport both get the flag, because drops arrive at the viewport
    // widget.
    viewport()->setAcceptDrops(DefaultMiscOptions.Contains(toAcceptOLEDrop));
    // The worker handle taken here is handed back in the destructor through
    // ReleaseWorkerThread(this).
    FWorker = TWorkerThread::AcquireWorkerThread();
    // A hidden root is set up only when none exists yet; later code such as SetDefaultNodeHeight
    // and Loaded reads FRoot without a null check.
    if (!FRoot)
        SetUpHiddenRoot(0);
    // FWindowExists is set before the scroll-bar and theme calls, so paths gated on WindowExists()
    // run during construction.
    FWindowExists = true;
    ApplyScrollBarPolicies();
    ApplyThemeState();
    ShiftTreeStates({}, tsWindowCreating);
    // Dragging a scroll bar's thumb tracks the offset; the bars are measured again only when the
    // thumb is let go.
    connect(verticalScrollBar(), &QAbstractSlider::sliderPressed, this,
            [this] { ShiftTreeStates(tsThumbTracking, {}); });
    // The vertical bars are refreshed with true on release and the horizontal one with false,
    // matching the calls the property setters make for each bar.
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        ShiftTreeStates({}, tsThumbTracking);
        RefreshScrollBars(true);
    });
    connect(horizontalScrollBar(), &QAbstractSlider::sliderPressed, this,
            [this] { ShiftTreeStates(tsThumbTracking, {}); });
    connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
        ShiftTreeStates({}, tsThumbTracking);
        RefreshHorizontalScrollBar(false);
    });
    // why: the bars' page step is one pixel more than the client area so that the thumb shows
    // the visible part, but a page moves by exactly the client area.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { PageByClientArea(*verticalScrollBar(), action, ClientHeight()); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this](int action) { PageByClientArea(*horizontalScrollBar(), action, ClientWidth()); });
}

void TBaseLazyTree::ApplyThemeState()
{
    // why: the options are made on first use (a subclass's class counts), so before that the
    // defaults decide; Qt's classic "windows" style is the one that draws unthemed controls.
    const TLTPaintOptions options = FOptions ? FOptions->PaintOptions() : DefaultPaintOptions;
    // LookStyle() is asked rather than style(), so an installed frame style is looked through to
    // the style it wraps.
    const bool themed =
        options.Contains(toThemeAware) && LookStyle()->name().compare("windows", Qt::CaseInsensitive) != 0;
    // When the theme state already matches, nothing is repainted; otherwise the state flag flips
    // and both the widget and the client area are repainted.
    if (themed == FStates.Contains(tsUseThemes))
        return;
    if (themed)
        ShiftTreeStates(tsUseThemes, {});
    else
        ShiftTreeStates({}, tsUseThemes);
    update();
    InvalidateClient();
}

void TBaseLazyTree::ApplyResizeRepaint()
{
    // why: Qt's static contents are what a window class without the redraw styles gives: on a
    // resize only the newly exposed parts of the client area are painted.
    viewport()->setAttribute(Qt::WA_StaticContents, !HasOption(toFullRepaintOnResize));
    InvalidateClient();
}

void TBaseLazyTree::ApplyBiDiMode()
{
    // The header hears of the direction change even before the window exists; the layout and
    // scroll-bar work below waits for a window.
    if (FHeader) {
        FHeader->ParentBiDiModeChanged();
        FHeader->RepaintHeader();
    }
    if (!WindowExists())
        return;
    ComputeHeaderArea();
    RefreshScrollBars(true);
    InvalidateClient();
}

TBaseLazyTree::~TBaseLazyTree()
{
    // Teardown order: hint window, style, clipboard, then the component is marked as destroying,
    // so ImageListChanged and Notification skip their repaints from here on.
    if (FStates.Contains(tsInAnimation))
        SetHintWindowGone(true);
    // why: the widget must not keep a style that goes with this object.
    if (FFrameStyle && style() == FFrameStyle.get())
        SwitchStyle(FFrameStyle->HasOwnTarget() ? FFrameStyle->Target() : nullptr);
    FlushClipboard();
    TComponent::Destroying();
    // As in Loaded, toReadOnly is lifted before the tree's nodes are changed.
    if (FOptions)
        FOptions->SetMiscOptions(FOptions->MiscOptions() - toReadOnly);
    // The worker is released before any nodes are removed below.
    TWorkerThread::ReleaseWorkerThread(this);
    FWorker = nullptr;
    // An edit in progress is aborted while the edit link still exists; the link is freed right
    // after.
    if (FStates.Contains(tsEditing))
        AbortNodeEdit();
    FEditLink.reset();
    try {
        RemoveAllNodes();
    } catch (...) {
        // why: destructors never throw; a failing OnFreeNode handler must not stop the teardown.
    }
    // Unregistering from each image list drops its change callback and free notification, so no
    // list calls back into this tree after it is gone.
    RegisterImages(FImages, FImagesLink, nullptr);
    RegisterImages(FStateImages, FStateImagesLink, nullptr);
    RegisterImages(FCustomCheckImages, FCustomCheckImagesLink, nullptr);
    FHeader.reset();
    // Only the root record's destructor runs here; its storage is not released by this line.
    if (FRoot)
        FRoot->~TLTNodeRecord();
}

// ---- parts

std::unique_ptr<TCustomLazyTreeOptions> TBaseLazyTree::OptionsClassToUse()
{
    // TreeOptions calls this factory once, on first use; the object it returns becomes FOptions
    // for the rest of the tree's life.
    return std::make_unique<TCustomLazyTreeOptions>(this);
}

std::unique_ptr<TLTHeader> TBaseLazyTree::HeaderClassToUse()
{
    return std::make_unique<TLTHeader>(*this);
}

std::unique_ptr<TLazyTreeColumn> TBaseLazyTree::ColumnClassToUse(TLazyTreeColumns& columns)
{
    return std::make_unique<TLazyTreeColumn>(columns);
}

TCustomLazyTreeOptions& TBaseLazyTree::TreeOptions() const
{
    // The options are created lazily, even from const callers, so any read through TreeOptions()
    // or HasOption may be the one that creates them.
    if (!FOptions)
        FOptions = const_cast<TBaseLazyTree*>(this)->OptionsClassToUse();
    return *FOptions;
}

void TBaseLazyTree::SetTreeOptions(const TCustomLazyTreeOptions& value)
{
    // The value is copied into the tree's own options object; the tree never holds on to the
    // argument.
    TreeOptions().Assign(value);
}

TLTHeader& TBaseLazyTree::Header() const
{
    if (!FHeader) {
        // On first use the header is created, its columns are installed, and only then is the
        // header area measured, since the measuring needs the columns.
        FHeader = const_cast<TBaseLazyTree*>(this)->HeaderClassToUse();
        FHeader->InstallColumns();
        const_cast<TBaseLazyTree*>(this)->ComputeHeaderArea();
    }
    return *FHeader;
}

void TBaseLazyTree::SetHeader(const TLTHeader& value)
{
    Header().Assign(value);
}

TLTColors& TBaseLazyTree::Colors() const
{
    // FColors and FScrollBarOptions are made in the constructor, so these accessors dereference
    // them without a check.
    return *FColors;
}

void TBaseLazyTree::SetColors(const TLTColors& value)
{
    FColors->Assign(value);
}

TScrollBarOptions& TBaseLazyTree::ScrollBarOptions() const
{
    return *FScrollBarOptions;
}

void TBaseLazyTree::SetScrollBarOptions(const TScrollBarOptions& value)
{
    FScrollBarOptions->Assign(value);
}

bool TBaseLazyTree::HasOption(TLTPaintOption o) const
{
    // Each HasOption overload reads the matching set from TreeOptions(), so calling one creates
    // the options if they do not exist yet.
    return TreeOptions().PaintOptions().Contains(o);
}

bool TBaseLazyTree::HasOption(TLTAnimationOption o) const
{
    return TreeOptions().AnimationOptions().Contains(o);
}

bool TBaseLazyTree::HasOption(TLTAutoOption o) const
{
    return TreeOptions().AutoOptions().Contains(o);
}

bool TBaseLazyTree::HasOption(TLTSelectionOption o) const
{
    return TreeOptions().SelectionOptions().Contains(o);
}

bool TBaseLazyTree::HasOption(TLTMiscOption o) const
{
    return TreeOptions().MiscOptions().Contains(o);
}

// ---- properties

void TBaseLazyTree::SetAlignment(TAlignment value)
{
    if (value == FAlignment)
        return;
    FAlignment = value;
    // While loading, only the value is stored and no repaint is requested.
    if (!Loading())
        InvalidateClient();
}

void TBaseLazyTree::SetAnimationDuration(std::uint32_t value)
{
    FAnimationDuration = value;
    TLTAnimationOptions options = TreeOptions().AnimationOptions();
    // The duration also switches the animated-toggle option: 0 removes toAnimatedToggle, and any
    // other value, such as 200, adds it.
    if (value == 0)
        options.Exclude(toAnimatedToggle);
    else
        options.Include(toAnimatedToggle);
    TreeOptions().SetAnimationOptions(options);
}

void TBaseLazyTree::SetBackground(const QImage& value)
{
    FBackground = value;
    InvalidateClient();
}

void TBaseLazyTree::SetBackgroundOffset(int index, int value)
{
    // Index 0 selects the X offset; every other index, for example 1 or 5, selects the Y offset.
    int& slot = index == 0 ? FBackgroundOffsetX : FBackgroundOffsetY;
    if (slot == value)
        return;
    slot = value;
    InvalidateClient();
}

void TBaseLazyTree::SetBorderStyle(TBorderStyle value)
{
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    // Only bsSingle draws a styled panel frame; every other border style removes the frame.
    setFrameShape(value == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TBaseLazyTree::SetBevelKind(TBevelKind value)
{
    // The ring is reapplied only when ChangeProperty returns true and the tree is not loading;
    // Loaded applies the ring once at the end of loading when it is not null.
    if (ChangeProperty(FBevelKind, value) && !Loading())
        ApplyFrameRing();
}

void TBaseLazyTree::SetBevelInner(TBevelCut value)
{
    if (ChangeProperty(FBevelInner, value) && !Loading())
        ApplyFrameRing();
}

void TBaseLazyTree::SetBevelOuter(TBevelCut value)
{
    if (ChangeProperty(FBevelOuter, value) && !Loading())
        ApplyFrameRing();
}

void TBaseLazyTree::SetBevelEdges(TBevelEdges value)
{
    if (ChangeProperty(FBevelEdges, value) && !Loading())
        ApplyFrameRing();
}

void TBaseLazyTree::SetBevelWidth(int value)
{
    // The bevel width is at least 1, so 0 or -3 is stored as 1; the border width below is only
    // kept from going negative.
    if (ChangeProperty(FBevelWidth, std::max(value, 1)) && !Loading())
        ApplyFrameRing();
}

void TBaseLazyTree::SetBorderWidth(int value)
{
    if (ChangeProperty(FBorderWidth, std::max(value, 0)) && !Loading())
        ApplyFrameRing();
}

TBevels TBaseLazyTree::Bevels() const
{
    return {FBevelKind, FBevelInner, FBevelOuter, FBevelEdges, FBevelWidth};
}

QMargins TBaseLazyTree::BevelRing() const
{
    // The border width is added on all four sides of the bevel ring; a bevel ring of 2 on each
    // side with a border width of 3 gives 5 on each side.
    return Bevels().Ring() + QMargins(FBorderWidth, FBorderWidth, FBorderWidth, FBorderWidth);
}

QStyle* TBaseLazyTree::LookStyle() const
{
    // While the frame style is installed, the style it wraps decides how the tree looks; otherwise
    // the widget's own style does.
    return FFrameStyle && style() == FFrameStyle.get() ? FFrameStyle->Target() : style();
}

void TBaseLazyTree::SwitchStyle(QStyle* value)
{
    // FSwitchingStyle stays true only for the duration of the setStyle call made here.
    FSwitchingStyle = true;
    setStyle(value);
    FSwitchingStyle = false;
}

void TBaseLazyTree::ApplyFrameRing()
{
    // why: Qt's scroll area lays its scroll bars and client area out right inside the frame and
    // asks the style how wide the frame is; the tree's frame style adds the ring to that answer,
    // so that the ring surrounds the header, the scroll bars and the client area.
    const QMargins ring = BevelRing();
    if (ring.isNull()) {
        // A null ring removes the frame style only if it is the one installed, and restores the
        // style the frame style was wrapping.
        if (FFrameStyle && style() == FFrameStyle.get())
            SwitchStyle(FFrameStyle->HasOwnTarget() ? FFrameStyle->Target() : nullptr);
    } else {
        if (!FFrameStyle)
            FFrameStyle = std::make_unique<TLTFrameStyle>(*this);
        FFrameStyle->SetRing(ring);
        // The target is taken only while the frame style is not yet installed, because after
        // installation style() returns the frame style itself.
        if (style() != FFrameStyle.get()) {
            // The current style is kept as the target only if one was set explicitly on the
            // widget; otherwise nullptr is used, so the widget follows the application style
            // again.
            FFrameStyle->SetTarget(testAttribute(Qt::WA_SetStyle) ? style() : nullptr);
            SwitchStyle(FFrameStyle.get());
        }
    }
    // The frame asks for its widths again only when its look is set.
    setFrameStyle(frameStyle());
    if (!WindowExists())
        return;
    ComputeHeaderArea();
    RefreshScrollBars(true);
    update();
}

void TBaseLazyTree::SetButtonFillMode(TLTButtonFillMode value)
{
    if (value == FButtonFillMode)
        return;
    FButtonFillMode = value;
    if (!Loading())
        InvalidateClient();
}

void TBaseLazyTree::SetButtonStyle(TLTButtonStyle value)
{
    if (value == FButtonStyle)
        return;
    FButtonStyle = value;
    if (!Loading())
        InvalidateClient();
}

void TBaseLazyTree::SetClipboardFormats(const std::vector<std::string>& names)
{
    // The list is rebuilt from scratch; names that fail AddClipboardFormat are dropped without any
    // error.
    FClipboardFormats.clear();
    for (const std::string& name : names)
        AddClipboardFormat(name);
}

int TBaseLazyTree::AddClipboardFormat(const std::string& name)
{
    // Only a format this tree's class can render may be named.
    const auto found = RegisteredTreeFormats().FindByDescription(name);
    // Returns -1 when the name is not registered, or when this tree's class does not inherit the
    // class the format belongs to.
    if (!found || !TreeClass()->InheritsFrom(found->TreeClass))
        return -1;
    // Sorted and free of duplicates as a string list is: without regard to letter case.
    const auto at = std::lower_bound(FClipboardFormats.begin(), FClipboardFormats.end(), name,
                                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    // A name that is already present in any letter case is not added again; with {"CSV","HTML"},
    // adding "html" returns 1.
    if (at != FClipboardFormats.end() && SameText(*at, name))
        return static_cast<int>(at - FClipboardFormats.begin());
    const auto inserted = FClipboardFormats.insert(at, name);
    return static_cast<int>(inserted - FClipboardFormats.begin());
}

void TBaseLazyTree::SetDefaultNodeHeight(std::uint32_t value)
{
    // Zero means the built-in height of 18.
    if (value == 0)
        value = 18;
    if (value == FDefaultNodeHeight)
        return;
    // The worker is stopped before the root's heights are changed.
    StopWorkerBeforeChange();
    ShiftTreeStates(tsNeedScale, {});
    // The difference is computed in 64 bits so that shrinking works; going from 18 to 24 adds 6 to
    // the root's subtree height, and going from 24 to 18 subtracts 6.
    const std::int64_t difference = static_cast<std::int64_t>(value) - static_cast<std::int64_t>(FDefaultNodeHeight);
    FRoot->SubtreeHeight = static_cast<std::uint32_t>(FRoot->SubtreeHeight + difference);
    // RowHeight holds 16 bits, so any value above 0xFFFF is stored as 0xFFFF.
    FRoot->RowHeight = static_cast<std::uint16_t>(std::min<std::uint32_t>(value, 0xFFFF));
    FDefaultNodeHeight = value;
    DropPositionCache();
    // During a batch update, without a window, or while loading, only the sizes are stored;
    // tsNeedScale stays set for ScaleTo.
    if (FUpdateDepth > 0 || !WindowExists() || Loading())
        return;
    ScheduleCacheValidation();
    RefreshScrollBars(true);
    // The focused node is scrolled back into view, because rows above it may have changed height.
    if (FFocusNode)
        MakeNodeVisible(FFocusNode, HasOption(toCenterScrollIntoView));
    InvalidateClient();
}

void TBaseLazyTree::RegisterImages(TCustomImageList*& slot, int& link, TCustomImageList* value)
{
    // Assigning the same list again is a no-op; otherwise the old list is unhooked and its link
    // reset to 0 before the new list is hooked in.
    if (slot == value)
        return;
    if (slot) {
        slot->UnRegisterChanges(link);
        RemoveFreeNotification(slot);
        link = 0;
    }
    slot = value;
    if (slot) {
        // The returned link is kept so the later UnRegisterChanges call can find this callback;
        // the free notification makes Notification clear the slot if the list is destroyed.
        link = slot->RegisterChanges([this](TObject*) { ImageListChanged(); });
        FreeNotification(slot);
    }
}

void TBaseLazyTree::ImageListChanged()
{
    if (!IsDestroying())
        InvalidateClient();
}

void TBaseLazyTree::SetImages(TCustomImageList* value)
{
    if (value == FImages)
        return;
    RegisterImages(FImages, FImagesLink, value);
    if (!Loading())
        InvalidateClient();
}

void TBaseLazyTree::SetStateImages(TCustomImageList* value)
{
    if (value == FStateImages)
        return;
    RegisterImages(FStateImages, FStateImagesLink, value);
    // Unlike SetImages, this repaint also waits until the window exists.
    if (!Loading() && WindowExists())
        InvalidateClient();
}

void TBaseLazyTree::SetIndent(std::uint32_t value)
{
    if (value == FIndent)
        return;
    FIndent = value;
    // Scroll bars and repaint wait until loading is over, no batch update is open, and the window
    // exists.
    if (!Loading() && FUpdateDepth == 0 && WindowExists()) {
        RefreshScrollBars(true);
        InvalidateClient();
    }
}

void TBaseLazyTree::SetLineMode(TLTLineMode value)
{
    // These setters repaint whenever ChangeProperty returns true, with no loading check of their
    // own.
    if (ChangeProperty(FLineMode, value))
        InvalidateIfShown();
}

void TBaseLazyTree::SetLineStyle(TLTLineStyle value)
{
    if (ChangeProperty(FLineStyle, value))
        InvalidateIfShown();
}

void TBaseLazyTree::SetMargin(int value)
{
    if (ChangeProperty(FMargin, value))
        InvalidateIfShown();
}

void TBaseLazyTree::SetNodeAlignment(TLTNodeAlignment value)
{
    if (ChangeProperty(FNodeAlignment, value))
        InvalidateIfShown();
}

void TBaseLazyTree::SetSelectionCurveRadius(std::uint32_t value)
{
    if (ChangeProperty(FSelectionCurveRadius, value))
        InvalidateIfShown();
}

void TBaseLazyTree::SetTextMargin(int value)
{
    if (value == FTextMargin)
        return;
    FTextMargin = value;
    if (!Loading())
        InvalidateClient();
}

void TBaseLazyTree::SetFont(const TFont& value)
{
    FFont.Assign(value);
    setFont(FFont.ToQFont());
    // FHeader is checked directly rather than through Header(), so a font change does not create a
    // header that does not exist yet.
    if (FHeader && FHeader->ParentFont())
        FHeader->ParentFontChanged();
    InvalidateClient();
}

// ---- loading, copying, scaling

void TBaseLazyTree::Loaded()
{
    TQtScrollControl<QAbstractScrollArea>::Loaded();
    // Bevel setters skip the ring while loading, so it is applied once here.
    if (!BevelRing().isNull())
        ApplyFrameRing();
    // During loading, NumChildren holds a stored count and not real children; here it is turned
    // into actual nodes.
    if (FStates.Contains(tsNeedRootCountUpdate) && FRoot->NumChildren > 0) {
        ShiftTreeStates({}, tsNeedRootCountUpdate);
        const bool readOnly = HasOption(toReadOnly);
        TCustomLazyTreeOptions& options = TreeOptions();
        if (readOnly)
            options.SetMiscOptions(options.MiscOptions() - toReadOnly);
        const std::uint32_t count = FRoot->NumChildren;
        // Zeroing the count first makes SetNodeChildCount grow the root from 0 up to the stored
        // count.
        FRoot->NumChildren = 0;
        StartBatchUpdate();
        // On failure, the batch update is still closed and toReadOnly restored before the
        // exception is rethrown.
        try {
            SetNodeChildCount(FRoot, count);
        } catch (...) {
            FinishBatchUpdate();
            if (readOnly)
                options.SetMiscOptions(options.MiscOptions() + toReadOnly);
            throw;
        }
        FinishBatchUpdate();
        if (readOnly)
            options.SetMiscOptions(options.MiscOptions() + toReadOnly);
    }
    TLazyTreeColumns& columns = Header().Columns();
    columns.BeginUpdate();
    // When columns exist but no main column is set, the first column becomes the main column.
    if (columns.Count() > 0 && Header().MainColumn() < 0)
        Header().SetMainColumn(0);
    columns.FixColumnPositions();
    columns.EndUpdate();
    // Auto-resize fitting runs only after EndUpdate, once the column positions are fixed.
    if (Header().Options().Contains(hoAutoResize))
        columns.FitAutoSizeColumn();
    ComputeHeaderArea();
    RefreshScrollBars(false);
}

void TBaseLazyTree::ReadLegacyOptions(const std::vector<std::string>& names)
{
    // SetOf is the gate: names missing from it are skipped. Its numbers are not read; each name is
    // dispatched through the maps below.
    static const std::map<std::string, int> SetOf = {
        {"voAnimatedToggle", 0},        {"voAutoDropExpand", 1},       {"voAutoExpand", 1},
        {"voAutoScroll", 1},            {"voAutoSort", 1},             {"voAutoSpanColumns", 1},
        {"voAutoTristateTracking", 1},  {"voDisableDrawSelection", 2}, {"voExtendedFocus", 2},
        {"voFullRowSelect", 2},         {"voLevelSelectConstraint", 2}, {"voMiddleClickSelect", 2},
        {"voMultiSelect", 2},           {"voRightClickSelect", 2},     {"voSiblingSelectConstraint", 2},
        {"voHideFocusRect", 3},         {"voHideSelection", 3},        {"voHotTrack", 3},
        {"voPopupMode", 3},             {"voShowBackground", 3},       {"voShowButtons", 3},
        {"voShowDropmark", 3},          {"voShowHorzGridLines", 3},    {"voShowRoot", 3},
        {"voShowTreeLines", 3},         {"voShowVertGridLines", 3},    {"voAcceptOLEDrop", 4},
        {"voCheckSupport", 4},          {"voEditable", 4},             {"voGridExtensions", 4},
        {"voInitOnSave", 4},            {"voToggleOnDblClick", 4},
    };
    static const std::map<std::string, TLTAutoOption> Auto = {
        {"voAutoDropExpand", toAutoDropExpand}, {"voAutoExpand", toAutoExpand}, {"voAutoScroll", toAutoScroll},
        {"voAutoSort", toAutoSort}, {"voAutoSpanColumns", toAutoSpanColumns},
        {"voAutoTristateTracking", toAutoTristateTracking}};
    static const std::map<std::string, TLTSelectionOption> Selection = {
        {"voDisableDrawSelection", toDisableDrawSelection}, {"voExtendedFocus", toExtendedFocus},
        {"voFullRowSelect", toFullRowSelect}, {"voLevelSelectConstraint", toLevelSelectConstraint},
        {"voMiddleClickSelect", toMiddleClickSelect}, {"voMultiSelect", toMultiSelect},
        {"voRightClickSelect", toRightClickSelect}, {"voSiblingSelectConstraint", toSiblingSelectConstraint}};
    static const std::map<std::string, TLTPaintOption> Paint = {
        {"voHideFocusRect", toHideFocusRect}, {"voHideSelection", toHideSelection}, {"voHotTrack", toHotTrack},
        {"voPopupMode", toPopupMode}, {"voShowBackground", toShowBackground}, {"voShowButtons", toShowButtons},
        {"voShowDropmark", toShowDropmark}, {"voShowHorzGridLines", toShowHorzGridLines},
        {"voShowRoot", toShowRoot}, {"voShowTreeLines", toShowTreeLines},
        {"voShowVertGridLines", toShowVertGridLines}};
    static const std::map<std::string, TLTMiscOption> Misc = {
        {"voAcceptOLEDrop", toAcceptOLEDrop}, {"voCheckSupport", toCheckSupport}, {"voEditable", toEditable},
        {"voGridExtensions", toGridExtensions}, {"voInitOnSave", toInitOnSave},
        {"voToggleOnDblClick", toToggleOnDblClick}};
    NotifyFormDesigner();
    TLTAnimationOptions animation;
    TLTAutoOptions autoOptions;
    TLTSelectionOptions selection;
    TLTPaintOptions paint;
    TLTMiscOptions misc;
    for (const std::string& name : names) {
        if (SetOf.count(name) == 0)
            continue;
        // Only voAnimatedToggle has no map; it sets toAnimatedToggle directly.
        if (name == "voAnimatedToggle")
            animation.Include(toAnimatedToggle);
        else if (auto a = Auto.find(name); a != Auto.end())
            autoOptions.Include(a->second);
        else if (auto s = Selection.find(name); s != Selection.end())
            selection.Include(s->second);
        else if (auto p = Paint.find(name); p != Paint.end())
            paint.Include(p->second);
        else if (auto m = Misc.find(name); m != Misc.end())
            misc.Include(m->second);
    }
    TCustomLazyTreeOptions& options = TreeOptions();
    // All five sets are replaced wholesale, so every option not named is turned off. For example,
    // {"voShowRoot","voX"} leaves only toShowRoot set, and "voX" is ignored.
    options.SetPaintOptions(paint);
    options.SetAnimationOptions(animation);
    options.SetAutoOptions(autoOptions);
    options.SetSelectionOptions(selection);
    options.SetMiscOptions(misc);
}

void TBaseLazyTree::CopySettingsFrom(const TPersistent& source)
{
    const auto* tree = dynamic_cast<const TBaseLazyTree*>(&source);
    // A source that is not a tree, or a read-only target, goes to the base TPersistent::Assign
    // instead of being copied here.
    if (!tree || HasOption(toReadOnly)) {
        TPersistent::Assign(source);
        return;
    }
    // why: no auto size: a tree has no content size to fit itself to on this platform (Qt's
    // layouts size it); ParentBiDiMode travels with the layout direction below.
    SetAlign(*this, AlignOf(*tree));
    SetAnchors(*this, AnchorsOf(*tree));
    FAutoScrollDelay = tree->FAutoScrollDelay;
    FAutoScrollInterval = tree->FAutoScrollInterval;
    SetBackground(tree->FBackground);
    SetBevelEdges(tree->FBevelEdges);
    SetBevelInner(tree->FBevelInner);
    SetBevelKind(tree->FBevelKind);
    SetBevelOuter(tree->FBevelOuter);
    SetBevelWidth(tree->FBevelWidth);
    // The reading direction: the source's own one, or its parent's when it has none.
    if (tree->testAttribute(Qt::WA_SetLayoutDirection))
        setLayoutDirection(tree->layoutDirection());
    else
        unsetLayoutDirection();
    SetBorderStyle(tree->FBorderStyle);
    SetBorderWidth(tree->FBorderWidth);
    FChangeDelay = tree->FChangeDelay;
    SetCheckImageKind(tree->FCheckImageKind);
    SetColor(tree->Color());
    FColors->Assign(*tree->FColors);
    SetConstraints(tree->Constraints());
    SetCtl3D(tree->Ctl3D());
    // The default node height is copied through its setter, so the root heights and the scroll
    // bars follow it.
    SetDefaultNodeHeight(tree->FDefaultNodeHeight);
    FDefaultPasteMode = tree->FDefaultPasteMode;
    DragCursor = tree->DragCursor;
    FDragImageKind = tree->FDragImageKind;
    SetDragKind(*this, DragKind(*tree));
    SetDragMode(*this, DragMode(*tree));
    SetEnabled(tree->Enabled());
    SetFont(tree->FFont);
    // Calling Header() creates this tree's header first if it does not exist yet.
    Header().Assign(tree->Header());
    FHintAnimation = tree->FHintAnimation;
    FHintMode = tree->FHintMode;
    FHotCursor = tree->FHotCursor;
    SetImages(tree->FImages);
    SetImeMode(tree->ImeMode());
    ImeName = tree->ImeName;
    SetIndent(tree->FIndent);
    SetMargin(tree->FMargin);
    SetNodeAlignment(tree->FNodeAlignment);
    SetNodeDataSize(tree->FNodeDataSize);
    // The options are copied after the setters above, and all of them are replaced.
    TreeOptions().Assign(tree->TreeOptions());
    // A source showing its parent's colour makes this tree show its own parent's.
    SetParentColor(tree->ParentColor());
    SetParentCtl3D(tree->ParentCtl3D());
    // A source that takes its parent's font makes this tree take its own parent's.
    if (!tree->testAttribute(Qt::WA_SetFont))
        setFont(QFont());
    SetParentShowHint(tree->ParentShowHint());
    SetPopupMenu(tree->PopupMenu());
    // Only the root count is copied; the source's nodes and their data are not.
    SetRootNodeCount(tree->RootNodeCount());
    FScrollBarOptions->Assign(*tree->FScrollBarOptions);
    SetShowHint(tree->ShowHint());
    SetStateImages(tree->FStateImages);
    // why: a source outside any parent has no place in a tab chain; taking its -1 would move this
    // tree to the front of its own chain.
    if (tree->TabOrder() >= 0)
        SetTabOrder(tree->TabOrder());
    // The tab stop is the Tab part of the focus policy.
    setFocusPolicy(tree->focusPolicy() & Qt::TabFocus ? Qt::FocusPolicy(focusPolicy() | Qt::TabFocus)
                                                      : Qt::FocusPolicy(focusPolicy() & ~Qt::TabFocus));
    SetVisible(tree->Visible());
    SetSelectionCurveRadius(tree->FSelectionCurveRadius);
    FSelectionBlendFactor = tree->FSelectionBlendFactor;
}

void TBaseLazyTree::Assign(const TPersistent& source)
{
    CopySettingsFrom(source);
}

void TBaseLazyTree::ScaleTo(int m, int d)
{
    // Scaling stops when m equals d or auto-scaling is off; while loading, it runs only when
    // tsNeedScale is set.
    if (m == d || !HasOption(toAutoChangeScale) || (Loading() && !FStates.Contains(tsNeedScale)))
        return;
    // With height 18, m 144 and d 96, MulDiv gives 27; the result is never below 1.
    SetDefaultNodeHeight(static_cast<std::uint32_t>(std::max(MulDiv(static_cast<int>(FDefaultNodeHeight), m, d), 1)));
    Header().ScaleHeader(m, d);
}

bool TBaseLazyTree::AcceptsFocus() const
{
    // At design time, a tree that can take focus always accepts it; otherwise its window must be
    // enabled and visible, unless the tree is its own window.
    if (!CanFocus())
        return false;
    if (ComponentState().Contains(csDesigning))
        return true;
    const QWidget* form = window();
    return form == this || (form->isEnabled() && form->isVisible());
}

void TBaseLazyTree::Notification(TComponent* component, TOperation operation)
{
    if (operation == TOperation::opRemove) {
        // The link is only zeroed here, with no UnRegisterChanges call, because the list is the
        // one being removed.
        if (component == FImages) {
            FImages = nullptr;
            FImagesLink = 0;
            if (!IsDestroying())
                InvalidateClient();
        }
        if (component == FStateImages) {
            FStateImages = nullptr;
            FStateImagesLink = 0;
            if (!IsDestroying())
                InvalidateClient();
        }
        if (component == FCustomCheckImages) {
            FCustomCheckImages = nullptr;
            FCustomCheckImagesLink = 0;
            // Losing the custom check list falls back to light check images, as the constructor
            // does.
            FCheckImageKind = TCheckImageKind::ckLightCheck;
            FCheckImages = ::CheckImagesForKind(TCheckImageKind::ckLightCheck);
            if (!IsDestroying())
                InvalidateClient();
        }
        // Header images are handled by the header itself.
        if (FHeader && component == FHeader->Images())
            FHeader->ImagesRemoved();
    }
    // The base class gets the notification after this tree has cleared its own references.
    TQtScrollControl<QAbstractScrollArea>::Notification(component, operation);
}
