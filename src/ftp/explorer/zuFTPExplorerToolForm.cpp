/*
 * Holds the shared FTP explorer as a child of a docked tool window's client area and can hand it
 * to another window as a dialog. Embedding and releasing only reparent the widget and move it into
 * or out of the client layout, so its connection and state go with it.
 */
#include "ftp/explorer/zuFTPExplorerToolForm.h"

#include "ftp/explorer/zuFTPExplorerForm.h"

#include <QVBoxLayout>

TFTPExplorerToolForm::TFTPExplorerToolForm(TExDockBasicStyle* style)
    : TToolWindowForm("FTPExplorerToolForm", "FTP Explorer", style)
{
    // The client area is the widget that owns the layout, and the explorer is placed there.
    FClient = MakeClientLayout()->parentWidget();
}

TFTPExplorerToolForm::~TFTPExplorerToolForm()
{
    // Detaching first keeps Qt from deleting the explorer along with this window's children.
    if (Embedded())
        FExplorer->setParent(nullptr);
}

void TFTPExplorerToolForm::Embed(TFTPExplorerForm* explorer)
{
    FExplorer = explorer;
    if (!explorer)
        return;
    // An explorer that is already inside is not added to the layout a second time.
    if (!Embedded()) {
        explorer->setParent(FClient, Qt::Widget);
        FClient->layout()->addWidget(explorer);
    }
    explorer->show();
}

void TFTPExplorerToolForm::Release(QWidget* owner)
{
    if (!Embedded())
        return;
    FClient->layout()->removeWidget(FExplorer);
    FExplorer->setParent(owner, Qt::Dialog);
}

void TFTPExplorerToolForm::showEvent(QShowEvent* event)
{
    // The explorer is requested before the base shows the window, so it is already embedded when
    // the window appears.
    if (!FExplorer && OnNeedExplorer)
        OnNeedExplorer();
    TToolWindowForm::showEvent(event);
}

bool TFTPExplorerToolForm::Embedded() const
{
    return FExplorer && FExplorer->parentWidget() == FClient;
}
