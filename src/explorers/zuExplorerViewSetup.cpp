/*
 * Sets the options of the three shell explorer views through the view library's setters. A shared
 * base (row height, drag size, size format, hints) comes first, then an optional shared block of
 * detail columns. After that each view gets its own root, listed objects, sort, header, paint,
 * selection and folder options. None of these functions activates a view, so the windows still
 * link events and activate afterwards.
 */
#include "explorers/zuExplorerViewSetup.h"

#include "ShellBrowsing/Source/explorer/ExplorerViews.h"

#include "TreeView/Source/header/LTColumn.h"
#include "TreeView/Source/header/LTHeader.h"

namespace {

// What every explorer view of the windows shares.
void SetUpCommon(TCustomShellExplorerTree& view)
{
    // Row height and the drag image's bounds are in pixels; every view gets the same values.
    view.SetDefaultNodeHeight(17);
    view.SetDragHeight(250);
    view.SetDragWidth(150);
    view.SetFileSizeFormat(TFileSizeFormat::fsfExplorer);
    view.SetHintMode(TLTHintMode::hmHint);
}

// The nine detail columns, each as wide as the windows keep them.
void SetUpDetailColumns(TCustomShellExplorerTree& view)
{
    // The column set is chosen before the widths, because the loop below sizes whatever columns
    // this call has made.
    view.SetColumnDetails(TColumnDetailType::cdVETColumns);
    TLazyTreeColumns& columns = view.Header().Columns();
    // Every column gets 200 pixels, whatever their count.
    for (int i = 0; i < columns.Count(); ++i)
        columns.ColumnAt(i)->SetWidth(200);
    view.SetCheckImageKind(TCheckImageKind::ckXP);
    view.SetLineMode(TLTLineMode::lmBands);
    view.Header().SetStyle(TLTHeaderStyle::hsXPStyle);
}

} // namespace

// Unlike the project view, the tree is rooted at the desktop and keeps its default file objects.
void SetUpFileTreeView(TShellExplorerTreeview& view)
{
    SetUpCommon(view);
    view.SetRootFolder(TRootFolder::rfDesktop);
    view.SetFileSort(TFileSort::fsFileType);
    // User-defined columns instead of the shared detail block, and no hoVisible among the header
    // options, so the tree shows no header.
    view.SetColumnDetails(TColumnDetailType::cdUser);
    view.Header().SetOptions({hoColumnResize, hoDrag});
    TCustomLazyTreeOptions& options = view.TreeOptions();
    options.SetPaintOptions({toShowBackground, toShowButtons, toShowTreeLines, toThemeAware, toUseBlendedImages,
                             toGhostedIfUnfocused});
    // Several rows may be selected, but only among siblings under one parent.
    options.SetSelectionOptions({toMultiSelect, toSiblingSelectConstraint});
    view.SetVETMiscOptions({toBrowseExecuteFolder, toBrowseExecuteFolderShortcut, toChangeNotifierThread,
                            toRemoveContextMenuShortCut});
}

void SetUpFileListView(TShellExplorerListview& view)
{
    SetUpCommon(view);
    view.SetRootFolder(TRootFolder::rfDesktop);
    // No folders: the tree above shows them.
    view.SetFileObjects({TFileObject::foNonFolders, TFileObject::foHidden});
    view.SetFileSort(TFileSort::fsFileType);
    // Right-aligned sizes, shell context menus and a column menu; the project view keeps only the
    // context menus.
    view.SetVETShellOptions({toRightAlignSizeColumn, toContextMenus, toShellColumnMenu});
    SetUpDetailColumns(view);
    view.SetColumnMenuItemCount(8);
    // Indent 0, since a flat list needs no room for levels, unlike the project tree's 19.
    view.SetIndent(0);
    view.Header().SetOptions({hoColumnResize, hoDblClickResize, hoDrag, hoShowSortGlyphs, hoVisible});
    TCustomLazyTreeOptions& options = view.TreeOptions();
    options.SetPaintOptions(
        {toShowBackground, toShowVertGridLines, toThemeAware, toUseBlendedImages, toGhostedIfUnfocused});
    options.SetSelectionOptions({toMultiSelect, toRightClickSelect, toSiblingSelectConstraint});
    // The root folder gets no row of its own; the list starts with its contents.
    view.SetVETFolderOptions({toHideRootFolder});
    // why: without toExecuteOnDblClk a double-click never runs a file through the desktop; the
    // window's own double-click opens it in the editor.
    view.SetVETMiscOptions({toBrowseExecuteFolder, toBrowseExecuteFolderShortcut, toChangeNotifierThread,
                            toListviewLimitBrowseToRoot});
}

void SetUpProjectLocalView(TShellExplorerTreeview& view)
{
    // No root folder is set here. The project window gives the tree a custom path once the
    // project's local path names an existing folder.
    SetUpCommon(view);
    view.SetFileObjects({TFileObject::foFolders, TFileObject::foNonFolders});
    // Sorted by extension rather than by file type as in the file explorer.
    view.SetFileSort(TFileSort::fsFileExtension);
    // The Size column stays left-aligned: no toRightAlignSizeColumn.
    view.SetVETShellOptions({toContextMenus});
    SetUpDetailColumns(view);
    view.Header().SetOptions({hoColumnResize, hoDblClickResize, hoDrag, hoVisible});
    view.SetIndent(19);
    TCustomLazyTreeOptions& options = view.TreeOptions();
    options.SetAnimationOptions({toAnimatedToggle});
    options.SetAutoOptions({toAutoScroll, toAutoScrollOnExpand});
    // toToggleOnDblClick is also what LinkExplorerKeys checks, so Enter on a folder expands or
    // collapses it here. toEditable allows renaming in the tree.
    options.SetMiscOptions({toAcceptOLEDrop, toEditable, toReportMode, toToggleOnDblClick});
    options.SetPaintOptions({toShowBackground, toShowButtons, toShowHorzGridLines, toShowTreeLines,
                             toShowVertGridLines, toThemeAware, toUseBlendedImages, toGhostedIfUnfocused});
    // No toMultiSelect: one row at a time, which fits SelectedDocumentPath reading only the first
    // selected node.
    options.SetSelectionOptions({toSiblingSelectConstraint});
    // The recycle bin is hidden on top of the root row.
    view.SetVETFolderOptions({toFoldersExpandable, toHideRootFolder, toForceHideRecycleBin});
    view.SetVETMiscOptions({toBrowseExecuteFolder, toBrowseExecuteFolderShortcut, toChangeNotifierThread,
                            toRemoveContextMenuShortCut});
}
