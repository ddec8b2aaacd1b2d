#pragma once
// TMDITabControl: the row of tabs above the documents, one per document window in opening
// order. Choosing a tab activates its document; a middle-button click closes it; the tab under
// the mouse is drawn hot. The control is visible exactly while it holds a tab.

#include "Platform/controls/Control.h"
#include "Platform/core/Messages.h"

#include <QTabBar>

#include <string>
#include <string_view>

class QMdiSubWindow;

// The part after the last "/" (the whole text when there is none).
std::string FileNameOf(std::string_view caption);

class TMDITabControl : public TQtControl<QTabBar> {
public:
    explicit TMDITabControl(TComponent* AOwner, QWidget* parent = nullptr);

    // Appends and selects a tab for a window that has none.
    void AddForm(QMdiSubWindow* form);
    void RemoveForm(QMdiSubWindow* form);
    void SelectForm(QMdiSubWindow* form);
    // The tab text follows the window's caption, its tool tip the window's full path
    // (windowFilePath, else the caption).
    void UpdateCaption(QMdiSubWindow* form);

    // Every tab is this many pixels high (0: the style's own height).
    int TabHeight() const { return FTabHeight; }
    void SetTabHeight(int value);

    int TabCount() const { return count(); }
    QMdiSubWindow* Forms(int index) const;
    int IndexOfForm(const QMdiSubWindow* form) const;
    std::string TabText(int index) const;
    // The tab under the mouse, whose text is drawn in the hot-light colour; -1 for none.
    int HotTab() const { return FHotTab; }

    void WndProc(TMessage& message) override;

    // After the user has chosen a tab and its document is active.
    TNotifyEvent OnChange;

protected:
    QSize tabSizeHint(int index) const override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    void TabChanged(int index);
    void ShowCaption(int index, const QMdiSubWindow& form);
    static void Activate(QMdiSubWindow* form);
    void SetHotTab(int index);

    // Set while the program itself changes the selection.
    bool FSelecting = false;
    int FTabHeight = 0;
    int FHotTab = -1;
};
