// tree-demo: two string trees side by side.
//
//   tree-demo [--nodes N] [--shot FILE]
//
// The left tree holds N nodes (100,000 by default: root folders of nine files each) with three
// columns, check boxes and images; the right one a few folders to drag into. Nodes are dragged
// between and within the trees (Shift moves, Ctrl copies), edited with F2, found by typing,
// sorted by a click on a column header and copied, cut and pasted with the Edit menu. --shot
// saves a picture of the window and ends.

#include "TreeView/Source/header/LTHeader.h"
#include "TreeView/Source/strings/LazyStringTree.h"

#include "Platform/core/Application.h"
#include "Platform/graphics/ImgList.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <cstring>
#include <map>
#include <memory>

namespace {

// What a node carries: an id of its own (edited names are kept by it) and the number its texts
// are made of, which a copy keeps.
struct TDemoNode {
    // Zero marks a node whose numbers are not yet set: OnInitNode derives both fields only while
    // Id is 0, so a node that already has an Id (such as one filled by OnLoadNode) keeps its
    // values.
    std::uint64_t Id;
    // A root's number is (sibling index + 1) * 10 and a child's is parent's * 10 + sibling index +
    // 1. For example, the third root gets 30 and its fifth child gets 305, which shows as "File
    // 305.txt" in "Folder 3 with a longer name".
    std::uint64_t Shown;
};

// Names given by editing, by id; shared by both trees so that copies keep them.
std::map<std::uint64_t, QString>& EditedNames()
{
    // A function-local static, made on first call, so both trees and every handler reach the same
    // map.
    static std::map<std::uint64_t, QString> names;
    return names;
}

std::uint64_t NextId()
{
    // Each call returns a new id counting up from 2^40. With the default node count this lies
    // above the ids the trees derive as idBase + Shown.
    static std::uint64_t next = std::uint64_t{1} << 40;
    return next++;
}

// Small pictures drawn here: a folder, a file and a marker.
std::unique_ptr<TCustomImageList> DemoImages()
{
    // Images are added in order, so index 0 is the folder, 1 the file and 2 the marker;
    // OnGetImageIndex relies on 0 and 1.
    auto list = std::make_unique<TCustomImageList>(nullptr, 16, 16);
    for (int kind = 0; kind < 3; ++kind) {
        QImage picture(16, 16, QImage::Format_ARGB32);
        // A QImage starts with undefined pixels, so it is cleared before drawing.
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        if (kind == 0) {
            p.setPen(QColor(0x9A, 0x74, 0x1E));
            p.setBrush(QColor(0xF2, 0xC9, 0x4C));
            // Half-pixel coordinates put each antialiased one-pixel outline on whole pixels
            // instead of blurring it over two.
            p.drawRect(QRectF(1.5, 4.5, 13, 9));
            p.drawRect(QRectF(1.5, 2.5, 5, 2));
        } else if (kind == 1) {
            p.setPen(QColor(0x55, 0x66, 0x88));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3.5, 1.5, 9, 13));
            p.drawLine(QPointF(5, 5), QPointF(11, 5));
            p.drawLine(QPointF(5, 8), QPointF(11, 8));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xD0, 0x30, 0x30));
            p.drawEllipse(QRectF(4, 4, 8, 8));
        }
        // Painting is ended before the image is handed to the list.
        p.end();
        list->Add(picture);
    }
    return list;
}

// A string tree whose node texts, images and check boxes are all derived from each node's
// TDemoNode; only edited names are stored, in EditedNames.
class TDemoTree : public TLazyStringTree {
public:
    // Ids of the tree's own nodes start at `idBase`, so that the two trees' nodes differ.
    TDemoTree(std::uint32_t roots, std::uint32_t childrenPerRoot, std::uint64_t idBase, TCustomImageList* images)
        : FChildren(childrenPerRoot), FIdBase(idBase)
    {
        // Gives every node room for a TDemoNode, which NodeData<TDemoNode> reads in every handler
        // below.
        SetNodeDataSize(sizeof(TDemoNode));
        TLTHeader& header = Header();
        const char* captions[] = {"Name", "Size", "Kind"};
        const int widths[] = {220, 80, 90};
        for (int i = 0; i < 3; ++i) {
            TLazyTreeColumn* column = header.Columns().AddColumn();
            column->SetText(captions[i]);
            column->SetWidth(widths[i]);
            if (i == 1)
                column->SetAlignment(taRightJustify);
        }
        header.SetMainColumn(0);
        header.SetOptions(header.Options() + hoVisible + hoShowSortGlyphs + hoHotTrack + hoShowImages);
        header.SetHeight(20);
        TCustomLazyTreeOptions& options = TreeOptions();
        // Check support lets the CheckKind set in OnInitNode show; editing lets F2 reach
        // OnNewText.
        options.SetMiscOptions(options.MiscOptions() + toCheckSupport + toEditable);
        options.SetSelectionOptions(options.SelectionOptions() + toMultiSelect + toExtendedFocus);
        options.SetPaintOptions(options.PaintOptions() + toHotTrack + toShowVertGridLines);
        options.SetAutoOptions(options.AutoOptions() + toAutoScroll);
        SetImages(images);
        SetHintMode(TLTHintMode::hmTooltip);
        SetShowHint(true);
        SetIncrementalSearch(TLTIncrementalSearch::isVisibleOnly);
        SetDragMode(*this, TDragMode::dmAutomatic);
        // The formats offered for copying and dragging nodes.
        SetClipboardFormats({"Lazy Tree Data", "Plain text", "Unicode text", "CSV", "HTML Format", "Rich Text Format"});

        OnInitNode = [this](TBaseLazyTree*, PLazyNode parent, PLazyNode node, TShellNodeInitStates& states) {
            TDemoNode* data = NodeData<TDemoNode>(node);
            if (data->Id == 0) {
                // A root's number ends in 0, so Shown / 10 in OnGetText gives its folder number.
                data->Shown = parent ? NodeData<TDemoNode>(parent)->Shown * 10 + node->SiblingIndex + 1
                                     : (node->SiblingIndex + 1) * 10;
                // The left tree's base is 0 and the right's 1,000,000,000, so the first root of
                // each gets Id 10 and 1,000,000,010.
                data->Id = FIdBase + data->Shown;
            }
            // Only roots may have children, so each tree starts two levels deep.
            if (!parent && FChildren > 0)
                states.Include(ivsHasChildren);
            // Roots get tri-state boxes, which can show a partly checked set of children.
            node->CheckKind = parent ? chkBox : chkTriState;
        };
        // Every root gets the same number of children: 9 in the left tree and 2 in the right.
        OnInitChildren = [this](TBaseLazyTree*, PLazyNode, std::uint32_t& count) { count = FChildren; };
        OnGetText = [this](TCustomLazyStringTree*, PLazyNode node, TColumnIndex column, TVSTTextType type,
                           QString& text) {
            // Static text is left empty; only the normal cell text is given.
            if (type == TVSTTextType::ttStatic)
                return;
            const std::uint64_t id = NodeData<TDemoNode>(node)->Id;
            const std::uint64_t shown = NodeData<TDemoNode>(node)->Shown;
            // Whether a node is a folder comes from its state, not its depth, so the texts follow
            // the node wherever it is dropped.
            const bool folder = node->Has(nsMayHaveChildren);
            switch (column) {
            case 0: {
                // A name stored by editing wins over the derived one.
                const auto edited = EditedNames().find(id);
                text = edited != EditedNames().end() ? edited->second
                       : folder ? QString("Folder %1 with a longer name").arg(shown / 10)
                                : QString("File %1.txt").arg(shown);
                break;
            }
            case 1:
                // Folders show no size. A file's size is its number modulo 977, so "File 1009.txt"
                // shows "32 KB".
                text = folder ? QString() : QString("%1 KB").arg(shown % 977);
                break;
            default:
                text = folder ? "Folder" : "Text document";
                break;
            }
        };
        OnNewText = [this](TCustomLazyStringTree*, PLazyNode node, TColumnIndex column, const QString& text) {
            // Only the name column is stored; the other columns are always derived, so edits to
            // them are dropped.
            if (column <= 0)
                EditedNames()[NodeData<TDemoNode>(node)->Id] = text;
        };
        OnGetImageIndex = [](TBaseLazyTree* tree, PLazyNode node, TLTImageKind kind, TColumnIndex column, bool&,
                             int& index) {
            // Only the name column gets images, and only the normal and selected kinds; state and
            // overlay images are left unset.
            if (column > 0 || kind == TLTImageKind::ikState || kind == TLTImageKind::ikOverlay)
                return;
            index = node->Has(nsMayHaveChildren) ? 0 : 1;
            (void)tree;
        };
        OnSaveNode = [this](TBaseLazyTree*, PLazyNode node, TStream& stream) {
            // The node's data is written as raw bytes; OnLoadNode reads back the same size.
            stream.WriteBuffer(NodeData<TDemoNode>(node), sizeof(TDemoNode));
        };
        OnLoadNode = [this](TBaseLazyTree*, PLazyNode node, TStream& stream) {
            TDemoNode original{};
            stream.ReadBuffer(&original, sizeof original);
            // A copy is a node of its own; it keeps the name it was given and the texts it showed.
            const std::uint64_t copy = NextId();
            // Copies the original's edited name, if any, to the new id.
            if (const auto edited = EditedNames().find(original.Id); edited != EditedNames().end())
                EditedNames()[copy] = edited->second;
            *NodeData<TDemoNode>(node) = {copy, original.Shown};
        };
        OnCompareNodes = [this](TBaseLazyTree*, PLazyNode a, PLazyNode b, TColumnIndex column, int& result) {
            // Compares the texts the cells show, case-insensitively, so edited names sort by their
            // new text. Sizes compare as text too: "12 KB" sorts before "9 KB".
            result = GetCellText(a, column).compare(GetCellText(b, column), Qt::CaseInsensitive);
        };
        OnHeaderClick = [this](TLTHeader* header, TColumnIndex column, TMouseButton, TShiftState, int, int) {
            // A second click on the sorted column flips the direction; a click on another column
            // keeps the current direction.
            if (header->SortColumn() == column)
                header->SetSortDirection(header->SortDirection() == TSortDirection::sdAscending
                                             ? TSortDirection::sdDescending
                                             : TSortDirection::sdAscending);
            header->SetSortColumn(column);
            SortAllNodes(column, header->SortDirection(), false);
        };
        OnDragOver = [this](TBaseLazyTree*, QObject*, TShiftState, TDragState, TPoint, TDropMode, int&, bool& accept) {
            // Nothing lands on the dragged nodes or inside them.
            accept = true;
            // Refuses the drop if the node under the mouse is one of the dragged nodes or lies
            // inside one.
            for (PLazyNode dragged : DragSelection())
                if (HoverDropNode() == dragged || IsDescendantOf(HoverDropNode(), dragged))
                    accept = false;
        };
        OnDragDrop = [this](TBaseLazyTree*, QObject* source, const QMimeData* data, const std::vector<std::uint16_t>&,
                            TShiftState, TPoint, int&, TDropMode mode) {
            // Dropping above or below a node inserts beside it; every other drop mode adds the
            // nodes as its last child.
            const TLTNodeAttachMode attach = mode == TDropMode::dmAbove   ? TLTNodeAttachMode::amInsertBefore
                                             : mode == TDropMode::dmBelow ? TLTNodeAttachMode::amInsertAfter
                                                                          : TLTNodeAttachMode::amAddChildLast;
            // The cast gives null when the drag did not come from a tree.
            InsertFromDataObject(dynamic_cast<TBaseLazyTree*>(source), data, false, attach, HoverDropNode());
        };
        // The root count is set last, once every handler is in place for the nodes it brings.
        SetRootNodeCount(roots);
    }

private:
    // The number of children each root gets; 0 makes roots leaves.
    std::uint32_t FChildren;
    // Added to each node's Shown to form its Id, keeping the two trees' ids apart.
    std::uint64_t FIdBase;
};

} // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    std::uint32_t nodes = 100000;
    QString shot;
    for (int i = 1; i < argc; ++i) {
        // Unknown arguments and an option without a value are ignored.
        if (std::strcmp(argv[i], "--nodes") == 0 && i + 1 < argc)
            nodes = static_cast<std::uint32_t>(std::max(10, std::atoi(argv[++i])));
        else if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc)
            shot = QString::fromLocal8Bit(argv[++i]);
    }
    // Declared before the window, so the images outlive the trees that point at them.
    const std::unique_ptr<TCustomImageList> images = DemoImages();
    QMainWindow window;
    window.setWindowTitle("Tree view demo");
    auto* splitter = new QSplitter(&window);
    // Root folders of nine files each: ten nodes per root.
    auto* left = new TDemoTree(nodes / 10, 9, 0, images.get());
    // Five roots of two children each, with ids based at 1,000,000,000.
    auto* right = new TDemoTree(5, 2, 1000000000, images.get());
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setSizes({620, 380});
    window.setCentralWidget(splitter);
    window.resize(1000, 640);

    TBaseLazyTree* trees[] = {left, right};
    // The Edit menu and the status line act on the tree with focus; when neither has it, they act
    // on the left tree.
    auto focused = [&]() -> TBaseLazyTree* {
        for (TBaseLazyTree* tree : trees)
            if (tree->hasFocus())
                return tree;
        return left;
    };
    QMenu* edit = window.menuBar()->addMenu("&Edit");
    edit->addAction("Cu&t", QKeySequence::Cut, [&] { focused()->Perform(WM_CUT); });
    edit->addAction("&Copy", QKeySequence::Copy, [&] { focused()->Perform(WM_COPY); });
    edit->addAction("&Paste", QKeySequence::Paste, [&] { focused()->Perform(WM_PASTE); });
    edit->addAction("&Delete", QKeySequence::Delete, [&] { focused()->RemoveSelectedNodes(); });
    edit->addSeparator();
    edit->addAction("Expand &all", [&] { focused()->ExpandSubtree(nullptr); });
    edit->addAction("Co&llapse all", [&] { focused()->CollapseSubtree(nullptr); });

    auto status = [&] {
        TBaseLazyTree* tree = focused();
        // Both entries are TDemoTree objects, which derive from the string tree that GetCellText
        // belongs to.
        auto* strings = static_cast<TCustomLazyStringTree*>(tree);
        const QString at = tree->FocusNode() ? strings->GetCellText(tree->FocusNode(), 0) : QString("-");
        window.statusBar()->showMessage(QString("%1 rows shown, %2 selected, focus: %3")
                                            .arg(tree->VisibleRowCount())
                                            .arg(tree->SelectionCount())
                                            .arg(at));
    };
    for (TBaseLazyTree* tree : trees)
        tree->OnChange = [&](TBaseLazyTree*, PLazyNode) { status(); };
    // Starts with the first root selected, focused and expanded, and its first file checked.
    left->SetNodeSelected(left->FirstNode(), true);
    left->AssignFocusedNode(left->FirstNode());
    left->FlipExpanded(left->FirstNode());
    left->SetNodeCheckMark(left->FirstChildOf(left->FirstNode()), csCheckedNormal);
    // Fills the status line once, since no change has fired yet.
    status();
    window.show();
    left->setFocus();
    if (!shot.isEmpty()) {
        // Waits 300 ms so the window can paint before it is grabbed; quitting then makes exec
        // return.
        QTimer::singleShot(300, [&] {
            window.grab().save(shot);
            app.quit();
        });
    }
    return app.exec();
}
