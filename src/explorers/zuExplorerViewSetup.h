#pragma once
// How the explorer windows set up their views: the file explorer's folder tree and file list,
// and the project explorer's local view (a tree with detail columns). Each window calls the
// function of its view once, after making it and before activating it.

class TShellExplorerListview;
class TShellExplorerTreeview;

// The file explorer's folder tree: the desktop down, folders only, no header.
void SetUpFileTreeView(TShellExplorerTreeview& view);
// The file explorer's list: the files of one folder in nine columns, browsing kept below its root.
void SetUpFileListView(TShellExplorerListview& view);
// The project explorer's local view: the project's folders and files as a tree in nine columns,
// sorted by extension within the type column, one row selectable at a time.
void SetUpProjectLocalView(TShellExplorerTreeview& view);
