// The document tab strip.

#include "documents/zentuMDITabControl.h"

#include "Platform/files/FileNames.h"
#include "Platform/core/Messages.h"
#include "Platform/core/QtBridge.h"
#include "Platform/graphics/Colors.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

std::string FileNameOf(std::string_view caption)
{
    return ExtractFileName(caption);
}

TMDITabControl::TMDITabControl(TComponent* AOwner, QWidget* parent) : TQtControl<QTabBar>(AOwner, parent)
{
    setExpanding(false);
    setDrawBase(false);
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideNone);
    // why: the tab under the mouse is drawn hot, so the bar hears the mouse without a button down.
    setMouseTracking(true);
    hide();
    connect(this, &QTabBar::currentChanged, this, [this](int index) { TabChanged(index); });
}

void TMDITabControl::SetTabHeight(int value)
{
    if (value == FTabHeight)
        return;
    FTabHeight = value;
    // why: the bar caches its tab sizes until its tab layout changes
    setIconSize(iconSize());
    updateGeometry();
}

QSize TMDITabControl::tabSizeHint(int index) const
{
    QSize size = TQtControl<QTabBar>::tabSizeHint(index);
    if (FTabHeight > 0)
        size.setHeight(FTabHeight);
    return size;
}

QMdiSubWindow* TMDITabControl::Forms(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return qobject_cast<QMdiSubWindow*>(tabData(index).value<QObject*>());
}

int TMDITabControl::IndexOfForm(const QMdiSubWindow* form) const
{
    for (int i = 0; i < count(); ++i)
        if (Forms(i) == form)
            return i;
    return -1;
}

std::string TMDITabControl::TabText(int index) const
{
    return StdStr(tabText(index));
}

void TMDITabControl::AddForm(QMdiSubWindow* form)
{
    if (!form || IndexOfForm(form) >= 0)
        return;
    FSelecting = true;
    const int index = addTab(QString());
    setTabData(index, QVariant::fromValue<QObject*>(form));
    ShowCaption(index, *form);
    setCurrentIndex(index);
    FSelecting = false;
    if (count() > 0)
        show();
}

void TMDITabControl::RemoveForm(QMdiSubWindow* form)
{
    const int index = IndexOfForm(form);
    if (index < 0)
        return;
    FSelecting = true;
    removeTab(index);
    FSelecting = false;
    if (count() == 0)
        hide();
}

void TMDITabControl::SelectForm(QMdiSubWindow* form)
{
    const int index = IndexOfForm(form);
    if (index < 0)
        return;
    FSelecting = true;
    setCurrentIndex(index);
    FSelecting = false;
}

void TMDITabControl::UpdateCaption(QMdiSubWindow* form)
{
    const int index = IndexOfForm(form);
    if (index < 0)
        return;
    ShowCaption(index, *form);
    update();
}

void TMDITabControl::ShowCaption(int index, const QMdiSubWindow& form)
{
    setTabText(index, QStr(FileNameOf(StdStr(form.windowTitle()))));
    // why: documents of one name in different folders have tabs alike; the tip tells them apart.
    setTabToolTip(index, form.windowFilePath().isEmpty() ? form.windowTitle() : form.windowFilePath());
}

void TMDITabControl::Activate(QMdiSubWindow* form)
{
    if (form && form->mdiArea())
        form->mdiArea()->setActiveSubWindow(form);
}

void TMDITabControl::TabChanged(int index)
{
    if (FSelecting || index < 0)
        return;
    Activate(Forms(index));
    if (OnChange)
        OnChange(this);
}

void TMDITabControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TQtControl<QTabBar>::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbMiddle)
        return;
    const int index = tabAt(QPoint(x, y));
    if (index < 0)
        return;
    QPointer<QMdiSubWindow> form = Forms(index);
    setCurrentIndex(index);
    if (form) {
        Activate(form);
        form->close();
    }
}

void TMDITabControl::MouseMove(TShiftState shift, int x, int y)
{
    TQtControl<QTabBar>::MouseMove(shift, x, y);
    SetHotTab(tabAt(QPoint(x, y)));
}

void TMDITabControl::WndProc(TMessage& message)
{
    TQtControl<QTabBar>::WndProc(message);
    if (message.Msg == CM_MOUSELEAVE)
        SetHotTab(-1);
}

void TMDITabControl::tabInserted(int index)
{
    TQtControl<QTabBar>::tabInserted(index);
    // why: the tabs after it moved; the hot one is found again at the next move of the mouse.
    SetHotTab(-1);
}

void TMDITabControl::tabRemoved(int index)
{
    TQtControl<QTabBar>::tabRemoved(index);
    SetHotTab(-1);
}

void TMDITabControl::SetHotTab(int index)
{
    FHotTab = index;
    // invariant: only the hot tab carries a colour of its own; the others draw in the bar's.
    for (int i = 0; i < count(); ++i) {
        const QColor color = i == index ? ToQColor(clHotLight) : QColor();
        if (tabTextColor(i) != color)
            setTabTextColor(i, color);
    }
}
