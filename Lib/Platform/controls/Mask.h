#pragma once
// The class library's single-line edit (the masked edit's base) over QLineEdit. Its clipboard
// commands travel as WM_COPY ... WM_UNDO through the window procedure (EditClipboard.h), and so do
// the pastes of a middle click and of a drop.

#include "Platform/controls/Control.h"

#include <QLineEdit>
#include <memory>
#include <utility>

class QMenu;

class TCustomMaskEdit : public TQtControl<QLineEdit> {
public:
    explicit TCustomMaskEdit(TComponent* AOwner, QWidget* parent = nullptr);
    ~TCustomMaskEdit() override;

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool value) { setReadOnly(value); }
    // 0: no limit.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value);
    void Clear() { clear(); }
    void SelectAll() { selectAll(); }
    // Whether the whole text is selected when the edit gets the focus, unless by a press of the
    // left button; off, the focus leaves the caret and the selection as they were.
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool value) { FAutoSelect = value; }
    std::string SelText() const;
    // bsSingle: the edit's frame; bsNone: none.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // While the frame shows, the height follows the font: its line height, the frame and the
    // bevels.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    // The selection shows only while the edit has the focus; off, it shows all the time. The
    // edit keeps its selection either way.
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);

    void CopyToClipboard() { Perform(WM_COPY); }
    void CutToClipboard() { Perform(WM_CUT); }
    void PasteFromClipboard() { Perform(WM_PASTE); }
    void ClearSelection() { Perform(WM_CLEAR); }
    void Undo() { Perform(WM_UNDO); }

    std::unique_ptr<QMenu> CreateEditMenu();

    TNotifyEvent OnChange;

protected:
    virtual void Change();
    // Whether entering selects the whole text now (AutoSelect, no left button down).
    virtual bool SelectsOnEnter() const;
    void DoEnter() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void BevelsChanged() override;
    // The height AutoSize gives the edit.
    void AdjustHeight();
    void WndProc(TMessage& message) override;
    LRESULT NativeDialogCode() const override { return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS; }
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
    int FMaxLength = 0;
    bool FAutoSelect = true;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    bool FAutoSize = true;
    bool FHideSelection = true;
    // The selection kept while the focus is elsewhere (start, length; start -1: none).
    std::pair<int, int> FKeptSelection{-1, 0};
    QMetaObject::Connection FTextConnection;
    QMetaObject::Connection FSelectionConnections[2];
};
