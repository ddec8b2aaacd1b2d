#pragma once
// TCodeExplorerForm: the dockable "Code Explorer", the classes, functions, member variables and
// includes of the active PHP document as a tree sorted by name. A double-click moves the caret
// to the entry; Ctrl+click or "Open Include File" opens an included file. Scans run on the
// parser thread over copies of the document's lines; each new page is stored in its document
// and the tree is rebuilt from the active document's page, keeping the nodes, selection and
// expanded state of entries that did not change.
//
// The tree shares the page it shows, so the items its nodes point to live as long as the nodes.

#include "code/zuCodeOutline.h"
#include "code/zuPHPParserThread.h"
#include "documents/zuCodeEditorForm.h"
#include "windows/zuToolWindowForm.h"

#include "SrcEdit/Source/text/SrcEditLargeBuffers.h"
#include "TreeView/Source/strings/LazyStringTree.h"

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QAction;
class QMenu;
class TCustomImageList;

// The data of a code tree node: its entry in the outline of a page, as a number the explorer
// resolves (EntryOf). A node only ever takes over an entry of the same text, so the text stays as
// it was made; the page, which holds the outline, lives as long as a node points into it. Four
// bytes: a generated file gives the tree hundreds of thousands of nodes.
struct TCodeExplorerNodeData {
    // The entry's place among its outline's entries plus the outline's first number; 0 for none.
    std::uint32_t Number = 0;
};

class TCodeExplorerForm : public TToolWindowForm {
public:
    enum TParseRequestKind : std::uint8_t {
        // Activated: scan only a document that has no page yet, else just show its page.
        prkIfNoPage = 0,
        // Opened, typed into, or "Update": scan now.
        prkParse = 1,
    };

    // Waiting for their first use, the tree and the parser thread are made on the first show or
    // the first request.
    explicit TCodeExplorerForm(TExDockBasicStyle* style, TContentsTime contents = TContentsTime::ctAtOnce);
    ~TCodeExplorerForm() override;

    void RequestParse(TCodeEditorForm* document, TParseRequestKind kind);
    void ClearTree();
    // Request intake on or off (hides the control's own enabling on purpose: Close All switches
    // the explorer off while it closes the documents).
    void SetEnabled(bool enabled) { FEnabled = enabled; }
    bool Enabled() const { return FEnabled; }
    // A document window is closing: its queued requests are dropped, and the tree empties when it
    // shows that document.
    void DocumentClosing(TCodeEditorForm* document);

    // The active document shows the item's place: caret there and the line marked.
    void GoToItem(const TPHP* item);
    // An include item's file, relative to the active document's folder, opens as a document; a
    // file that does not exist does nothing. False when nothing was opened.
    bool OpenIncludeFile(const TPHP* item);

    // Null until the contents are made.
    TLazyStringTree* Tree1 = nullptr;
    TCustomImageList* ImageList1 = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* mnuOpenIncludeFile = nullptr;
    QAction* UpdateMenu = nullptr;
    // The item of a node; null for none.
    TPHP* NodeItem(PLazyNode node) const;
    // The outline entry a node shows; null for none.
    const TCodeOutline::TEntry* NodeEntry(PLazyNode node) const;

    // The document whose page the tree shows; null for none.
    TCodeEditorForm* ShownDocument() const { return FShown; }
    const TPHPPageRef& ShownPage() const { return FShownPage; }
    // Requests queued or in the thread's hands whose results have not arrived yet.
    int PendingRequests() const { return static_cast<int>(FPending.size()); }
    // How many scans were asked of the thread since the explorer was made.
    std::uint64_t ScansQueued() const { return FScansQueued; }
    // True while a large page still goes into the tree, a slice per turn of the event loop.
    bool BuildingTree() const { return !FBuildLevels.empty(); }

    // A turn of building the tree places at least MinNodesPerTurn nodes and at most
    // MaxNodesPerTurn, and ends between them once its time is used up.
    static constexpr int MinNodesPerTurn = 1000;
    static constexpr int MaxNodesPerTurn = 20000;
    static constexpr int TurnMs = 30;

protected:
    void CreateContents() override;

private:
    void Deliver(std::vector<TPHPParserThread::TResult> results);
    // The shown document becomes the active one, and the tree shows its page when it has one.
    void UpdateTree();
    // Starts making the tree show the page and does the first turn of it; the rest follows in
    // later turns of the event loop.
    void BuildTree(const TPHPPageRef& page);
    // One turn of the build; false once the tree shows the page.
    bool BuildTurn();
    void FinishBuild();
    void StopBuild();
    // The children of a level's parent come to show its entries, each taking over the first
    // unplaced node of its text (and with it selection and expansion); placed children precede
    // the unplaced ones, which go when the level is done.
    struct TBuildLevel {
        PLazyNode Parent = nullptr;
        std::span<const TCodeOutline::TEntry> Entries;
        std::size_t Next = 0;
        PLazyNode Previous = nullptr;
        // The next child to enter in the maps below, walking back from the last; placing starts
        // once every child is in.
        PLazyNode Unindexed = nullptr;
        // The first unplaced child of each text: open addressing over the children themselves,
        // their texts the keys, so a level of hundreds of thousands of children costs a few
        // pointers a child, not a map node each, while a rescan's build holds it.
        std::vector<PLazyNode, TLargeBufferAllocator<PLazyNode>> FirstUnplaced;
        // For a text several children have, the next one after each of them.
        std::unordered_map<PLazyNode, PLazyNode, std::hash<PLazyNode>, std::equal_to<PLazyNode>,
                           TLargeBufferAllocator<std::pair<const PLazyNode, PLazyNode>>>
            NextOfSameText;
    };
    // The slot of FirstUnplaced that holds the child of `text`, or the empty slot where it would
    // go; null when the level has no table.
    PLazyNode* FirstUnplacedSlot(TBuildLevel& level, std::string_view text) const;
    void PushBuildLevel(PLazyNode parent, std::span<const TCodeOutline::TEntry> entries);
    PLazyNode TakeUnplaced(TBuildLevel& level, std::string_view text);
    // One step of the innermost level: enters one of its children in its maps, or places its
    // next entry; false when the level was done instead.
    bool PlaceNext();
    // The outline of the page on its way into the tree gets numbers no other outline a node may
    // point into holds; returns its first number.
    std::uint32_t NumberOutline(const TCodeOutline& outline);
    // Only the outlines of the shown page, the page being built and the pages of builds given up
    // on keep their numbers.
    void DropUnusedNumbers();
    struct TNumbered {
        const TCodeOutline* Outline = nullptr;
        std::uint32_t Entry = 0;
    };
    TNumbered Resolve(std::uint32_t number) const;
    void CreateTree();
    void CreatePopupMenu();
    void TreeDblClick();
    void TreeMouseUp(TShiftState shift);
    // The tree's scroll offset into the document's page, when it has one.
    void SaveScrollOffset(TCodeEditorForm* document);
    void Queue(TCodeEditorForm* document, bool scan);
    bool ScanPending(const TCodeEditorForm* document) const;

    bool FEnabled = true;
    QPointer<TCodeEditorForm> FShown;
    TPHPPageRef FShownPage;
    // The page on its way into the tree, the levels under way (innermost last), and the pages of
    // builds given up on, whose items nodes may still point to until a build completes.
    TPHPPageRef FBuildPage;
    std::vector<TBuildLevel> FBuildLevels;
    std::vector<TPHPPageRef> FAbandonedPages;
    // The outlines nodes may point into, each with its first number, by first number. why: a
    // node holds a number, not a pointer, so it needs four bytes, not eight; the pages above
    // keep the outlines alive.
    struct TNumberRange {
        std::uint32_t First = 0;
        const TCodeOutline* Outline = nullptr;
    };
    std::vector<TNumberRange> FNumbers;
    std::uint32_t FBuildFirst = 0;
    QTimer FBuildTimer;
    std::uint64_t FNextTicket = 1;
    std::uint64_t FScansQueued = 0;
    struct TPendingRequest {
        QPointer<TCodeEditorForm> Document;
        bool Scan = false;
    };
    std::unordered_map<std::uint64_t, TPendingRequest> FPending;
    // invariant: declared last, so it is stopped and joined before anything it delivers to goes.
    std::unique_ptr<TPHPParserThread> FThread;
};
