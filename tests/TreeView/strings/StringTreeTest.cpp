// The string tree: cell texts and the default text, shortening, static text, spanning into empty
// cells, the width cache of the main column, the default incremental search, caption chunks in
// tree streams, the legacy string options and the walks over text sources.

#include "TreeView/Source/strings/LazyStringTree.h"

#include "TreeView/Source/header/LTHeader.h"

#include "Platform/core/Exceptions.h"
#include "Platform/files/PropertyStream.h"
#include "Platform/files/Streams.h"
#include "Platform/graphics/Canvas.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A string tree whose texts live in a map (node, column) -> text; unknown cells say "n<index>".
class TTextTree : public TCustomLazyStringTree {
public:
    // The tree is shown with a white background, black text and no tree lines or root buttons. Any
    // dark pixel in a shot therefore comes from text, and a root's text starts at Margin.
    TTextTree()
    {
        resize(300, 200);
        show();
        SetColor(clWhite);
        Font().SetColor(clBlack);
        TreeOptions().SetPaintOptions(TreeOptions().PaintOptions() - toShowTreeLines - toShowRoot);
        OnGetText = [this](TCustomLazyStringTree*, PLazyNode node, TColumnIndex column, TVSTTextType type,
                           QString& text) {
            // Counts every text request, so the width-cache test can tell cached measurements from
            // fresh ones.
            ++GetTextCalls;
            // Static text is answered before the map, so it is never looked up per cell.
            if (type == TVSTTextType::ttStatic) {
                text = StaticText;
                return;
            }
            // Texts in the map win. Otherwise column 0 or lower says "n" plus the sibling index,
            // such as "n2" for the third root, and other columns are empty, which makes them empty
            // cells for spanning.
            const auto it = Texts.find({node, column});
            if (it != Texts.end())
                text = it->second;
            else if (column <= 0)
                text = QString("n%1").arg(node->SiblingIndex);
            else
                text.clear();
        };
        // Records each text handed back, which is how captions read from a tree stream become
        // visible.
        OnNewText = [this](TCustomLazyStringTree*, PLazyNode node, TColumnIndex column, const QString& text) {
            NewTexts.push_back({node, column, text});
        };
    }
    PLazyNode Root(std::uint32_t index) const
    {
        // Follows the sibling chain from the first root, and answers null once the index runs past
        // the last root.
        PLazyNode n = HiddenRoot()->ChildHead;
        while (n && index-- > 0)
            n = n->NextLink;
        return n;
    }
    QImage Shot()
    {
        // Paints onto an image of the client size filled with white, independent of what is on
        // screen.
        QImage image(ClientWidth(), ClientHeight(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        PaintTree(painter, ClientRect(), {0, 0}, ControlPaintFlags);
        return image;
    }
    // The leftmost and rightmost dark pixel of row `row` between x = from and x = to.
    std::pair<int, int> InkSpan(const QImage& image, int row, int from = 0, int to = -1) const
    {
        // A negative end means up to the image's right edge.
        if (to < 0)
            to = image.width();
        int first = -1;
        int last = -1;
        // Takes row `row` to start at row * DefaultNodeHeight, so it is only right while every row
        // above has the default height.
        const int top = row * static_cast<int>(DefaultNodeHeight());
        for (int x = from; x < to; ++x)
            for (int y = top; y < top + static_cast<int>(DefaultNodeHeight()); ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }
    TLazyTreeColumn* AddColumn(int width)
    {
        TLazyTreeColumn* c = Header().Columns().AddColumn();
        c->SetWidth(width);
        // Column 0 is made the main column after each addition, so the tree text and indentation
        // stay in column 0.
        Header().SetMainColumn(0);
        return c;
    }

    // Wrapped height of the node's column-0 text, measured on the tree's canvas.
    int WrappedHeight(PLazyNode node) { return WrappedTextHeight(Canvas(), node, 0, {}); }
    using TCustomLazyStringTree::FireGetCellIsEmpty;
    using TCustomLazyStringTree::FireIncrementalSearch;
    using TBaseLazyTree::WriteTreeStream;

    struct TNewText {
        PLazyNode Node;
        TColumnIndex Column;
        QString Text;
    };
    // Cell overrides keyed by node pointer and column.
    std::map<std::pair<PLazyNode, TColumnIndex>, QString> Texts;
    QString StaticText;
    std::vector<TNewText> NewTexts;
    int GetTextCalls = 0;
};

} // namespace

TEST(StringTree, CellsShowTheDefaultTextUntilOnGetTextSaysOtherwise)
{
    TCustomLazyStringTree tree;
    tree.SetRootNodeCount(2);
    // Without an OnGetText handler every cell shows the default text, "Node" at first.
    EXPECT_EQ(tree.GetCellText(tree.HiddenRoot()->ChildHead, NoColumn), "Node");
    // The default "Node" is not stored, and a changed default is.
    EXPECT_FALSE(tree.StoresDefaultText()) << "the default is not written to form data";
    tree.SetDefaultText("Item");
    EXPECT_TRUE(tree.StoresDefaultText());
    EXPECT_EQ(tree.GetCellText(tree.HiddenRoot()->ChildHead, 0), "Item");
    // A null node raises EAssertionFailed with this message. FAIL() is reached only if no
    // exception is thrown.
    try {
        tree.GetCellText(nullptr, 0);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "Node must not be nil.");
    }
    EXPECT_EQ(tree.TreeClass(), &CustomLazyStringTreeClass);
    // A new tree saves captions and auto-accepts edit changes.
    EXPECT_EQ(tree.StringOptions(), (TLTStringOptions{toSaveCaptions, toAutoAcceptEditChange}));
}

TEST(StringTree, ANarrowCellShortensItsTextWithAnEllipsis)
{
    TTextTree tree;
    tree.AddColumn(90);
    tree.AddColumn(100);
    tree.SetRootNodeCount(2);
    tree.Texts[{tree.Root(0), 0}] = "A text much wider than its column ever is";
    tree.Texts[{tree.Root(1), 0}] = "Short";
    std::vector<std::pair<QString, int>> asked;
    // The handler records the request but leaves done unset, so the tree still shortens the text
    // itself.
    tree.OnShortenString = [&](TCustomLazyStringTree*, TCanvas&, PLazyNode, TColumnIndex, const QString& s, int space,
                               bool, QString&, bool&) { asked.emplace_back(s, space); };
    const QImage shot = tree.Shot();
    ASSERT_EQ(asked.size(), 1u) << "only the text that does not fit";
    // The space is the cell minus the margin and twice the text margin.
    EXPECT_EQ(asked[0].second, 90 - tree.Margin() - 2 * tree.TextMargin());
    const auto [first, last] = tree.InkSpan(shot, 0, 0, 120);
    EXPECT_GE(first, tree.Margin() + tree.TextMargin());
    EXPECT_LT(last, 90 - tree.TextMargin()) << "never wider than the cell minus the text margin";
    // With a handler that answers, its text is drawn.
    tree.OnShortenString = [&](TCustomLazyStringTree*, TCanvas&, PLazyNode, TColumnIndex, const QString&, int, bool,
                               QString& result, bool& done) {
        // An empty result with done set is drawn as given, so the first row stays blank.
        result = "";
        done = true;
    };
    const QImage blank = tree.Shot();
    EXPECT_EQ(tree.InkSpan(blank, 0, 0, 90).first, -1);
    tree.OnShortenString = nullptr;
    tree.Header().Columns().ColumnAt(0)->SetWidth(12);
    const QImage tiny = tree.Shot();
    EXPECT_EQ(tree.InkSpan(tiny, 0, 0, 12).first, -1) << "not even the ellipsis fits: nothing";
}

TEST(StringTree, AnIndentedTextIsShortenedWithinItsCell)
{
    // The indentation moves the text's start, not the cell's end: a child's text that reaches past
    // the cell is shortened to end inside it.
    TTextTree tree;
    // Root buttons are shown here, so even a root's text is indented.
    tree.TreeOptions().SetPaintOptions(tree.TreeOptions().PaintOptions() + toShowRoot);
    tree.AddColumn(150);
    tree.AddColumn(100);
    tree.OnInitNode = [](TBaseLazyTree*, PLazyNode, PLazyNode node, TShellNodeInitStates& s) {
        if (node->ParentLink->NextLink == node->ParentLink)
            s.Include(ivsHasChildren);
    };
    tree.OnInitChildren = [](TBaseLazyTree*, PLazyNode, std::uint32_t& count) { count = 1; };
    tree.SetRootNodeCount(1);
    // Expanding the root puts its single child in row 1.
    tree.FlipExpanded(tree.Root(0));
    PLazyNode child = tree.Root(0)->ChildHead;
    tree.Texts[{child, 0}] = "a child text that runs on and on";
    tree.RepaintNode(child);
    int asked = 0;
    tree.OnShortenString = [&](TCustomLazyStringTree*, TCanvas&, PLazyNode, TColumnIndex, const QString&, int space,
                               bool, QString&, bool&) {
        ++asked;
        // The space is 150 less 2 * 18 for the child's indentation, the margin, and the text
        // margin on both sides.
        EXPECT_EQ(space, 150 - 2 * 18 - tree.Margin() - 2 * tree.TextMargin());
    };
    const QImage shot = tree.Shot();
    EXPECT_EQ(asked, 1);
    // Row 1 is the child: its ink starts after the indentation and ends inside the 150-pixel cell.
    const auto [first, last] = tree.InkSpan(shot, 1, 0, 250);
    EXPECT_GE(first, 2 * 18 + tree.Margin());
    EXPECT_LT(last, 150 - tree.TextMargin());
}

TEST(StringTree, ACentredTextThatHadToBeShortenedIsDrawnFromTheLeft)
{
    TTextTree tree;
    TLazyTreeColumn* column = tree.AddColumn(90);
    column->SetAlignment(taCenter);
    tree.SetRootNodeCount(2);
    tree.Texts[{tree.Root(0), 0}] = "A text much wider than its column ever is";
    tree.Texts[{tree.Root(1), 0}] = "ab";
    const QImage shot = tree.Shot();
    // A left-aligned text would start at Margin + TextMargin.
    const int left = tree.Margin() + tree.TextMargin();
    EXPECT_LE(tree.InkSpan(shot, 0).first, left + 2) << "shortened: from the left";
    // "ab" fits in 90 pixels, so it is centred, and its ink starts more than 20 pixels past the
    // left edge.
    EXPECT_GT(tree.InkSpan(shot, 1).first, left + 20) << "a short text stays centred";
}

TEST(StringTree, StaticTextFollowsTheNormalTextOnlyWhenAsked)
{
    TTextTree tree;
    tree.SetRootNodeCount(1);
    tree.StaticText = "static";
    // Static text is painted red so it can be told apart from the black normal text.
    tree.OnPaintText = [](TCustomLazyStringTree*, TCanvas& canvas, PLazyNode, TColumnIndex, TVSTTextType type) {
        if (type == TVSTTextType::ttStatic)
            canvas.Font().SetColor(clRed);
    };
    // The first x with a red pixel in the top 18 rows, or -1 if there is none.
    auto redFrom = [](const QImage& image) {
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < 18; ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 100)
                    return x;
            }
        return -1;
    };
    EXPECT_EQ(redFrom(tree.Shot()), -1) << "no static text without toShowStaticText";
    tree.StringTreeOptions().SetStringOptions(tree.StringOptions() + toShowStaticText);
    // The static text's expected start is derived from the normal text's width.
    const int width = tree.NodeContentWidth(tree.Root(0), NoColumn, nullptr);
    const int at = redFrom(tree.Shot());
    EXPECT_GE(at, tree.Margin() + width + tree.TextMargin()) << "TextMargin after the normal text's width";
    EXPECT_LT(at, tree.Margin() + width + tree.TextMargin() + 4);
    tree.SetAlignment(taCenter);
    EXPECT_EQ(redFrom(tree.Shot()), -1) << "not with a centred tree";
    tree.SetAlignment(taLeftJustify);
    // A multi-line node also hides the static text, even when the tree is left-aligned again.
    tree.OnInitNode = [](TBaseLazyTree*, PLazyNode, PLazyNode, TShellNodeInitStates& s) { s.Include(ivsMultiline); };
    tree.ReinitializeNode(tree.Root(0), false);
    EXPECT_EQ(redFrom(tree.Shot()), -1) << "not for multi-line nodes";
}

TEST(StringTree, TextSpillsIntoEmptyNeighbourCellsUnderAutoSpan)
{
    TTextTree tree;
    tree.AddColumn(60);
    tree.AddColumn(60);
    tree.AddColumn(60);
    tree.SetRootNodeCount(2);
    // Row 0 has empty columns 1 and 2. Row 1 has an "x" in column 2, which limits its spill to
    // column 1.
    tree.Texts[{tree.Root(0), 0}] = "A long text running over three columns";
    tree.Texts[{tree.Root(1), 0}] = "A long text running over three columns";
    tree.Texts[{tree.Root(1), 2}] = "x";
    // Column 1 is empty because OnGetText clears non-main columns that have no entry.
    EXPECT_TRUE(tree.FireGetCellIsEmpty(tree.Root(0), 1));
    EXPECT_FALSE(tree.FireGetCellIsEmpty(tree.Root(0), 0));
    QImage shot = tree.Shot();
    EXPECT_EQ(tree.InkSpan(shot, 0, 62, 120).first, -1) << "no spill without toAutoSpanColumns";
    tree.TreeOptions().SetAutoOptions(tree.TreeOptions().AutoOptions() + toAutoSpanColumns);
    shot = tree.Shot();
    // Columns start at 0, 60 and 120, so ink at x 125 to 180 means the text crossed both empty
    // columns.
    EXPECT_GT(tree.InkSpan(shot, 0, 125, 180).first, 0) << "over both empty columns";
    EXPECT_GT(tree.InkSpan(shot, 1, 62, 118).first, 0) << "into the empty middle column";
    // Row 1's ink past 118 is only the "x" of column 2, which starts at 120 + Margin.
    EXPECT_GE(tree.InkSpan(shot, 1, 118, 180).first, 120 + tree.Margin()) << "stopped by the next text";
    // Making the middle column right-to-left stops row 0's text at its own cell.
    tree.Header().Columns().ColumnAt(1)->SetBiDiMode(TBiDiMode::bdRightToLeft);
    shot = tree.Shot();
    EXPECT_EQ(tree.InkSpan(shot, 0, 62, 180).first, -1) << "a right-to-left column stops the spill";
}

TEST(StringTree, TheMainColumnIsMeasuredOncePerNodeOtherColumnsEveryTime)
{
    TTextTree tree;
    tree.AddColumn(100);
    tree.AddColumn(100);
    tree.SetRootNodeCount(1);
    PLazyNode node = tree.Root(0);
    tree.Texts[{node, 1}] = "other";
    // The first main-column measurement fills the node's cache: twice the text margin plus the
    // advance of "n0".
    const int width = tree.NodeContentWidth(node, 0, nullptr);
    EXPECT_EQ(static_cast<int>(*tree.TextWidthCache(node)), width);
    EXPECT_EQ(width, 2 * tree.TextMargin() + QFontMetrics(tree.Font().ToQFont()).horizontalAdvance("n0"));
    tree.GetTextCalls = 0;
    tree.NodeContentWidth(node, 0, nullptr);
    // A second main-column measurement reads the cache and never calls OnGetText.
    EXPECT_EQ(tree.GetTextCalls, 0) << "cached";
    tree.NodeContentWidth(node, 1, nullptr);
    tree.NodeContentWidth(node, 1, nullptr);
    // Column 1 has no cache, so each measurement asks for its text again.
    EXPECT_EQ(tree.GetTextCalls, 2) << "other columns each time";
    struct TReset {
        const char* What;
        std::function<void()> Do;
    };
    // Each of these must clear the cached width back to 0.
    const TReset resets[] = {
        {"RepaintNode", [&] { tree.RepaintNode(node); }},
        {"ReinitializeNode", [&] { tree.ReinitializeNode(node, false); }},
        {"main column switch", [&] { tree.Header().SetMainColumn(1); tree.Header().SetMainColumn(0); }},
        {"font change", [&] { TFont font; font.Assign(tree.Font()); font.SetHeight(-20); tree.SetFont(font); }},
    };
    // The cache is refilled before each reset, so a zero after it proves that reset cleared it.
    for (const TReset& reset : resets) {
        tree.NodeContentWidth(node, 0, nullptr);
        reset.Do();
        EXPECT_EQ(*tree.TextWidthCache(node), 0u) << reset.What;
    }
    // Neither the hidden root nor null has a cache.
    EXPECT_EQ(tree.TextWidthCache(tree.HiddenRoot()), nullptr);
    EXPECT_EQ(tree.TextWidthCache(nullptr), nullptr);
}

TEST(StringTree, DefaultIncrementalSearchComparesTheStartOfTheFocusedText)
{
    TTextTree tree;
    tree.SetRootNodeCount(1);
    PLazyNode node = tree.Root(0);
    struct TCase {
        const char* Text;
        const char* Search;
        int Expected;
    };
    // A zero answer means a match: the text must start with the search, with case counted. "Abc"
    // against "ab" fails, and an empty search matches anything.
    const TCase cases[] = {{"abc", "ab", 0}, {"Abc", "ab", 1}, {"cab", "ab", 1}, {"ab", "abc", 1}, {"abc", "", 0}};
    for (const TCase& c : cases) {
        tree.Texts[{node, NoColumn}] = c.Text;
        EXPECT_EQ(tree.FireIncrementalSearch(node, c.Search), c.Expected) << c.Text << " / " << c.Search;
    }
    // Once a handler is set, its result is returned in place of the default comparison.
    tree.OnIncrementalSearch = [](TBaseLazyTree*, PLazyNode, const QString&, int& result) { result = 7; };
    EXPECT_EQ(tree.FireIncrementalSearch(node, "ab"), 7) << "the handler speaks first";
}

TEST(StringTree, CaptionsTravelInTreeStreamsAndComeBackThroughOnNewText)
{
    TTextTree source;
    source.SetRootNodeCount(3);
    // Root 1's text is empty, so it is written with no caption chunk.
    source.Texts[{source.Root(1), NoColumn}] = "";
    for (int i = 0; i < 3; ++i)
        source.GetCellText(source.Root(static_cast<std::uint32_t>(i)), NoColumn);
    TMemoryStream stream;
    source.WriteTreeStream(stream);
    TTextTree target;
    stream.SetPosition(0);
    target.ReadTreeStream(stream);
    // Reading fires OnNewText once per chunk, for roots 0 and 2 only.
    ASSERT_EQ(target.NewTexts.size(), 2u) << "one per captioned node; the empty text has no chunk";
    EXPECT_EQ(target.NewTexts[0].Text, "n0");
    EXPECT_EQ(target.NewTexts[0].Node, target.Root(0));
    EXPECT_EQ(target.NewTexts[0].Column, NoColumn) << "the main column";
    EXPECT_EQ(target.NewTexts[1].Text, "n2");

    // Clearing the options drops toSaveCaptions, so no caption chunks are written and the stream
    // is smaller.
    source.StringTreeOptions().SetStringOptions({});
    TMemoryStream bare;
    source.WriteTreeStream(bare);
    EXPECT_LT(bare.Size(), stream.Size());
    TTextTree other;
    bare.SetPosition(0);
    other.ReadTreeStream(bare);
    EXPECT_TRUE(other.NewTexts.empty()) << "no caption chunks without toSaveCaptions";
}

TEST(StringTree, LegacyStringOptionsOfOldFormData)
{
    TCustomLazyStringTree tree;
    // Legacy names are mapped to the current options.
    tree.ReadLegacyStringOptions({"soShowStaticText"});
    EXPECT_EQ(tree.StringOptions(), TLTStringOptions{toShowStaticText});
    // Reading replaces the options rather than adding to them, and unknown names are ignored: only
    // toSaveCaptions remains.
    tree.ReadLegacyStringOptions({"soSaveCaptions", "soUnknown"});
    EXPECT_EQ(tree.StringOptions(), TLTStringOptions{toSaveCaptions});
    // Assigning options copies the string options with the base sets.
    TCustomLazyStringTree other;
    // Assigning the tree options also carries the string options.
    other.TreeOptions().Assign(tree.TreeOptions());
    EXPECT_EQ(other.StringOptions(), TLTStringOptions{toSaveCaptions});
}

namespace {

// Writes the string tree's own form properties and reads them into `target`; answers the names
// besides the base tree's "Columns".
std::vector<std::string> CopyFormData(const TCustomLazyStringTree& source, TCustomLazyStringTree& target)
{
    // Writes the properties, then reads name-value pairs until the stream ends. The target must
    // accept each name, or the reader would lose its place.
    TMemoryStream stream;
    TWriter writer(stream);
    source.WriteStreamedProperties(writer);
    stream.SetPosition(0);
    TReader reader(stream);
    std::vector<std::string> names;
    while (stream.Position() < stream.Size()) {
        const std::string name = reader.ReadStr();
        EXPECT_TRUE(target.ReadStreamedProperty(name, reader));
        if (name != "Columns")
            names.push_back(name);
    }
    return names;
}

} // namespace

// The default text travels in form data as "WideDefaultText", unless it is "Node"; an 8-bit text
// of older data is widened.
TEST(StringTreeFormStream, TheDefaultTextTravelsUnlessItIsNode)
{
    TCustomLazyStringTree plain;
    TCustomLazyStringTree target;
    target.SetDefaultText(QStringLiteral("Old"));
    // With the default "Node" only "Columns" is written, so the target keeps its own default.
    EXPECT_TRUE(CopyFormData(plain, target).empty()) << "\"Node\" is not written";
    EXPECT_EQ(target.DefaultText(), QStringLiteral("Old"));

    TCustomLazyStringTree source;
    // Non-Latin letters and a character beyond the basic plane must survive the round trip.
    source.SetDefaultText(QString::fromUtf8("Kn\u00f6tchen \u2192 \U0001F333"));
    EXPECT_EQ(CopyFormData(source, target), std::vector<std::string>{"WideDefaultText"});
    EXPECT_EQ(target.DefaultText(), source.DefaultText());

    // Older data wrote the default text as an 8-bit string, which is widened when read.
    TMemoryStream old;
    TWriter writer(old);
    writer.WriteString("Eintrag");
    old.SetPosition(0);
    TReader reader(old);
    EXPECT_TRUE(target.ReadStreamedProperty("WideDefaultText", reader));
    EXPECT_EQ(target.DefaultText(), QStringLiteral("Eintrag"));
}

namespace {
// Counts the designer notices that reading a property triggers.
class TDesignedStringTree : public TCustomLazyStringTree {
public:
    int Notices = 0;
    void NotifyFormDesigner() override { ++Notices; }
};
} // namespace

// Old form data's "StringOptions" set is read by its legacy names; any other value changes
// nothing, but the designer hears of both.
TEST(StringTreeFormStream, OldStringOptionsAreReadFromTheirSet)
{
    struct TCase {
        const char* name;
        bool asSet;
        TLTStringOptions expected;
    };
    const TLTStringOptions defaults{toSaveCaptions, toAutoAcceptEditChange};
    for (const TCase& c : {TCase{"a set", true, TLTStringOptions{toShowStaticText}},
                           TCase{"an identifier", false, defaults}}) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream;
        TWriter writer(stream);
        // The same legacy name is written once inside a set and once as a bare identifier.
        if (c.asSet)
            writer.WriteSet({"soShowStaticText", "soUnknown"});
        else
            writer.WriteIdent("soShowStaticText");
        // The trailing integer shows whether the reader consumed exactly the value.
        writer.WriteInteger(7);
        stream.SetPosition(0);
        TReader reader(stream);
        TDesignedStringTree tree;
        // Starts from the defaults, so the identifier case shows that nothing changed.
        ASSERT_EQ(tree.StringOptions(), defaults);
        EXPECT_TRUE(tree.ReadStreamedProperty("StringOptions", reader));
        EXPECT_EQ(tree.StringOptions(), c.expected);
        // The designer is notified once in both cases, even when the options stay the same.
        EXPECT_EQ(tree.Notices, 1);
        EXPECT_EQ(reader.ReadInteger(), 7) << "the value was read to its end";
    }
}

TEST(StringTree, TextSourcesWalkTheirNodes)
{
    TTextTree tree;
    tree.SetRootNodeCount(4);
    // Roots 1 and 3 get their texts read, root 2 is selected and root 0 is hidden. In this tree
    // all four count as initialised.
    tree.GetCellText(tree.Root(1), 0);
    tree.GetCellText(tree.Root(3), 0);
    tree.SetNodeSelected(tree.Root(2), true);
    tree.SetNodeShown(tree.Root(0), false);
    auto walk = [&](TLTTextSource kind) {
        std::vector<PLazyNode> nodes;
        TCustomLazyStringTree::TTextWalkStep next;
        for (PLazyNode node = tree.TextSourceWalk(kind, next); node; node = next(node))
            nodes.push_back(node);
        return nodes;
    };
    EXPECT_EQ(walk(TLTTextSource::txsInitialized), (std::vector<PLazyNode>{tree.Root(0), tree.Root(1), tree.Root(2), tree.Root(3)}));
    EXPECT_EQ(walk(TLTTextSource::txsSelected), (std::vector<PLazyNode>{tree.Root(2)}));
    // Hidden root 0 is left out of the visible walk.
    EXPECT_EQ(walk(TLTTextSource::txsVisible), (std::vector<PLazyNode>{tree.Root(1), tree.Root(2), tree.Root(3)}));
    // txsMarked walks only nodes of a pending cut or copy.
    EXPECT_TRUE(walk(TLTTextSource::txsMarked).empty()) << "nothing without a pending cut or copy";
    EXPECT_EQ(walk(TLTTextSource::txsAll).size(), 4u);
}

TEST(StringTree, MultiLineNodesWrapTheirText)
{
    TTextTree tree;
    tree.AddColumn(80);
    tree.OnInitNode = [](TBaseLazyTree*, PLazyNode, PLazyNode, TShellNodeInitStates& s) { s.Include(ivsMultiline); };
    tree.SetRootNodeCount(1);
    // The row is made tall enough for several lines of text.
    tree.SetRowHeight(tree.Root(0), 54);
    tree.Texts[{tree.Root(0), 0}] = "one two three four five six";
    const QImage shot = tree.Shot();
    int inkedLines = 0;
    bool inLine = false;
    // Counts runs of inked scanlines: each change from a blank scanline to an inked one starts a
    // new line of text.
    for (int y = 0; y < 54; ++y) {
        bool ink = false;
        for (int x = 0; x < 80; ++x)
            ink = ink || qGray(shot.pixel(x, y)) < 128;
        if (ink && !inLine)
            ++inkedLines;
        inLine = ink;
    }
    EXPECT_GE(inkedLines, 2) << "the text goes on below";
    // A multi-line cell reports its column's full width of 80, not the width of its text.
    EXPECT_EQ(tree.NodeContentWidth(tree.Root(0), 0, nullptr), 80) << "a multi-line cell is as wide as its column";
    EXPECT_GT(tree.WrappedHeight(tree.Root(0)), tree.FontLineHeight()) << "measured over more than one line";
}

TEST(StringTree, ApplicationDataStaysAlignedBehindTheWidthCache)
{
    // The width cache takes 4 bytes of every node; 8-byte data behind it must still be aligned.
    TCustomLazyStringTree tree;
    // Eight-byte data needs eight-byte alignment, even though the cache in front of it takes only
    // 4 bytes.
    tree.SetNodeDataSize(sizeof(std::uint64_t));
    tree.SetRootNodeCount(3);
    for (PLazyNode node = tree.HiddenRoot()->ChildHead; node; node = node->NextLink) {
        auto* data = tree.NodeData<std::uint64_t>(node);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % alignof(std::uint64_t), 0u);
        // The data starts at least 4 bytes after the cache, so the two never share bytes.
        EXPECT_GE(reinterpret_cast<std::byte*>(data), reinterpret_cast<std::byte*>(tree.TextWidthCache(node)) + 4);
        *data = 0x0102030405060708u;
        *tree.TextWidthCache(node) = 77;
        // Writing the cache after the data must leave the data's pattern intact.
        EXPECT_EQ(*data, 0x0102030405060708u) << "the areas do not overlap";
    }
}
