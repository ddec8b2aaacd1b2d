/*
 * Finds the file dialog's detail tree view by object name and sizes each column after the first to
 * its contents; without that view nothing happens.
 */
#include "Platform/controls/FileDialogColumns.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

void ShowFileDetailsWhole(QFileDialog& dialog)
{
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int column = 1; column < view->header()->count(); ++column)
            view->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}
