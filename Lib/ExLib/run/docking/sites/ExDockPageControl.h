#pragma once
// A tab control over the platform's tab bar, and a page control on top of it in which every
// docked form gets a page of its own: its caption is the tab's text, its visibility the tab's.
// Mouse actions on a tab reach the dock client of the form on it as non-client messages, so a
// tab can be dragged off, double-clicked to float, or right-clicked (which also selects it).

#include "ExLib/run/docking/sites/ExDockCustomControl.h"

#include "Platform/controls/ComCtrls.h"
#include "Platform/graphics/ImgList.h"
#include "Platform/text/Strings.h"

#include <QTabBar>

class TExDockCustomTabControl;
class TExDockPageControl;
class TExDockTabBar;

enum class TTabPosition { tpTop, tpBottom, tpLeft, tpRight };

// The tab captions of a tab control, each with an object, kept by the tab bar itself.
class TExDockTabStrings : public TStrings {
public:
    explicit TExDockTabStrings(TExDockCustomTabControl& control) : FControl(control) {}
    int Count() const override;
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    void Clear() override;
    void Delete(int index) override;
    void Insert(int index, const std::string& s) override;
    // The tab keeps its object and, when it is the selected one, stays selected.
    void Move(int curIndex, int newIndex) override;

protected:
    void SetUpdateState(bool updating) override;

private:
    TExDockCustomTabControl& FControl;
};

using TExDockDrawTabEvent =
    std::function<void(TExDockCustomTabControl* Control, int TabIndex, const TRect& Rect, bool Active)>;
using TExDockTabGetImageEvent = std::function<void(TExDockCustomTabControl* Control, int TabIndex, int& ImageIndex)>;

class TExDockCustomTabControl : public TExDockCustomControl, public IAlignClientRect {
public:
    explicit TExDockCustomTabControl(TComponent* AOwner, QWidget* parent = nullptr);
    ~TExDockCustomTabControl() override;

    bool HotTrack() const { return FHotTrack; }
    virtual void SetHotTrack(bool value);
    // The pictures of the tabs (not owned; forgotten when the list goes, followed when it changes).
    TCustomImageList* Images() const { return FImages; }
    virtual void SetImages(TCustomImageList* images);
    // Tabs that do not fit in one row take several rows instead of scrolling; the row of the
    // selected tab stands next to the pages. EListError when switched off while the tabs stand
    // on the left or right.
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool value);
    // With MultiLine and several selected buttons (tsButtons, tsFlatButtons), Ctrl and a click
    // press a further button or release it; a plain click releases them all.
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    // Whether a tab shows pressed as one of several selected buttons.
    bool TabPressed(int tabIndex) const;
    // The tabs' contents are drawn by DrawTab (OnDrawTab) on the frames the tab bar draws.
    bool OwnerDraw() const { return FOwnerDraw; }
    void SetOwnerDraw(bool value);
    // Off, the tabs of each of several rows stretch to fill the row.
    bool RaggedRight() const { return FRaggedRight; }
    void SetRaggedRight(bool value);
    // The rows between the selected tab's row and the pages go to the other side of the pages.
    bool ScrollOpposite() const { return FScrollOpposite; }
    void SetScrollOpposite(bool value);
    TTabStyle Style() const { return FStyle; }
    // EInvalidOperation for a style other than tsTabs while the tabs do not stand on top.
    void SetStyle(TTabStyle value);
    int TabHeight() const { return FTabHeight; }
    virtual void SetTabHeight(int value);
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int value);
    int TabIndex() const;
    void SetTabIndex(int index);
    TTabPosition TabPosition() const { return FTabPosition; }
    virtual void SetTabPosition(TTabPosition value);
    TExDockTabStrings& Tabs() { return FTabs; }

    TNotifyEvent OnChange;
    std::function<void(TObject* Sender, bool& AllowChange)> OnChanging;
    TExDockDrawTabEvent OnDrawTab;
    TExDockTabGetImageEvent OnGetImageIndex;

    virtual bool CanShowTab(int tabIndex) { (void)tabIndex; return true; }
    // The canvas on which owner-drawn tabs are drawn while they are.
    using TExDockCustomControl::Canvas;
    // Draws the contents of an owner-drawn tab (the rectangle in this control's coordinates):
    // OnDrawTab when set, else the rectangle filled with the canvas brush.
    virtual void DrawTab(int tabIndex, const TRect& rect, bool active);
    // The picture of a tab: its index, unless OnGetImageIndex says otherwise.
    virtual int GetImageIndex(int tabIndex);
    // Whether a tab is drawn highlighted.
    virtual bool TabHighlighted(int tabIndex) { (void)tabIndex; return false; }
    // Puts the picture of every tab on it again.
    void UpdateTabImages();
    void UpdateTabImage(int tabIndex);
    // The area below (or beside) the tabs.
    void AdjustClientRect(TRect& rect) const override;
    QTabBar* TabBar() const;
    // A tab's rectangle and the tab at a point, in the control's client coordinates.
    QRect TabRect(int tabIndex) const;
    int TabAt(QPoint p) const;

protected:
    friend class TExDockTabStrings;
    friend class TExDockTabBar;
    virtual void Change();
    virtual bool CanChange();
    // After the tab bar handled a mouse message.
    virtual void MouseOnTab(UINT msg, QPoint pos) { (void)msg, (void)pos; }
    // False for a control that draws its own tab strip: the platform's tab bar then only keeps
    // the tabs and never shows.
    virtual bool UsesNativeTabBar() const { return true; }
    void Resized() override;
    void Notification(TComponent* component, TOperation operation) override;
    // An Alt+character that is a tab's accelerator selects that tab.
    bool DialogChar(char32_t key, TShiftState shift, const std::u32string& keyText) override;
    void LayoutTabBar();
    // After a change of the tabs: lays them out again unless Tabs is in an update.
    void TabsChanged();
    // A right-to-left control exchanges a left and a right tab row; a font change resizes the tabs.
    void changeEvent(QEvent* event) override;
    void WndProc(TMessage& m) override;

private:
    // The side the tabs stand on: a left or right row is exchanged for right-to-left reading.
    TTabPosition ShownTabPosition() const;
    TExDockTabBar* FTabBar;
    TCustomImageList* FImages = nullptr;
    int FImagesLink = 0;
    TExDockTabStrings FTabs{*this};
    bool FHotTrack = false;
    bool FMultiLine = false;
    bool FMultiSelect = false;
    bool FOwnerDraw = false;
    bool FRaggedRight = false;
    bool FScrollOpposite = false;
    TTabStyle FStyle = TTabStyle::tsTabs;
    int FTabHeight = 0;
    int FTabWidth = 0;
    TTabPosition FTabPosition = TTabPosition::tpTop;
    bool FSettingIndex = false;
};

class TExDockTabSheet : public TExWinControl {
public:
    explicit TExDockTabSheet(TComponent* AOwner);
    ~TExDockTabSheet() override;

    TExDockPageControl* PageControl() const { return FPageControl; }
    virtual void SetPageControl(TExDockPageControl* pageControl);
    const std::string& Caption() const { return Text(); }
    void SetCaption(const std::string& caption);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool value);
    bool TabShowing() const { return FTabShowing; }
    int PageIndex() const;
    // EListError when the index lies past the last page.
    void SetPageIndex(int index);
    // The index of its tab among the shown tabs (the pages before it with a shown tab).
    int TabIndex() const;
    int ImageIndex() const { return FImageIndex; }
    // Puts the picture on the page's tab.
    void SetImageIndex(int value);
    bool Highlighted() const { return FHighlighted; }
    // Draws the page's tab highlighted, or plain again.
    void SetHighlighted(bool value);
    // Whether the page itself can hold the focus: it and its parents are shown and enabled.
    // why: a page takes the focus in place of a page before it although it is no Tab stop; Qt's
    // focus policy says only what Tab and clicks may focus, so it is not asked here.
    bool CanTakeFocus() const;
    // Told when the page comes to the front or leaves it; an exception goes to the application's
    // handler and the page change goes on.
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

private:
    friend class TExDockPageControl;
    void UpdateTabShowing();
    void Notify(const TNotifyEvent& event);
    TExDockPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
    bool FTabShowing = false;
    int FImageIndex = 0;
    bool FHighlighted = false;
};

class TExDockPageControl : public TExDockCustomTabControl {
public:
    explicit TExDockPageControl(TComponent* AOwner, QWidget* parent = nullptr);
    ~TExDockPageControl() override;

    int PageCount() const { return static_cast<int>(FPages.size()); }
    TExDockTabSheet* Pages(int index) const;
    TExDockTabSheet* ActivePage() const { return FActivePage; }
    virtual void SetActivePage(TExDockTabSheet* page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    TExDockTabSheet* FindNextPage(TExDockTabSheet* page, bool forward, bool visibleOnly) const;
    void SelectNextPage(bool forward, bool visibleOnly = true);
    // The page whose tab shows.
    virtual void UpdateActivePage();
    // The control docked on the tab under `p` (client coordinates), or null.
    virtual TWinControlCore* DockedControlAtTab(TPoint p);
    // The page a docked control sits on, or null.
    TExDockTabSheet* PageOfControl(const TWinControlCore* control) const;

    // Makes the sheets that docked forms get.
    std::function<TExDockTabSheet*(TComponent* owner)> TabSheetClass;
    TExDockTabSheet* NewDockSheet() const { return FNewDockSheet; }
    TExDockTabSheet* UndockSheet() const { return FUndockSheet; }

    bool CanShowTab(int tabIndex) override;
    // The page's own picture, unless OnGetImageIndex is set.
    int GetImageIndex(int tabIndex) override;
    bool TabHighlighted(int tabIndex) override;
    // The page whose tab is at `tabIndex`, or null.
    TExDockTabSheet* PageOfTab(int tabIndex) const;
    void DoAddDockClient(TWinControlCore* client, const TRect& rect) override;
    void DoRemoveDockClient(TWinControlCore* client) override;
    // The non-client message of a mouse message on a tab at `pos` (this control's coordinates):
    // the message number less 0x160, HTCAPTION and the screen point.
    virtual void TabMouseMessage(UINT msg, QPoint pos, TMessage& out) const;

protected:
    friend class TExDockTabSheet;
    void Change() override;
    void MouseOnTab(UINT msg, QPoint pos) override;
    void DockClientMessage(TMessage& m) override;
    void UndockClientMessage(TMessage& m) override;
    void DockNotification(TMessage& m) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void InsertPage(TExDockTabSheet* page);
    void RemovePage(TExDockTabSheet* page);
    void ShowTab(TExDockTabSheet* page);
    void HideTab(TExDockTabSheet* page);

private:
    std::vector<TExDockTabSheet*> FPages;
    TExDockTabSheet* FActivePage = nullptr;
    TExDockTabSheet* FNewDockSheet = nullptr;
    TExDockTabSheet* FUndockSheet = nullptr;
};
