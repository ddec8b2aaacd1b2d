/*
 * Declares, as std::function aliases, the handler signature of each event the lazy tree and its
 * header offer, grouped by node life cycle, expanding and focus, editing and input, drag and drop,
 * painting, and columns and header. Every handler takes its sender first: the tree for most
 * events, the header for header events and a plain TObject for TContextPopupEvent. Answers flow
 * back through non-const reference parameters such as Allowed, Result, Effect, Accept or Handled.
 * Several aliases reuse another signature, so copying matches moving, after-item paint matches
 * after-item erase, and double click matches click. THeaderPaintInfo with THeaderPaintElements
 * carries what the two advanced header painting events share.
 */
#pragma once
// The event types of the tree. Every event is fired by one overridable operation of the tree
// whose name begins with Fire; an unassigned event leaves the preset values of its reference
// arguments as the answer. Events never receive the hidden root: nil stands for it.

#include "TreeView/Source/core/LTGlobals.h"
#include "TreeView/Source/core/LTTypes.h"
#include "TreeView/Source/editing/LTEditLink.h"

#include "Platform/controls/Keys.h"
#include "Platform/docking/DockCore.h"
#include "Platform/graphics/Colors.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// Forward declarations are enough because these types appear in the aliases only behind pointers,
// references or std::unique_ptr, so this header needs no definitions of the canvas, stream,
// header, Qt menu, MIME data, byte array or drag manager classes.
class TCanvas;
class TCustomImageList;
class TStream;
class TLTHeader;
class QMenu;
class QMimeData;
class QObject;
class QByteArray;
class ILTDragManager;

// Node life cycle and structure.
using TLTInitNodeEvent =
    std::function<void(TBaseLazyTree* Sender, PLazyNode ParentNode, PLazyNode Node, TShellNodeInitStates& InitialStates)>;
using TLTInitChildrenEvent = std::function<void(TBaseLazyTree* Sender, PLazyNode Node, std::uint32_t& ChildCount)>;
using TLTFreeNodeEvent = std::function<void(TBaseLazyTree* Sender, PLazyNode Node)>;
using TLTChangeEvent = std::function<void(TBaseLazyTree* Sender, PLazyNode Node)>;
using TLTGetNodeDataSizeEvent = std::function<void(TBaseLazyTree* Sender, int& NodeDataSize)>;
using TLTMeasureItemEvent =
    std::function<void(TBaseLazyTree* Sender, TCanvas* TargetCanvas, PLazyNode Node, int& NodeHeight)>;
using TLTStructureChangeEvent = std::function<void(TBaseLazyTree* Sender, PLazyNode Node, TChangeReason Reason)>;
using TLTStateChangeEvent = std::function<void(TBaseLazyTree* Sender, TLazyTreeStates Enter, TLazyTreeStates Leave)>;
using TLTUpdatingEvent = std::function<void(TBaseLazyTree* Sender, TLTUpdateState State)>;
using TLTCompareEvent =
    std::function<void(TBaseLazyTree* Sender, PLazyNode Node1, PLazyNode Node2, TColumnIndex Column, int& Result)>;
using TLTNodeMovingEvent = std::function<void(TBaseLazyTree* Sender, PLazyNode Node, PLazyNode Target, bool& Allowed)>;
using TLTNodeMovedEvent = std::function<void(TBaseLazyTree* Sender, PLazyNode Node)>;
using TLTNodeCopyingEvent = TLTNodeMovingEvent;
using TLTNodeCopiedEvent = TLTNodeMovedEvent;
using TLTSaveNodeEvent = std::function<void(TBaseLazyTree* Sender, PLazyNode Node, TStream& Stream)>;

// Expanding, collapsing, checking, focus.
using TLTChangingEvent = std::function<void(TBaseLazyTree* Sender, PLazyNode Node, bool& Allowed)>;
using TLTCheckChangingEvent =
    std::function<void(TBaseLazyTree* Sender, PLazyNode Node, TCheckState& NewState, bool& Allowed)>;
using TLTFocusChangingEvent = std::function<void(TBaseLazyTree* Sender, PLazyNode OldNode, PLazyNode NewNode,
                                                 TColumnIndex OldColumn, TColumnIndex NewColumn, bool& Allowed)>;
using TLTFocusChangeEvent = std::function<void(TBaseLazyTree* Sender, PLazyNode Node, TColumnIndex Column)>;
using TLTHotNodeChangeEvent = std::function<void(TBaseLazyTree* Sender, PLazyNode OldNode, PLazyNode NewNode)>;

// Editing, searching, keys, popup, help.
using TLTEditChangingEvent =
    std::function<void(TBaseLazyTree* Sender, PLazyNode Node, TColumnIndex Column, bool& Allowed)>;
using TLTCreateEditorEvent =
    std::function<void(TBaseLazyTree* Sender, PLazyNode Node, TColumnIndex Column, PLTEditLink& EditLink)>;
using TLTEditChangeEvent = std::function<void(TBaseLazyTree* Sender, PLazyNode Node, TColumnIndex Column)>;
using TLTEditCancelEvent = std::function<void(TBaseLazyTree* Sender, TColumnIndex Column)>;
using TLTIncrementalSearchEvent =
    std::function<void(TBaseLazyTree* Sender, PLazyNode Node, const QString& SearchText, int& Result)>;
using TLTKeyActionEvent = std::function<void(TBaseLazyTree* Sender, WORD& CharCode, TShiftState& Shift, bool& DoDefault)>;
using TLTPopupEvent = std::function<void(TBaseLazyTree* Sender, PLazyNode Node, TColumnIndex Column, TPoint P,
                                         bool& AskParent, QMenu*& PopupMenu)>;
using TLTHelpContextEvent =
    std::function<void(TBaseLazyTree* Sender, PLazyNode Node, TColumnIndex Column, int& HelpContext)>;

// Drag and drop.
using TLTDragAllowedEvent =
    std::function<void(TBaseLazyTree* Sender, PLazyNode Node, TColumnIndex Column, bool& Allowed)>;
// Source: the tree a drag comes from when it is one of this process, else nil. Effects are the
// drop effects (copy 1, move 2, link 4), Formats the format ids the data object offers.
using TLTDragOverEvent = std::function<void(TBaseLazyTree* Sender, QObject* Source, TShiftState Shift,
                                            TDragState State, TPoint Pt, TDropMode Mode, int& Effect, bool& Accept)>;
using TLTDragDropEvent =
    std::function<void(TBaseLazyTree* Sender, QObject* Source, const QMimeData* DataObject,
                       const std::vector<std::uint16_t>& Formats, TShiftState Shift, TPoint Pt, int& Effect,
                       TDropMode Mode)>;
// A control-library drag: the application may supply its own drag object when it starts; Target
// is the control that took the drop (nil when the drag was cancelled or nobody took it).
using TLTStartDragEvent = std::function<void(TBaseLazyTree* Sender, QObject*& DragObject)>;
using TLTEndDragEvent = std::function<void(TBaseLazyTree* Sender, QObject* Target, int X, int Y)>;
using TLTCreateDragManagerEvent =
    std::function<void(TBaseLazyTree* Sender, std::unique_ptr<ILTDragManager>& DragManager)>;
using TLTCreateDataObjectEvent = std::function<void(TBaseLazyTree* Sender, std::unique_ptr<QMimeData>& DataObject)>;
using TLTGetUserClipboardFormatsEvent = std::function<void(TBaseLazyTree* Sender, TFormatEtcArray& Formats)>;
using TLTRenderOLEDataEvent = std::function<void(TBaseLazyTree* Sender, const TFormatEtc& FormatEtcIn,
                                                 QByteArray& Medium, bool ForClipboard, int& Result)>;

// Painting.
using TLTPaintEvent = std::function<void(TBaseLazyTree* Sender, TCanvas& TargetCanvas)>;
using TLTBackgroundPaintEvent = std::function<void(TBaseLazyTree* Sender, TCanvas& TargetCanvas, TRect R, bool& Handled)>;
using TLTBeforeItemEraseEvent = std::function<void(TBaseLazyTree* Sender, TCanvas& TargetCanvas, PLazyNode Node,
                                                   TRect ItemRect, TColor& ItemColor, TItemEraseAction& EraseAction)>;
using TLTAfterItemEraseEvent =
    std::function<void(TBaseLazyTree* Sender, TCanvas& TargetCanvas, PLazyNode Node, TRect ItemRect)>;
using TLTBeforeItemPaintEvent =
    std::function<void(TBaseLazyTree* Sender, TCanvas& TargetCanvas, PLazyNode Node, TRect ItemRect, bool& CustomDraw)>;
using TLTAfterItemPaintEvent = TLTAfterItemEraseEvent;
using TLTBeforeCellPaintEvent = std::function<void(TBaseLazyTree* Sender, TCanvas& TargetCanvas, PLazyNode Node,
                                                   TColumnIndex Column, TRect CellRect)>;
using TLTAfterCellPaintEvent = TLTBeforeCellPaintEvent;
using TLTGetImageExEvent =
    std::function<void(TBaseLazyTree* Sender, PLazyNode Node, TLTImageKind Kind, TColumnIndex Column, bool& Ghosted,
                       int& ImageIndex, TCustomImageList*& ImageList)>;
using TLTGetImageEvent = std::function<void(TBaseLazyTree* Sender, PLazyNode Node, TLTImageKind Kind,
                                            TColumnIndex Column, bool& Ghosted, int& ImageIndex)>;
using TLTGetLineStyleEvent = std::function<void(TBaseLazyTree* Sender, const void*& Bits)>;
using TLTGetCellIsEmptyEvent =
    std::function<void(TBaseLazyTree* Sender, PLazyNode Node, TColumnIndex Column, bool& IsEmpty)>;
// The control's context menu request at MousePos (client coordinates); Handled stops the PopupMenu.
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TLTGetCursorEvent = std::function<void(TBaseLazyTree* Sender, TCursor& Cursor)>;
using TLTScrollbarShowEvent = std::function<void(TBaseLazyTree* Sender, int Bar, bool Show)>;
using TLTScrollEvent = std::function<void(TBaseLazyTree* Sender, int DeltaX, int DeltaY)>;

// Columns (the tree is the sender) and header (the header is the sender).
using TLTColumnClickEvent = std::function<void(TBaseLazyTree* Sender, TColumnIndex Column, TShiftState Shift)>;
using TLTColumnDblClickEvent = TLTColumnClickEvent;
using TLTHeaderClickEvent = std::function<void(TLTHeader* Sender, TColumnIndex Column, TMouseButton Button,
                                               TShiftState Shift, int X, int Y)>;
using TLTHeaderMouseEvent =
    std::function<void(TLTHeader* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TLTHeaderMouseMoveEvent = std::function<void(TLTHeader* Sender, TShiftState Shift, int X, int Y)>;
using TLTHeaderDraggingEvent = std::function<void(TLTHeader* Sender, TColumnIndex Column, bool& Allowed)>;
using TLTHeaderDraggedEvent = std::function<void(TLTHeader* Sender, TColumnIndex Column, int OldPosition)>;
using TLTHeaderDraggedOutEvent = std::function<void(TLTHeader* Sender, TColumnIndex Column, TPoint DropPosition)>;
using TLTHeaderPaintEvent = std::function<void(TLTHeader* Sender, TCanvas& HeaderCanvas, TColumnIndex Column, TRect R,
                                               bool Hover, bool Pressed, int DropMark)>;
using TLTHeaderNotifyEvent = std::function<void(TLTHeader* Sender, TColumnIndex Column)>;

// What the advanced header painting events are told about a cell (PaintedColumn nil: the
// background behind the cells).
class TLazyTreeColumn;
// Which side of the painted cell gets the drop mark; dmmNone draws none.
enum class TLTDropMarkMode { dmmNone, dmmLeft, dmmRight };
// A query handler receives the info by reference and fills the element set it is given by
// reference. The advanced paint handler also gets the info by reference but receives the element
// set by value, so changes it makes to the set stay with the handler.
struct THeaderPaintInfo {
    // Null by default, as is PaintedColumn, whose null value marks the background.
    TCanvas* HeaderCanvas = nullptr;
    TLazyTreeColumn* PaintedColumn = nullptr;
    // The cell rectangle and the caption rectangle are held separately, so the area for the text
    // need not be the whole cell.
    TRect CellRect;
    TRect CaptionRect;
    // All six flags start false. An info left at its defaults describes a cell that is not hot,
    // not pressed and not enabled, with no glyph, no sort glyph and no right border.
    bool HeaderHot = false;
    bool HeaderPressed = false;
    bool HeaderEnabled = false;
    bool WithGlyph = false;
    bool WithSortGlyph = false;
    bool WithRightBorder = false;
    // Starts at dmmNone, so no drop mark is asked for unless the painting code sets a side.
    TLTDropMarkMode DropMarkSide = TLTDropMarkMode::dmmNone;
    // Both points start default-constructed; this struct does not tie them to WithGlyph or
    // WithSortGlyph.
    TPoint GlyphPoint;
    TPoint SortGlyphPoint;
};
// The five parts a query handler can claim. THeaderPaintElements holds any combination of them,
// from none to all five.
enum THeaderPaintElement { hpeBackground, hpeDropMark, hpeHeaderGlyph, hpeSortGlyph, hpeText };
using THeaderPaintElements = TSet<THeaderPaintElement>;
using TLTHeaderPaintQueryElementsEvent =
    std::function<void(TLTHeader* Sender, THeaderPaintInfo& PaintInfo, THeaderPaintElements& Elements)>;
using TLTAdvancedHeaderPaintEvent =
    std::function<void(TLTHeader* Sender, THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements)>;
using TLTGetHeaderCursorEvent = std::function<void(TLTHeader* Sender, TCursor& Cursor)>;

// Scroll bar numbers of OnShowScrollbar.
enum : int { SB_HORZ = 0, SB_VERT = 1 };
