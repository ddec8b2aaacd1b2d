// Explorer selection: bringing back 2,000, 4,000 and 8,000 selected rows of a folder, as every
// F5 and filter change does (the capture is taken once; each repetition restores it), beside a
// plain sort of the same number of item identifiers by their bytes, the least a restore that
// orders the selection has to do.

#include "BigFolder.h"

#include "ShellBrowsing/Source/common/ShellLibrary.h"
#include "ShellBrowsing/Source/explorer/ExplorerViewState.h"
#include "ShellBrowsing/Source/explorer/ExplorerViews.h"
#include "ShellBrowsing/Source/idlist/PIDLManager.h"

#include "OffscreenBenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int FileCount = 8000;
std::string BigFolder;

// A list of the folder with its first `count` rows selected.
std::unique_ptr<TShellExplorerListview> SelectedList(int count)
{
    auto list = std::make_unique<TShellExplorerListview>();
    list->resize(900, 700);
    list->SetActive(true);
    list->SetRootFolderCustomPath(QString::fromStdString(BigFolder));
    int selected = 0;
    for (PLazyNode node = list->HiddenRoot()->ChildHead; node && selected < count; node = node->NextLink, ++selected)
        list->SetNodeSelected(node, true);
    return list;
}

void BM_ExplorerRestoreSelection(benchmark::State& state)
{
    auto list = SelectedList(static_cast<int>(state.range(0)));
    TVETPersistent captured;
    captured.SaveTree(*list, true, true);
    for (auto _ : state)
        captured.RestoreSelection(*list);
    if (list->SelectionCount() != static_cast<std::uint32_t>(state.range(0)))
        state.SkipWithError("the selection did not come back whole");
}

void BM_SortSelectionBaseline(benchmark::State& state)
{
    auto list = SelectedList(static_cast<int>(state.range(0)));
    std::vector<PItemIDList> ids;
    for (PLazyNode node : list->CollectSelectedNodes(false))
        ids.push_back(PIDLMgr().CopyPIDL(PIDLMgr().GetPointerToLastID(list->NodeNamespace(node)->AbsolutePIDL())));
    for (auto _ : state) {
        std::vector<PItemIDList> order = ids;
        std::reverse(order.begin(), order.end());
        std::sort(order.begin(), order.end(), [](PCItemIDList a, PCItemIDList b) {
            const std::uint32_t sa = PIDLMgr().PIDLSize(a);
            const std::uint32_t sb = PIDLMgr().PIDLSize(b);
            const int c = std::memcmp(a, b, std::min(sa, sb));
            return c < 0 || (c == 0 && sa < sb);
        });
        benchmark::DoNotOptimize(order.data());
    }
    for (PItemIDList id : ids)
        PIDLFree(id);
}

} // namespace

BENCHMARK(BM_ExplorerRestoreSelection)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortSelectionBaseline)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    TBenchHome home("explorer-selection");
    if (home.Root.empty())
        return 1;
    BigFolder = MakeBigFolder(home.Root, FileCount);
    return RunOffscreenBenchmarks(argc, argv,
                                  "restoring a selection grows with its size as the sort of the same items does "
                                  "(near-linear), not with its square");
}
