#pragma once
// The class library's standard controls over Qt widgets: the memo (a multi-line edit), the
// combo box and the list box. Their texts and items speak the library's vocabulary (Text with
// CR LF line breaks, Lines and Items as TStrings); the memo's clipboard commands travel as
// WM_COPY ... WM_UNDO through the window procedure (EditClipboard.h), with the pastes of a middle
// click and of a drop.

#include "Platform/controls/Control.h"
#include "Platform/controls/ControlTypes.h"
#include "Platform/text/Strings.h"

#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <memory>

class QMenu;

class TCustomMemo : public TQtScrollControl<QPlainTextEdit> {
public:
    explicit TCustomMemo(TComponent* AOwner, QWidget* parent = nullptr);
    ~TCustomMemo() override;

    // The lines of the text; a line break at the very end starts no further line.
    TStrings& Lines() { return *FLines; }
    void SetLines(const TStrings& lines) { FLines->Assign(lines); }

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool value) { setReadOnly(value); }
    // The scroll bars the memo has; each one it has is always shown, disabled while everything
    // fits. ssNone by default: the text scrolls only with the caret.
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    void Clear();
    void SelectAll() { selectAll(); }
    // The selected text with CR LF line breaks.
    std::string SelText() const;

    void CopyToClipboard() { Perform(WM_COPY); }
    void CutToClipboard() { Perform(WM_CUT); }
    void PasteFromClipboard() { Perform(WM_PASTE); }
    void ClearSelection() { Perform(WM_CLEAR); }
    void Undo() { Perform(WM_UNDO); }

    // The context menu with its clipboard entries routed through the window procedure.
    std::unique_ptr<QMenu> CreateEditMenu(const QPoint& pos);

    TNotifyEvent OnChange;

protected:
    virtual void Change();
    void WndProc(TMessage& message) override;
    LRESULT NativeDialogCode() const override;
    void ApplyText(const std::string& text) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A middle click's X11 selection and dragged text paste through WM_PASTE, as Ctrl+V does.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void PasteFromEvent(QEvent& event);
    std::unique_ptr<TStrings> FLines;
    QMetaObject::Connection FTextConnection;
    TScrollStyle FScrollBars = TScrollStyle::ssNone;
};

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TCustomComboBox : public TQtControl<QComboBox> {
public:
    explicit TCustomComboBox(TComponent* AOwner, QWidget* parent = nullptr);
    ~TCustomComboBox() override;

    TStrings& Items() { return *FItems; }
    void SetItems(const TStrings& items) { FItems->Assign(items); }
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle style);

    // Typing in the edit part completes the text with the first item that begins with it.
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool value);
    // A typed character drops the list down first.
    bool AutoDropDown() const { return FAutoDropDown; }
    void SetAutoDropDown(bool value) { FAutoDropDown = value; }
    // The edit part's text in upper or lower case, as typed and as it is now.
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value);
    // How many rows the dropped-down list shows before it scrolls.
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int value) { setMaxVisibleItems(std::max(1, value)); }
    // The items are kept sorted without regard to case: an added item goes where it sorts (an
    // inserted one where it is inserted), and switching Sorted on sorts what is there, each item
    // with its object.
    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    // The longest text the edit part takes (0: no limit).
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);

    // Drops the list down (OnDropDown first) and closes it up (OnCloseUp after, when it was down).
    void showPopup() override;
    void hidePopup() override;

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    virtual void Change();
    virtual void DropDown();
    virtual void CloseUp();
    LRESULT NativeDialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
    void ApplyText(const std::string& text) override;
    // The field's style option, inside the bevels.
    void InitFieldOption(QStyleOptionComboBox& option) const;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void BevelsChanged() override;

private:
    // The index an added item takes: where it sorts, or `index`.
    int InsertIndex(int index, const QString& text) const;
    void SortItems();
    // Puts what the properties say on the edit part (after it is made anew).
    void ApplyEditPart();
    // Keeps the edit part inside the bevels.
    void PlaceEditPart();

    std::unique_ptr<TStrings> FItems;
    TComboBoxStyle FStyle = TComboBoxStyle::csDropDown;
    QMetaObject::Connection FTextConnection;
    bool FAutoComplete = true;
    bool FAutoDropDown = false;
    TEditCharCase FCharCase = TEditCharCase::ecNormal;
    bool FSorted = false;
    int FMaxLength = 0;
};

// List-box messages: the items change only through them, so that a list box can watch them.
// LParam of LB_ADDSTRING and LB_INSERTSTRING points to the std::string; the result is the index.
enum : UINT {
    LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182, LB_RESETCONTENT = 0x0184,
    LB_GETHORIZONTALEXTENT = 0x0193, LB_SETHORIZONTALEXTENT = 0x0194,
};

// The pixel distance of a list's tab stops when TabWidth counts quarter characters of width
// `zeroWidth` (the width of "0"), rounded half to even.
int ListTabStop(int zeroWidth, int tabWidth);

class TCustomListBox : public TQtScrollControl<QListWidget> {
public:
    explicit TCustomListBox(TComponent* AOwner, QWidget* parent = nullptr);
    ~TCustomListBox() override;

    TStrings& Items() { return *FItems; }
    void SetItems(const TStrings& items) { FItems->Assign(items); }
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int index) { setCurrentRow(index); }

    // The window sorts its strings (without regard to case): an added string goes where it
    // sorts, and switching Sorted on sorts what is there, each item with its object.
    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    // Several items can be chosen: with ExtendedSelect by Shift and Ctrl, else each click
    // toggles one item.
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool value);
    bool Selected(int index) const;
    void SetSelected(int index, bool value);
    int SelCount() const;
    // bsSingle: a sunken frame; bsNone: none.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // The items stand in this many columns, filled from the top down, each a Columns-th of the
    // width, and the list scrolls sideways; 0: one column that scrolls down.
    int Columns() const { return FColumns; }
    void SetColumns(int value);
    // The height shrinks to whole rows, so that no row shows cut off at the bottom.
    bool IntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool value);
    // Tabs in the items stand at multiples of TabWidth quarter characters; 0: no tab stops.
    int TabWidth() const { return FTabWidth; }
    virtual void SetTabWidth(int value);
    // The tab stops' distance in pixels (0 without TabWidth).
    int TabStop() const;
    // The height every row has (0: as the style measures the row).
    virtual int FixedRowHeight() const { return 0; }
    // The height of a row, which IntegralHeight keeps whole.
    int RowHeight() const;

protected:
    LRESULT NativeDialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
    void WndProc(TMessage& message) override;
    // With a horizontal extent set, the list scrolls just that far.
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    // Whether an added string goes where it sorts (a descendant may keep its rows unsorted).
    virtual bool SortsItems() const { return FSorted; }
    // Sorts what the list holds, when it sorts.
    void SortItems();

private:
    int SortedPosition(const QString& text) const;
    void ApplySelectionMode();
    void ApplyColumns();
    void FitIntegralHeight();

    std::unique_ptr<TStrings> FItems;
    int FHorizontalExtent = -1;
    bool FInUpdateGeometries = false;
    bool FSorted = false;
    bool FMultiSelect = false;
    bool FExtendedSelect = true;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    int FColumns = 0;
    bool FIntegralHeight = false;
    int FTabWidth = 0;
    bool FFitting = false;
};
