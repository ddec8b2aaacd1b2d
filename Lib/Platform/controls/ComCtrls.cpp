/*
 * Implements the page control and its tab sheets on QTabWidget, keeping each sheet's back pointer,
 * tab text and tab icon in step with the tab widget, and a status bar that shows its simple text
 * as its message. A sheet joins or leaves a page control only through InsertPage and RemovePage,
 * which send the child-list notifications around the tab change and set or clear FPageControl.
 * Both destructors clear the link from whichever side goes first. Tab icons come from the image
 * list by each sheet's ImageIndex and are reapplied when the list, its linked contents or a
 * sheet's index change.
 */
#include "Platform/controls/ComCtrls.h"

#include "Platform/core/QtBridge.h"

#include <QIcon>
#include <QPixmap>
#include <QTabBar>

// ---- tab sheet

TTabSheet::TTabSheet(TComponent* AOwner) : TQtControl<QWidget>(AOwner, nullptr) {}

// A sheet destroyed while still in a page control removes its tab first, so the tab widget keeps
// no widget that is being deleted.
TTabSheet::~TTabSheet()
{
    if (FPageControl)
        FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl)
{
    // A move goes through RemovePage, which also takes the sheet out of its Qt parent, and then
    // InsertPage, which appends it as the last tab.
    if (pageControl == FPageControl)
        return;
    if (FPageControl)
        FPageControl->RemovePage(this);
    if (pageControl)
        pageControl->InsertPage(this);
}

int TTabSheet::PageIndex() const
{
    // The const_cast is needed because indexOf takes a non-const widget; a sheet in no page
    // control gives -1.
    return FPageControl ? FPageControl->indexOf(const_cast<TTabSheet*>(this)) : -1;
}

void TTabSheet::SetImageIndex(int index)
{
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    if (FPageControl)
        FPageControl->ApplyTabImage(PageIndex());
}

// Shows a caption change as the sheet's tab text. The base version is not called, so a sheet sets
// no window title.
void TTabSheet::ApplyText(const std::string& text)
{
    if (FPageControl)
        FPageControl->setTabText(PageIndex(), QStr(text));
}

// ---- page control

TPageControl::TPageControl(TComponent* AOwner, QWidget* parent) : TQtControl<QTabWidget>(AOwner, parent) {}

TPageControl::~TPageControl()
{
    // why: sheets that outlive their page control must not point back at it.
    for (int i = count() - 1; i >= 0; --i)
        if (TTabSheet* page = Pages(i))
            page->FPageControl = nullptr;
}

void TPageControl::SetTabHeight(int value)
{
    if (value == FTabHeight)
        return;
    FTabHeight = value;
    TabSizeChanged();
}

void TPageControl::SetTabWidth(int value)
{
    if (value == FTabWidth)
        return;
    FTabWidth = value;
    TabSizeChanged();
}

void TPageControl::TabSizeChanged()
{
    // why: the tab bar lays its tabs out again only when something it knows of changes.
    tabBar()->setIconSize(tabBar()->iconSize());
    // updateGeometry makes the layout ask for the page control's size hint again once the tab
    // sizes change.
    updateGeometry();
}

// FImages.Set returns false when the list is unchanged. The callback passed here reapplies all tab
// icons whenever the link calls it.
void TPageControl::SetImages(TCustomImageList* images)
{
    if (!FImages.Set(images, [this](TObject*) { ApplyTabImages(); }))
        return;
    ApplyTabImages();
}

void TPageControl::Notification(TComponent* component, TOperation operation)
{
    TQtControl<QTabWidget>::Notification(component, operation);
    // When the removed component is the linked image list, the link forgets it and the tabs are
    // redrawn without its pictures.
    if (operation == TOperation::opRemove && FImages.Forget(component))
        ApplyTabImages();
}

// An index out of range, or a page that is no tab sheet, finds no page and changes nothing. An
// ImageIndex the list does not hold clears the icon.
void TPageControl::ApplyTabImage(int index)
{
    const TTabSheet* page = Pages(index);
    const TCustomImageList* images = Images();
    if (!page)
        return;
    if (images && images->ValidIndex(page->ImageIndex()))
        setTabIcon(index, QIcon(QPixmap::fromImage(images->Image(page->ImageIndex()))));
    else
        setTabIcon(index, QIcon());
}

// The icon size follows the list's image size, so the pictures show unscaled. Without a list the
// icon size is left as it was.
void TPageControl::ApplyTabImages()
{
    if (const TCustomImageList* images = Images())
        setIconSize(QSize(images->Width(), images->Height()));
    for (int i = 0; i < count(); ++i)
        ApplyTabImage(i);
}

TTabSheet* TPageControl::Pages(int index) const
{
    return dynamic_cast<TTabSheet*>(widget(index));
}

TTabSheet* TPageControl::ActivePage() const
{
    return dynamic_cast<TTabSheet*>(currentWidget());
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    if (page && page->FPageControl == this)
        setCurrentWidget(page);
}

void TPageControl::InsertPage(TTabSheet* page)
{
    // The sheet goes in WParam as a TWinControlCore pointer, the same form SetParent sends, so
    // handlers see one pointer for the control either way.
    const auto child = reinterpret_cast<WPARAM>(static_cast<TWinControlCore*>(page));
    // The order follows SetParent: the list change is sent before the sheet joins, and the control
    // change after it is in place and linked.
    Perform(CM_CONTROLLISTCHANGE, child, 1);
    const int index = addTab(page, QStr(page->Text()));
    page->FPageControl = this;
    ApplyTabImage(index);
    Perform(CM_CONTROLCHANGE, child, 1);
}

void TPageControl::RemovePage(TTabSheet* page)
{
    const auto child = reinterpret_cast<WPARAM>(static_cast<TWinControlCore*>(page));
    Perform(CM_CONTROLCHANGE, child, 0);
    removeTab(indexOf(page));
    // removeTab neither deletes the page nor takes it out of the tab widget's page stack, so it is
    // unparented here explicitly.
    page->setParent(nullptr);
    page->FPageControl = nullptr;
    Perform(CM_CONTROLLISTCHANGE, child, 0);
}

// ---- status bar

TStatusBar::TStatusBar(TComponent* AOwner, QWidget* parent) : TQtControl<QStatusBar>(AOwner, parent) {}

void TStatusBar::SetSimpleText(const std::string& text)
{
    if (text == FSimpleText)
        return;
    FSimpleText = text;
    showMessage(QStr(text));
}
