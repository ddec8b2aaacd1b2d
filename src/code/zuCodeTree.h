#pragma once
// The string tree that fills a code window (the code explorer's and the code library's): client
// aligned in its form, with the per-node data of the window and its pictures, not editable, on
// the background picture "B1", scrolled by the wheel only while it has the focus.

#include "TreeView/Source/strings/LazyStringTree.h"

#include <functional>
#include <initializer_list>
#include <string>

class TCustomImageList;
class TToolWindowForm;
class QWidget;

// `image` gives the picture of a node, -1 for none. A wheel over one of `wheelGuarded` (the
// window's other controls) scrolls the tree when it has the focus and is dropped otherwise.
TLazyStringTree* CreateCodeTree(TToolWindowForm& form, const std::string& name, int nodeDataSize,
                                TCustomImageList* images, std::function<int(PLazyNode)> image,
                                std::initializer_list<QWidget*> wheelGuarded = {});
