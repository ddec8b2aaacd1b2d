#include "windows/zuToolWindowForm.h"

#include "ExLib/run/docking/control/ExDockClient.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/controls/ExtCtrls.h"

#include <QVBoxLayout>

TToolWindowForm::TToolWindowForm(const std::string& name, const std::string& caption, TExDockBasicStyle* style)
    : TExForm(nullptr)
{
    SetName(name);
    SetCaption(caption);
    resize(300, 200);
    FDockClient = new TExDockClient(this); // owned by the form
    FDockClient->SetName("DockClient");
    FDockClient->SetDockStyle(style);
    // A tool window appears where the layout puts it; it starts hidden.
    hide();
}

TToolWindowForm::~TToolWindowForm() = default;

void TToolWindowForm::MakeContents()
{
    if (FHasContents)
        return;
    // why: set first, so that a show caused while the contents are made does not make them again.
    FHasContents = true;
    const QObjectList before = children();
    CreateContents();
    // why: controls added to a window already shown stay hidden until shown themselves.
    if (!isVisible())
        return;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !before.contains(child) && !widget->isWindow() &&
            !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            widget->show();
    }
}

void TToolWindowForm::ContentsAt(TContentsTime time)
{
    if (time == TContentsTime::ctAtOnce)
        MakeContents();
}

void TToolWindowForm::showEvent(QShowEvent* event)
{
    MakeContents();
    TExForm::showEvent(event);
}

QVBoxLayout* TToolWindowForm::MakeClientLayout()
{
    auto* client = new TCustomPanel(this, this); // owned by the form
    client->SetBevelOuter(TPanelBevel::bvNone);
    SetAlign(*client, TAlign::alClient);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}
