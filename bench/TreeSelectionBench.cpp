// Tree selection: bringing back a selection of 1,000, 10,000 and 100,000 rows one row after the
// other inside a batch, as an explorer restores its selection, against selecting the same rows
// in one call, the peer timed in the same run. The rows are selected in tree order and, as the
// least favourable order, backwards.

#include "TreeView/Source/core/LazyTree.h"

#include "OffscreenBenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A tree of `count` root-level rows that allows several selected rows, and its rows in order.
struct TSelectionTree {
    explicit TSelectionTree(int count)
    {
        Tree->SetNodeDataSize(4);
        Tree->resize(600, 400);
        Tree->TreeOptions().SetSelectionOptions({toMultiSelect});
        Tree->SetRootNodeCount(static_cast<std::uint32_t>(count));
        for (PLazyNode node = Tree->FirstNodeRaw(); node; node = node->NextLink)
            Rows.push_back(node);
    }
    std::unique_ptr<TBaseLazyTree> Tree = std::make_unique<TBaseLazyTree>();
    std::vector<PLazyNode> Rows;
};

void RestoreOneByOne(benchmark::State& state, bool backwards)
{
    TSelectionTree t(static_cast<int>(state.range(0)));
    std::vector<PLazyNode> order = t.Rows;
    if (backwards)
        std::reverse(order.begin(), order.end());
    for (auto _ : state) {
        t.Tree->DeselectAll();
        t.Tree->StartBatchUpdate();
        for (PLazyNode node : order)
            t.Tree->SetNodeSelected(node, true);
        t.Tree->FinishBatchUpdate();
    }
    if (t.Tree->SelectionCount() != t.Rows.size())
        state.SkipWithError("the selection did not come back whole");
    state.SetComplexityN(state.range(0));
}

void BM_TreeSelectionOneByOne(benchmark::State& state)
{
    RestoreOneByOne(state, false);
}

void BM_TreeSelectionOneByOneBackwards(benchmark::State& state)
{
    RestoreOneByOne(state, true);
}

void BM_TreeSelectionAtOnce(benchmark::State& state)
{
    TSelectionTree t(static_cast<int>(state.range(0)));
    std::vector<PLazyNode> rows;
    for (auto _ : state) {
        t.Tree->DeselectAll();
        rows = t.Rows;
        t.Tree->AddNodesToSelection(rows.data(), static_cast<int>(rows.size()), false);
    }
    if (t.Tree->SelectionCount() != t.Rows.size())
        state.SkipWithError("the selection is not whole");
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_TreeSelectionOneByOne)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_TreeSelectionOneByOneBackwards)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_TreeSelectionAtOnce)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv,
                                  "one row after the other in tree order costs a small constant times selecting "
                                  "the same rows at once at every size (n log n, not n squared)");
}
