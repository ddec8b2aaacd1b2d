#include "code/zuCodeExplorerForm.h"

#include "app/mainform/zuMainForm.h"
#include "documents/zuCodeEditorForm.h"

#include "code/zuCodeImages.h"
#include "code/zuCodeTree.h"
#include "code/zuPHPParser.h"

#include "ExLib/run/docking/control/ExDockClient.h"

#include "Platform/files/FileNames.h"
#include "Platform/graphics/ImgList.h"
#include "Platform/text/TextUtils.h"

#include <QElapsedTimer>
#include <QMenu>

#include <algorithm>
#include <bit>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <unordered_map>

TCodeExplorerForm::TCodeExplorerForm(TExDockBasicStyle* style, TContentsTime contents)
    : TToolWindowForm("CodeExplorerForm", "Code Explorer", style)
{
    DockClient()->SetLRDockWidth(200);
    DockClient()->SetBottomDock(false);
    DockClient()->DirectDrag = false;
    ContentsAt(contents);
}

void TCodeExplorerForm::CreateContents()
{
    CreateTree();
    CreatePopupMenu();
    FBuildTimer.setInterval(0);
    connect(&FBuildTimer, &QTimer::timeout, this, [this] {
        // why: a tree that cannot be built further keeps what it has.
        try {
            if (BuildTurn())
                return;
        } catch (const std::exception&) {
            StopBuild();
        }
        FBuildTimer.stop();
    });
    FThread = std::make_unique<TPHPParserThread>(
        this, [this](std::vector<TPHPParserThread::TResult> results) { Deliver(std::move(results)); });
}

void TCodeExplorerForm::CreateTree()
{
    ImageList1 = new TCustomImageList(this); // owned by the form
    AddCodeKindImages(*ImageList1);
    Tree1 = CreateCodeTree(*this, "Tree1", sizeof(TCodeExplorerNodeData), ImageList1, [this](PLazyNode node) {
        const TCodeOutline::TEntry* entry = NodeEntry(node);
        return entry ? static_cast<std::int32_t>(entry->Kind) : -1;
    });
    TCustomLazyTreeOptions& options = Tree1->TreeOptions();
    options.SetPaintOptions(options.PaintOptions() + toShowRoot);
    // why: a click or double-click on a long entry must not push the icons and short entries out.
    options.SetAutoOptions(options.AutoOptions() + toDisableAutoscrollOnFocus);
    // why: a double-click goes to the entry; it does not fold the class.
    options.SetMiscOptions(options.MiscOptions() - toToggleOnDblClick);
    Tree1->OnGetText = [this](TCustomLazyStringTree*, PLazyNode node, TColumnIndex, TVSTTextType type, QString& text) {
        const TCodeOutline::TEntry* entry = NodeEntry(node);
        if (entry && type == TVSTTextType::ttNormal) {
            const std::string_view nodeText = entry->Text();
            text = QString::fromUtf8(nodeText.data(), static_cast<qsizetype>(nodeText.size()));
        }
    };
    Tree1->OnCompareNodes = [this](TBaseLazyTree*, PLazyNode a, PLazyNode b, TColumnIndex, int& result) {
        const TCodeOutline::TEntry* first = NodeEntry(a);
        const TCodeOutline::TEntry* second = NodeEntry(b);
        if (first && second)
            result = CompareText(first->Text(), second->Text());
    };
    const auto keepExpanded = [this](PLazyNode node, bool expanded) {
        if (auto* caret = dynamic_cast<TPHPCaret*>(NodeItem(node)))
            caret->Expanded = expanded;
    };
    Tree1->OnExpanded = [keepExpanded](TBaseLazyTree*, PLazyNode node) { keepExpanded(node, true); };
    Tree1->OnCollapsed = [keepExpanded](TBaseLazyTree*, PLazyNode node) { keepExpanded(node, false); };
    Tree1->OnDblClick = [this](TObject*) { TreeDblClick(); };
    Tree1->OnMouseUp = [this](TObject*, TMouseButton, TShiftState shift, int, int) { TreeMouseUp(shift); };
}

void TCodeExplorerForm::CreatePopupMenu()
{
    PopupMenu = new QMenu(this); // owned by the form
    mnuOpenIncludeFile = PopupMenu->addAction(QStringLiteral("Open Include File"));
    mnuOpenIncludeFile->setEnabled(false);
    UpdateMenu = PopupMenu->addAction(QStringLiteral("Update"));
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] {
        mnuOpenIncludeFile->setEnabled(dynamic_cast<TPHPInclude*>(NodeItem(Tree1->FocusNode())) != nullptr);
    });
    connect(mnuOpenIncludeFile, &QAction::triggered, this, [this] { OpenIncludeFile(NodeItem(Tree1->FocusNode())); });
    connect(UpdateMenu, &QAction::triggered, this, [this] {
        if (TCodeEditorForm* document = MainForm ? MainForm->ActiveEditorForm() : nullptr)
            RequestParse(document, prkParse);
    });
    Tree1->SetPopupMenu(PopupMenu);
}

TCodeExplorerForm::TNumbered TCodeExplorerForm::Resolve(std::uint32_t number) const
{
    const auto after = std::upper_bound(FNumbers.begin(), FNumbers.end(), number,
                                        [](std::uint32_t at, const TNumberRange& range) { return at < range.First; });
    if (number == 0 || after == FNumbers.begin())
        return {};
    const TNumberRange& range = *std::prev(after);
    if (number - range.First >= range.Outline->Size())
        return {};
    return {range.Outline, number - range.First};
}

const TCodeOutline::TEntry* TCodeExplorerForm::NodeEntry(PLazyNode node) const
{
    const auto* data = node ? Tree1->NodeData<TCodeExplorerNodeData>(node) : nullptr;
    const TNumbered numbered = data ? Resolve(data->Number) : TNumbered{};
    return numbered.Outline ? &numbered.Outline->At(numbered.Entry) : nullptr;
}

TPHP* TCodeExplorerForm::NodeItem(PLazyNode node) const
{
    const auto* data = node ? Tree1->NodeData<TCodeExplorerNodeData>(node) : nullptr;
    const TNumbered numbered = data ? Resolve(data->Number) : TNumbered{};
    return numbered.Outline ? numbered.Outline->Item(numbered.Outline->At(numbered.Entry)) : nullptr;
}

std::uint32_t TCodeExplorerForm::NumberOutline(const TCodeOutline& outline)
{
    for (const TNumberRange& range : FNumbers)
        if (range.Outline == &outline)
            return range.First;
    // The first gap the outline fits into; 0 stays "no entry".
    std::uint64_t first = 1;
    auto at = FNumbers.begin();
    for (; at != FNumbers.end() && at->First < first + outline.Size(); ++at)
        first = std::max<std::uint64_t>(first, std::uint64_t{at->First} + at->Outline->Size());
    if (first + outline.Size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("the code explorer has no numbers left for a page");
    FNumbers.insert(at, {static_cast<std::uint32_t>(first), &outline});
    return static_cast<std::uint32_t>(first);
}

void TCodeExplorerForm::DropUnusedNumbers()
{
    std::erase_if(FNumbers, [this](const TNumberRange& range) {
        const auto holds = [&](const TPHPPageRef& page) { return page && page->Outline.get() == range.Outline; };
        return !holds(FShownPage) && !holds(FBuildPage) && std::none_of(FAbandonedPages.begin(), FAbandonedPages.end(), holds);
    });
}

void TCodeExplorerForm::TreeDblClick()
{
    if (Tree1->SelectionCount() > 0)
        GoToItem(NodeItem(Tree1->FirstSelectedNode()));
}

void TCodeExplorerForm::TreeMouseUp(TShiftState shift)
{
    if (shift.Contains(ssCtrl))
        OpenIncludeFile(NodeItem(Tree1->FocusNode()));
}

TCodeExplorerForm::~TCodeExplorerForm()
{
    // why: the thread may still deliver into this form's members; it goes first. The nodes point
    // into the shown page, which goes before the tree does.
    FThread.reset();
    StopBuild();
    if (Tree1)
        Tree1->RemoveAllNodes();
}

void TCodeExplorerForm::Queue(TCodeEditorForm* document, bool scan)
{
    TPHPParserThread::TRequest request{FNextTicket++, scan, {}, {}, {}};
    if (scan) {
        // why: the thread never reads the document, which may change or close. The store lends
        // the lines still as they were loaded, which it leaves unchanged from then on, and copies
        // only the others: typing into a large file costs a scan no copy of it.
        TSrcEditStringList::TSharedText shared = document->Editor()->Lines().SharedText();
        request.Parts = std::move(shared.Parts);
        request.Owners = std::move(shared.Owners);
    }
    FPending.emplace(request.Ticket, TPendingRequest{document, scan});
    if (scan)
        ++FScansQueued;
    FThread->Queue(std::move(request));
}

bool TCodeExplorerForm::ScanPending(const TCodeEditorForm* document) const
{
    return std::any_of(FPending.begin(), FPending.end(),
                       [&](const auto& pending) { return pending.second.Scan && pending.second.Document == document; });
}

void TCodeExplorerForm::RequestParse(TCodeEditorForm* document, TParseRequestKind kind)
{
    // why: a document activated in the middle of its load has no text yet; the load asks for
    // its scan when it ends.
    if (!FEnabled || !document || document->Closing() || document->Loading())
        return;
    MakeContents();
    if (kind == prkParse) {
        if (MainForm && MainForm->ActiveEditorForm() == document)
            SaveScrollOffset(document);
        Queue(document, true);
        return;
    }
    if (document == FShown)
        return;
    if (FShown)
        SaveScrollOffset(FShown);
    // why: a scan on its way (the one a load asks for) gives the document its page; a second
    // would scan the same text again.
    Queue(document, !document->CodePage() && !ScanPending(document));
}

void TCodeExplorerForm::DocumentClosing(TCodeEditorForm* document)
{
    if (!HasContents())
        return;
    std::vector<std::uint64_t> tickets;
    for (auto it = FPending.begin(); it != FPending.end();)
        if (it->second.Document == document) {
            tickets.push_back(it->first);
            it = FPending.erase(it);
        } else
            ++it;
    FThread->Drop([&](const TPHPParserThread::TRequest& request) {
        return std::find(tickets.begin(), tickets.end(), request.Ticket) != tickets.end();
    });
    // why: the next document may have been activated already while this one closed; its page
    // stays.
    const TPHPPageRef& page = document->CodePage();
    if (FShown == document || (page && (page == FShownPage || page == FBuildPage)))
        ClearTree();
}

void TCodeExplorerForm::Deliver(std::vector<TPHPParserThread::TResult> results)
{
    bool updated = false;
    for (TPHPParserThread::TResult& result : results) {
        const auto it = FPending.find(result.Ticket);
        if (it == FPending.end())
            continue; // its document closed meanwhile
        TCodeEditorForm* document = it->second.Document;
        FPending.erase(it);
        if (!document || document->Closing())
            continue;
        if (result.Page) {
            if (const TPHPPageRef& previous = document->CodePage())
                CarryOverViewState(*result.Page, *previous);
            document->SetCodePage(std::move(result.Page));
        }
        updated = true;
    }
    if (updated)
        UpdateTree();
}

void TCodeExplorerForm::UpdateTree()
{
    TCodeEditorForm* active = MainForm ? MainForm->ActiveEditorForm() : nullptr;
    FShown = active;
    if (!active || !active->CodePage())
        return;
    // why: a tree that cannot be rebuilt keeps what it showed.
    try {
        BuildTree(active->CodePage());
    } catch (const std::exception&) {
    }
}

void TCodeExplorerForm::GoToItem(const TPHP* item)
{
    const auto* caret = dynamic_cast<const TPHPCaret*>(item);
    TCodeEditorForm* document = MainForm ? MainForm->ActiveEditorForm() : nullptr;
    if (caret && document)
        document->ShowLine(MakeBufferCoord(caret->Column, caret->Line));
}

bool TCodeExplorerForm::OpenIncludeFile(const TPHP* item)
{
    const auto* include = dynamic_cast<const TPHPInclude*>(item);
    TCodeEditorForm* document = MainForm ? MainForm->ActiveEditorForm() : nullptr;
    if (!include || include->Name.empty() || !document)
        return false;
    const std::string& name = include->Name;
    const std::string path = ExpandFileName(name.front() == '/' ? name : ExtractFilePath(document->FileName()) + name);
    if (!FileExists(path))
        return false;
    return MainForm->OpenFile(path, false, 0) != nullptr;
}

void TCodeExplorerForm::ClearTree()
{
    if (!HasContents())
        return;
    StopBuild();
    Tree1->RemoveAllNodes();
    FShown = nullptr;
    FShownPage.reset();
    FAbandonedPages.clear();
    FNumbers.clear();
}

void TCodeExplorerForm::SaveScrollOffset(TCodeEditorForm* document)
{
    if (const TPHPPageRef& page = document->CodePage())
        page->ScrollOffset = Tree1->GetScrollOffset();
}

void TCodeExplorerForm::BuildTree(const TPHPPageRef& page)
{
    if (!page->Outline)
        page->Outline = std::make_shared<const TCodeOutline>(*page);
    if (page == FBuildPage && BuildingTree())
        return;
    StopBuild();
    FBuildFirst = NumberOutline(*page->Outline);
    FBuildPage = page;
    // why: a small page is in the tree at once; a large one leaves the event loop its turns.
    try {
        PushBuildLevel(Tree1->HiddenRoot(), page->Outline->TopLevel());
        if (BuildTurn())
            FBuildTimer.start();
    } catch (...) {
        StopBuild();
        throw;
    }
}

void TCodeExplorerForm::StopBuild()
{
    FBuildTimer.stop();
    FBuildLevels.clear();
    // invariant: nodes may point into the page of a build given up on until another completes.
    if (FBuildPage)
        FAbandonedPages.push_back(std::move(FBuildPage));
    FBuildPage.reset();
}

bool TCodeExplorerForm::BuildTurn()
{
    QElapsedTimer clock;
    clock.start();
    Tree1->StartBatchUpdate();
    try {
        for (int placed = 0; !FBuildLevels.empty();) {
            if (PlaceNext())
                ++placed;
            const bool timeUp = placed >= MinNodesPerTurn && placed % 256 == 0 && clock.elapsed() >= TurnMs;
            if (timeUp || placed >= MaxNodesPerTurn)
                break;
        }
    } catch (...) {
        Tree1->FinishBatchUpdate();
        throw;
    }
    Tree1->FinishBatchUpdate();
    if (!FBuildLevels.empty())
        return true;
    FinishBuild();
    return false;
}

void TCodeExplorerForm::FinishBuild()
{
    // invariant: every node points into this page from here on; the pages it replaces may go.
    std::vector<TPHPPageRef> replaced = std::move(FAbandonedPages);
    FAbandonedPages.clear();
    if (FShownPage)
        replaced.push_back(std::move(FShownPage));
    FShownPage = std::move(FBuildPage);
    FBuildPage.reset();
    DropUnusedNumbers();
    FThread->Release(std::move(replaced));
    Tree1->SetScrollOffset(FShownPage->ScrollOffset);
}

void TCodeExplorerForm::PushBuildLevel(PLazyNode parent, std::span<const TCodeOutline::TEntry> entries)
{
    TBuildLevel& level = FBuildLevels.emplace_back();
    level.Parent = parent;
    level.Entries = entries;
    // why: a level of hundreds of thousands of children is entered in the maps a step at a
    // time, in the turns of the build, not at once, and into room made for all of them: a map
    // that grows rehashes all it holds in one step. At most half full, a look-up ends soon.
    level.Unindexed = parent->ChildTail;
    if (parent->NumChildren > 0)
        level.FirstUnplaced.assign(std::bit_ceil(std::size_t{parent->NumChildren} * 2), nullptr);
}

namespace {

// A slot whose child was taken: a look-up goes on past it. Only ever compared with.
TLTNodeRecord TakenSlot{};

} // namespace

PLazyNode* TCodeExplorerForm::FirstUnplacedSlot(TBuildLevel& level, std::string_view text) const
{
    if (level.FirstUnplaced.empty())
        return nullptr;
    // invariant: the table is at most half full and holds no taken slot while children are
    // still entered, so a look-up always ends at an empty slot.
    const std::size_t mask = level.FirstUnplaced.size() - 1;
    for (std::size_t at = std::hash<std::string_view>()(text) & mask;; at = (at + 1) & mask) {
        PLazyNode& slot = level.FirstUnplaced[at];
        if (!slot)
            return &slot;
        if (slot != &TakenSlot && NodeEntry(slot)->Text() == text)
            return &slot;
    }
}

PLazyNode TCodeExplorerForm::TakeUnplaced(TBuildLevel& level, std::string_view text)
{
    PLazyNode* slot = FirstUnplacedSlot(level, text);
    if (!slot || !*slot)
        return nullptr;
    PLazyNode node = *slot;
    if (const auto next = level.NextOfSameText.find(node); next != level.NextOfSameText.end()) {
        *slot = next->second;
        level.NextOfSameText.erase(next);
    } else
        *slot = &TakenSlot;
    return node;
}

bool TCodeExplorerForm::PlaceNext()
{
    TBuildLevel& level = FBuildLevels.back();
    if (const PLazyNode child = level.Unindexed) {
        // why: walking back leaves the first child of each text in the map, the others chained.
        level.Unindexed = child->PrevLink;
        if (const TCodeOutline::TEntry* entry = NodeEntry(child)) {
            PLazyNode& slot = *FirstUnplacedSlot(level, entry->Text());
            if (slot)
                level.NextOfSameText[child] = slot;
            slot = child;
        }
        return true;
    }
    if (level.Next == level.Entries.size()) {
        const PLazyNode parent = level.Parent;
        Tree1->SetNodeChildCount(parent, static_cast<std::uint32_t>(level.Entries.size()));
        FBuildLevels.pop_back();
        if (const auto* phpClass = dynamic_cast<const TPHPClass*>(NodeItem(parent)))
            Tree1->SetNodeExpanded(parent, phpClass->Expanded);
        return false;
    }
    const TCodeOutline::TEntry& entry = level.Entries[level.Next++];
    const std::string_view text = entry.Text();
    PLazyNode previous = level.Previous;
    PLazyNode node = TakeUnplaced(level, text);
    if (node) {
        if (node != (previous ? previous->NextLink : level.Parent->ChildHead)) {
            if (previous)
                Tree1->RelocateNode(node, previous, TLTNodeAttachMode::amInsertAfter, false);
            else
                Tree1->RelocateNode(node, level.Parent, TLTNodeAttachMode::amAddChildFirst, false);
        }
    } else
        node = previous ? Tree1->PlaceNewNode(previous, TLTNodeAttachMode::amInsertAfter)
                        : Tree1->PlaceNewNode(level.Parent, TLTNodeAttachMode::amAddChildFirst);
    const TCodeOutline& outline = *FBuildPage->Outline;
    Tree1->NodeData<TCodeExplorerNodeData>(node)->Number = FBuildFirst + outline.IndexOf(entry);
    level.Previous = node;
    // invariant: `level` may move once a level is pushed; it is not used after this.
    if (outline.IsClass(entry))
        PushBuildLevel(node, outline.Members(entry));
    else
        Tree1->RemoveChildNodes(node);
    return true;
}
