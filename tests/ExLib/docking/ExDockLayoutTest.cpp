// The dock layout file: what a save writes, a load that puts every form back (and a second save
// that writes the same records), and missing, damaged and read-only files, none of which crash,
// lose a form or get written by a load.

#include "DockFixture.h"

#include "ExLib/run/docking/layout/ExDockInfo.h"
#include "ExLib/run/docking/layout/ExDockLayout.h"
#include "ExLib/run/storage/ExIniStorage.h"
#include "ExLib/run/docking/vsnet/ExDockVSNetStyle.h"

#include "support/ShownWindows.h"
#include "support/TempDir.h"

#include "Platform/core/Exceptions.h"

#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ValueOf(const std::string& file, const std::string& section, const std::string& key)
{
    TExAppIniFileStorage store(nullptr);
    store.SetLocation(TFileLocation::flCustom);
    store.SetFileName(file);
    store.RefreshContent();
    store.SetReadOnly(true);
    return store.ReadIniValue(section, key);
}

// The forms as a program makes them at its next start, before the layout loads: undocked and
// hidden, the main form too.
void HideAsAtTheNextStart(DockFixture& f)
{
    UndockAllForms();
    DockFixture::Settle();
    for (const auto& tool : f.tools)
        tool->hide();
    f.main.hide();
}

// A tool in the left panel, two tools as tabs in the bottom panel and two side by side floating.
struct Arrangement {
    explicit Arrangement(DockFixture& f)
    {
        left = f.Tool("LeftTool", 1000, 100);
        tabA = f.Tool("TabA", 1000, 300);
        tabB = f.Tool("TabB", 1000, 500);
        sideA = f.Tool("SideA", 1300, 100);
        sideB = f.Tool("SideB", 1300, 400);
        ManualDock(*left, f.Panel(0));
        DockFixture::Drag(tabB, CaptionPoint(tabB), tabA->ClientToScreen({tabA->ClientWidth() / 2, tabA->ClientHeight() / 2}));
        tabHost = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*tabA))->Host();
        ManualDock(*tabHost, f.Panel(3));
        DockFixture::Drag(sideB, CaptionPoint(sideB), sideA->ClientToScreen({5, sideA->ClientHeight() / 2}));
        sideHost = dynamic_cast<TExDockConjoinPanel*>(HostDockSite(*sideA))->Host();
    }
    TExForm* left;
    TExForm* tabA;
    TExForm* tabB;
    TExForm* sideA;
    TExForm* sideB;
    TExDockTabHostForm* tabHost;
    TExDockConjoinHostForm* sideHost;
};

// The file's sections with their lines, and FormNames' entries sorted: what the records say,
// whatever order the records come in.
std::map<std::string, std::string> Records(const std::string& text)
{
    std::map<std::string, std::string> sections;
    std::string section;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("FormNames=", 0) == 0) {
            std::vector<std::string> names;
            std::stringstream list(line.substr(10));
            for (std::string name; std::getline(list, name, ';');)
                names.push_back(name);
            std::sort(names.begin(), names.end());
            line = "FormNames=";
            for (const std::string& name : names)
                line += name + ";";
        }
        if (!line.empty() && line.front() == '[')
            section = line;
        else
            sections[section] += line + "\n";
    }
    return sections;
}

} // namespace

// Children are written in the order they were docked, before their parent, whatever place the
// site gave each of them.
TEST(ExDockLayout, DockedFormsAreWrittenInTheOrderTheyWereDocked)
{
    TempDir dir;
    const std::string file = dir.File("docking.dat");
    DockFixture f;
    TExForm* first = f.Tool("FirstDocked");
    TExForm* second = f.Tool("SecondDocked");
    ManualDock(*first, f.Panel(0));
    DockFixture::Settle();
    // The second goes above the first: first in the panel's layout, last in docking order.
    ManualDock(*second, f.Panel(0), first, TAlign::alTop);
    DockFixture::Settle();
    ASSERT_EQ(HostDockSite(*second), f.Panel(0));
    ASSERT_LT(second->Top(), first->Top());
    SaveDockLayoutToIniFile(file);
    EXPECT_EQ(ValueOf(file, "Forms", "FormNames").substr(0, 48), "FirstDocked;SecondDocked;MainForm@LeftDockPanel;");
}

TEST(ExDockLayout, SavingListsEveryToolWindowAndEachPanelBeforeItsForm)
{
    TempDir dir;
    const std::string file = dir.File("docking.dat");
    DockFixture f;
    TExForm* project = f.Tool("ProjectExplorerForm");
    f.Tool("OutputForm");
    ManualDock(*project, f.Panel(0));
    SaveDockLayoutToIniFile(file);
    EXPECT_EQ(ValueOf(file, "Forms", "FormNames"),
              "ProjectExplorerForm;MainForm@LeftDockPanel;MainForm@RightDockPanel;MainForm@TopDockPanel;"
              "MainForm@BottomDockPanel;MainForm;OutputForm;");
    EXPECT_EQ(ValueOf(file, "Forms\\MainForm@LeftDockPanel", "ParentName"), "MainForm");
    EXPECT_EQ(ValueOf(file, "Forms\\MainForm@LeftDockPanel", "DockFormStyle"), "3");
    EXPECT_EQ(ValueOf(file, "Forms\\MainForm@LeftDockPanel", "DockClientData").substr(0, 8), "00000400");
    EXPECT_EQ(ValueOf(file, "Forms\\ProjectExplorerForm", "ParentName"), "MainForm@LeftDockPanel");
    EXPECT_EQ(ValueOf(file, "Forms\\OutputForm", "ParentName"), "");
    EXPECT_EQ(ValueOf(file, "Forms\\OutputForm", "LastDockSiteName"), "Cannot find window");
    EXPECT_EQ(ValueOf(file, "Forms\\MainForm", "DockClientData"), "");
}

TEST(ExDockLayout, LoadingASavedLayoutPutsEveryFormBackAndASecondSaveWritesTheSameRecords)
{
    TempDir dir;
    const std::string file = dir.File("docking.dat");
    DockFixture f;
    Arrangement before(f);
    const std::string tabHostName = before.tabHost->Name();
    const std::string sideHostName = before.sideHost->Name();
    const int leftWidth = f.Panel(0)->Width();
    SaveDockLayoutToIniFile(file);
    const std::string first = ReadWholeFile(file);

    // Take everything apart, then load.
    UndockAllForms();
    DockFixture::Settle();
    ASSERT_EQ(HostDockSite(*before.left), nullptr);
    LoadDockLayoutFromIniFile(file);
    DockFixture::Settle();

    EXPECT_EQ(HostDockSite(*before.left), f.Panel(0));
    EXPECT_EQ(f.Panel(0)->Width(), leftWidth);
    auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*before.tabA));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(HostDockSite(*before.tabB), pages);
    EXPECT_EQ(pages->Host()->Name(), tabHostName) << "hosts come back under their recorded names";
    EXPECT_EQ(HostDockSite(*pages->Host()), f.Panel(3));
    auto* side = dynamic_cast<TExDockConjoinPanel*>(HostDockSite(*before.sideA));
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(HostDockSite(*before.sideB), side);
    EXPECT_EQ(side->Host()->Name(), sideHostName);
    EXPECT_TRUE(Floating(*side->Host()));
    EXPECT_EQ(GlobalDockManager()->DockableFormCount(), 2) << "no host left over";

    SaveDockLayoutToIniFile(file);
    EXPECT_EQ(Records(ReadWholeFile(file)), Records(first));
}

// A program's start: its main form and tool forms are made hidden and undocked, and the load
// docks them before the main form shows. No window may show on the way (it would flash on the
// desktop); the host the layout leaves floating shows at the end, or is left for the caller.
TEST(ExDockLayout, ALoadIntoHiddenFormsShowsNoWindowOnTheWay)
{
    for (const bool callerShowsFloating : {false, true}) {
        SCOPED_TRACE(callerShowsFloating ? "the caller shows the floating host" : "the load shows it");
        TempDir dir;
        const std::string file = dir.File("docking.dat");
        DockFixture f;
        const Arrangement before(f);
        SaveDockLayoutToIniFile(file);
        HideAsAtTheNextStart(f);

        TDockWindowList floating;
        const ShownWindows watch([&f]() -> const QWidget* { return &f.main; });
        LoadDockLayoutFromIniFile(file, callerShowsFloating ? &floating : nullptr);
        DockFixture::Settle();

        auto* side = dynamic_cast<TExDockConjoinPanel*>(HostDockSite(*before.sideA));
        ASSERT_NE(side, nullptr);
        TExDockConjoinHostForm* sideHost = side->Host();
        if (callerShowsFloating) {
            EXPECT_TRUE(watch.Shows.empty()) << watch.List();
            // The main form's own record shows it too: it floats, so it waits with the host.
            std::set<const QWidget*> alive;
            for (const QPointer<QWidget>& window : floating)
                if (window)
                    alive.insert(window);
            EXPECT_EQ(alive, (std::set<const QWidget*>{sideHost, &f.main}));
            EXPECT_FALSE(sideHost->isVisible()) << "left hidden for the caller";
        } else {
            ASSERT_EQ(watch.Shows.size(), 1u) << watch.List();
            EXPECT_EQ(watch.Shows[0].Widget, sideHost) << watch.List();
            EXPECT_TRUE(sideHost->isVisible());
        }
        f.main.show();
        for (const QPointer<QWidget>& window : floating)
            window->show();
        EXPECT_EQ(HostDockSite(*before.left), f.Panel(0));
        EXPECT_TRUE(before.left->isVisible());
        auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*before.tabA));
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(HostDockSite(*pages->Host()), f.Panel(3));
        EXPECT_TRUE(pages->Host()->isVisible());
        EXPECT_TRUE(Floating(*sideHost));
        EXPECT_TRUE(before.sideA->isVisible());
        EXPECT_TRUE(before.sideB->isVisible());
    }
}

// A tool window dragged off its panel, and the same window floating after a restart, belongs
// to the main window: the window system keeps it above the main window, also after a click into
// the main window.
TEST(ExDockLayout, AFloatingFormBelongsToTheMainWindowAlsoAfterARestore)
{
    TempDir dir;
    const std::string file = dir.File("docking.dat");
    DockFixture f;
    TExForm* output = f.Tool("Output", 1000, 100);
    TExForm* other = f.Tool("Other", 1000, 400);
    ManualDock(*output, f.Panel(3));
    ManualDock(*other, f.Panel(3), output, TAlign::alClient);
    DockFixture::Drag(output, f.Panel(3)->ClientToScreen({30, 5}), {1300, 500});
    ASSERT_TRUE(Floating(*output));
    ASSERT_TRUE(output->isVisible());
    EXPECT_EQ(output->windowHandle()->transientParent(), f.main.windowHandle()) << "dragged off";
    SaveDockLayoutToIniFile(file);

    // The next start: hidden forms, the layout loaded, the main window shown, then the floating.
    HideAsAtTheNextStart(f);
    TDockWindowList floating;
    LoadDockLayoutFromIniFile(file, &floating);
    DockFixture::Settle();
    f.main.show();
    for (const QPointer<QWidget>& window : floating)
        if (window && window != &f.main)
            window->show();
    ASSERT_TRUE(Floating(*output));
    ASSERT_TRUE(output->isVisible());
    EXPECT_EQ(output->windowHandle()->transientParent(), f.main.windowHandle()) << "restored";
    EXPECT_EQ(HostDockSite(*other), f.Panel(3));
}

// A tab host floated off a panel of the caption-bar style keeps its place in that panel's zones.
// At the next start that place must not show the host while the layout loads, before the main
// window exists: the window system would not keep it above the main window. It waits with the
// other floating windows for the caller.
TEST(ExDockLayout, AHostFloatedOffAPanelWaitsForTheCallerAtTheNextStart)
{
    TempDir dir;
    const std::string file = dir.File("docking.dat");
    DockFixture f([](TComponent* owner) -> TExDockBasicStyle* { return new TExDockVSNetStyle(owner); });
    TExForm* a = f.Tool("Output", 1000, 100);
    TExForm* b = f.Tool("SearchResults", 1000, 400);
    DockFixture::Drag(b, CaptionPoint(b), a->ClientToScreen({20, -5}));
    auto* pagesBefore = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*a));
    ASSERT_NE(pagesBefore, nullptr);
    TExDockTabHostForm* hostBefore = pagesBefore->Host();
    ManualDock(*hostBefore, f.Panel(3));
    ASSERT_EQ(HostDockSite(*hostBefore), f.Panel(3));
    ASSERT_TRUE(ManualFloat(*hostBefore, Bounds(1300, 500, 300, 200)));
    DockFixture::Settle();
    ASSERT_TRUE(Floating(*hostBefore));
    ASSERT_TRUE(hostBefore->isVisible());
    SaveDockLayoutToIniFile(file);

    HideAsAtTheNextStart(f);
    TDockWindowList floating;
    const ShownWindows watch([&f]() -> const QWidget* { return &f.main; });
    LoadDockLayoutFromIniFile(file, &floating);
    DockFixture::Settle();

    EXPECT_TRUE(watch.Shows.empty()) << watch.List();
    auto* pages = dynamic_cast<TExDockTabPageControl*>(HostDockSite(*a));
    ASSERT_NE(pages, nullptr);
    TExDockTabHostForm* host = pages->Host();
    EXPECT_TRUE(Floating(*host));
    EXPECT_FALSE(host->isVisible()) << "left hidden for the caller";
    EXPECT_NE(std::find(floating.begin(), floating.end(), QPointer<QWidget>(host)), floating.end());
}

TEST(ExDockLayout, AMissingFileFloatsEveryFormAndLosesNone)
{
    TempDir dir;
    DockFixture f;
    Arrangement arrangement(f);
    LoadDockLayoutFromIniFile(dir.File("missing.dat"));
    DockFixture::Settle();
    for (TExForm* form : {arrangement.left, arrangement.tabA, arrangement.tabB, arrangement.sideA, arrangement.sideB}) {
        EXPECT_TRUE(Floating(*form)) << form->Name();
        EXPECT_TRUE(form->isVisible()) << form->Name();
    }
    EXPECT_EQ(GlobalDockManager()->DockableFormCount(), 0) << "every emptied host went";
    EXPECT_EQ(f.Panel(0)->Width(), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.File("missing.dat")))) << "and nothing was written";
}

TEST(ExDockLayout, DamagedFilesLoadWithoutHarm)
{
    const std::string cases[] = {
        "garbage without sections\n\x01\x02",
        "[Forms]\nFormNames=A;B;MainForm@LeftDockPanel;MainForm;\n",
        "[Forms]\nFormNames=MainForm@LeftDockPanel;MainForm;\n"
        "[Forms\\MainForm@LeftDockPanel]\nParentName=MainForm\nDockClientData=ZZ00\n[Forms\\MainForm]\nDockLeft=5\n",
        "[Forms]\nFormNames=MainForm@LeftDockPanel;MainForm;\n"
        "[Forms\\MainForm@LeftDockPanel]\nParentName=MainForm\nDockClientData=0000040064000000FFFFFF7F\n"
        "[Forms\\MainForm]\nDockRight=-99999999\nDockBottom=99999999\n",
        // A panel stream that names the main form itself and a tool, and a tab host that names itself.
        "[Forms]\nFormNames=MainForm@LeftDockPanel;MainForm;T;\n"
        "[Forms\\MainForm@LeftDockPanel]\nParentName=MainForm\nDockClientData="
        "00000400000000000000000000000000000100000000010000000000000000010000000000000000010000000000000001080000004D61696E466F726DFFFFFFFF\n"
        "[Forms\\MainForm]\n[Forms\\T]\nDockFormStyle=2\nDockClientData=0000040001000000010000005401\n",
        "[Forms]\nFormNames=..;\\;Loop;Loop;Loop;\n[Forms\\Loop]\nParentName=Loop\n",
    };
    for (const std::string& content : cases) {
        TempDir dir;
        const std::string file = dir.Write("docking.dat", content);
        DockFixture f;
        TExForm* tool = f.Tool("Tool");
        EXPECT_NO_THROW(LoadDockLayoutFromIniFile(file)) << content;
        DockFixture::Settle();
        EXPECT_TRUE(f.main.isWindow()) << "the main form stays a window";
        EXPECT_EQ(HostDockSite(f.main), nullptr) << "and is docked nowhere";
        EXPECT_TRUE(Floating(*tool));
        EXPECT_TRUE(tool->isVisible());
        EXPECT_EQ(ReadWholeFile(file), content) << "loading never writes";
    }
}

TEST(ExDockLayout, LoadingNeverWritesTheFile)
{
    TempDir dir;
    DockFixture f;
    TExForm* tool = f.Tool("Tool");
    ManualDock(*tool, f.Panel(1));
    const std::string file = dir.File("docking.dat");
    SaveDockLayoutToIniFile(file);
    // A hand-edited copy, spaced as our writer would never space it.
    const std::string edited = "; shipped default\n" + ReadWholeFile(file) + "\n\n";
    dir.Write("docking.dat", edited);
    LoadDockLayoutFromIniFile(file);
    EXPECT_EQ(ReadWholeFile(file), edited);
    EXPECT_EQ(HostDockSite(*tool), f.Panel(1));
}

TEST(ExDockLayout, AFailedSaveLeavesTheGoodLayout)
{
    TempDir dir;
    DockFixture f;
    TExForm* tool = f.Tool("Tool");
    ManualDock(*tool, f.Panel(0));
    const std::string file = dir.File("docking.dat");
    SaveDockLayoutToIniFile(file);
    const std::string good = ReadWholeFile(file);
    tool->SetName(""); // a docked form without a name cannot be written
    EXPECT_THROW(SaveDockLayoutToIniFile(file), Exception);
    EXPECT_EQ(ReadWholeFile(file), good);
    tool->SetName("Tool");
}

TEST(ExDockLayout, RecordsApplyTheirKeys)
{
    TempDir dir;
    DockFixture f;
    TExForm* tool = f.Tool("Tool");
    ManualDock(*tool, f.Panel(0));
    const std::string file = dir.File("docking.dat");
    SaveDockLayoutToIniFile(file);
    {
        TExAppIniFileStorage store(nullptr);
        store.SetLocation(TFileLocation::flCustom);
        store.SetFileName(file);
        store.RefreshContent();
        store.PutBoolean("Forms\\MainForm@LeftDockPanel\\Visible", false);
        store.PutString("Forms\\Tool\\LastDockSiteName", "Cannot find window");
        store.CommitChanges();
    }
    LoadDockLayoutFromIniFile(file);
    EXPECT_FALSE(ControlVisible(*f.Panel(0))) << "the panel record decides the panel's visibility";
    EXPECT_EQ(DockFixture::ClientOf(tool)->LastDockSite(), nullptr);
}

TEST(ExDockLayout, ARecordWhoseParentComesLaterIsNeverRead)
{
    TempDir dir;
    DockFixture f;
    TExForm* tool = f.Tool("Tool");
    tool->move(1234, 321);
    const std::string file = dir.Write("docking.dat",
                                       "[Forms]\nFormNames=Tool;Outer;\n"
                                       "[Forms\\Outer]\nParentName=Tool\n"
                                       "[Forms\\Tool]\nParentName=\nDockLeft=10\nDockTop=20\nDockRight=210\nDockBottom=170\n");
    LoadDockLayoutFromIniFile(file);
    EXPECT_EQ(tool->pos(), QPoint(10, 20)) << "the top-level record applies";

    const std::string reversed = dir.Write("reversed.dat",
                                           "[Forms]\nFormNames=Outer;Tool;\n"
                                           "[Forms\\Tool]\nParentName=Outer\nDockLeft=50\nDockTop=60\n"
                                           "[Forms\\Outer]\nParentName=\n");
    tool->move(1234, 321);
    LoadDockLayoutFromIniFile(reversed);
    EXPECT_EQ(tool->pos(), QPoint(1234, 321)) << "a child listed after its parent is not read";
}

namespace {

// A panel with an auto-hide popup panel, as the auto-hide style has.
class PopupPanelHolder : public TExDockPanel {
public:
    using TExDockPanel::TExDockPanel;
    TExDockPanel* PopupPanel() const override { return Popup; }
    TExDockPanel* Popup = nullptr;
};

} // namespace

TEST(ExDockLayout, PanelNamesAreParsedExactly)
{
    TExForm main(nullptr);
    main.SetName("M");
    auto* style = new TExDockBasicStyle(&main);
    std::vector<PopupPanelHolder*> panels;
    style->DockPanelClass = [&](TExDockServer* server) {
        auto* panel = new PopupPanelHolder(server);
        panel->Popup = new TExDockPanel(panel);
        panels.push_back(panel);
        return panel;
    };
    auto* server = new TExDockServer(&main);
    server->SetDockStyle(style);
    TExDockPanel* top = server->DockPanelAt(2);
    struct Case {
        const char* name;
        TWinControlCore* expected;
    } cases[] = {
        {"M@TopDockPanel", top},
        {"M@TopDockPanel_PopupPanel", panels[2]->Popup}, // the short form name misled a position test
        {"M@LeftDockPanel", server->DockPanelAt(0)},
        {"M@TopDockPanelX", nullptr},
        {"M@XTopDockPanel", nullptr},
        {"M@", nullptr},
        {"Missing@TopDockPanel", nullptr},
        {"M", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindDockPanelByName(c.name), c.expected) << c.name;
}
