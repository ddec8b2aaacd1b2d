#pragma once
// The class library's single-line edit (the masked edit's base) over QLineEdit. Its clipboard
// commands travel as WM_COPY ... WM_UNDO through the window procedure (EditClipboard.h).

#include "Platform/controls/Control.h"

#include <QLineEdit>
#include <memory>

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
    void WndProc(TMessage& message) override;
    LRESULT NativeDialogCode() const override { return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS; }
    void ApplyText(const std::string& text) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int FMaxLength = 0;
    bool FAutoSelect = true;
    QMetaObject::Connection FTextConnection;
};
