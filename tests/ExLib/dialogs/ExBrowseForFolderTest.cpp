// The folder browser: its options kept consistent, what the source's version allows, running it
// over a temporary folder tree with its events, the status line and title, and new folders.

#include "ExLib/run/common/ExExceptions.h"
#include "ExLib/run/dialogs/ExBrowseForFolder.h"

#include "support/TempDir.h"

#include "Platform/controls/Forms.h"
#include "Platform/core/Exceptions.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The file system, reporting an older shell version.
class OldSource : public TExFileSystemFolderSource {
public:
    // Reports a fixed shell version, so tests can check what the dialog refuses or drops for older
    // shells.
    explicit OldSource(std::uint32_t version) : FVersion(version) {}
    std::uint32_t Version() const override { return FVersion; }

private:
    std::uint32_t FVersion;
};

// Builds a tree of alpha/one/file.txt, beta/two.txt and an empty gamma, and roots the dialog at
// it.
struct BrowseFixture : ::testing::Test {
    TempDir temp;
    TExBrowseForFolderDialog dialog{nullptr};

    BrowseFixture()
    {
        temp.Write("alpha/one/file.txt", "x");
        temp.Write("beta/two.txt", "x");
        QDir(QString::fromStdString(temp.Path())).mkpath("gamma");
        dialog.SetRootDirectoryPath(temp.Path());
    }

    // Runs the browser; `act` works on its window while it is open.
    bool Run(const std::function<void(TExBrowseWindow&)>& act)
    {
        // A zero-delay timer runs once Execute's modal loop is running and finds the browser as
        // the active modal widget. It is rejected afterwards if act left it open, so Execute
        // always returns.
        QTimer::singleShot(0, [&] {
            auto* window = dynamic_cast<TExBrowseWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            act(*window);
            if (window->isVisible())
                window->reject();
        });
        return dialog.Execute();
    }
};

} // namespace

// Options are kept consistent as they are set. IncludeUrls pulls in IncludeFiles and EditBox.
// Validate pulls in EditBox, and removing EditBox drops Validate too, which leaves the set empty.
// UsageHint replaces EditBox and adds NewDialogStyle. The expected flags have three bits for four
// options.
TEST(BrowseOptions, SettingOptionsKeepsThemConsistent)
{
    TExBrowseForFolderDialog dialog(nullptr);
    EXPECT_EQ(dialog.Options(), (TOptionsDir{odStatusAvailable, odNewDialogStyle}));
    dialog.SetOptions(dialog.Options() + TOptionsDir{odIncludeUrls});
    EXPECT_EQ(dialog.Options(),
              (TOptionsDir{odStatusAvailable, odIncludeFiles, odIncludeUrls, odEditBox, odNewDialogStyle}));
    dialog.SetOptions({odValidate});
    EXPECT_EQ(dialog.Options(), (TOptionsDir{odValidate, odEditBox}));
    dialog.SetOptions({odValidate});
    dialog.SetOptions(dialog.Options() - TOptionsDir{odEditBox});
    EXPECT_EQ(dialog.Options(), TOptionsDir{});
    dialog.SetOptions({odEditBox, odUsageHint});
    EXPECT_EQ(dialog.Options(), (TOptionsDir{odUsageHint, odNewDialogStyle}));
    EXPECT_EQ(BrowseFlagsOf({odFileSystemDirectoryOnly, odStatusAvailable, odNewDialogStyle, odOnlyDirectory}),
              0x1u | 0x4u | 0x40u);
}

TEST(BrowseOptions, AnOldShellRefusesOrGetsFewerOptions)
{
    // This version is refused outright, and Execute reports it as an EExLibException.
    OldSource ancient(0x00030000);
    TExBrowseForFolderDialog refused(nullptr, ancient);
    try {
        refused.Execute();
        FAIL() << "no exception";
    } catch (const EExLibException& e) {
        EXPECT_EQ(e.Message(), "Shell not compatible with BrowseForFolder");
    }
    OldSource v47(0x00040070);
    TExBrowseForFolderDialog dialog(nullptr, v47);
    dialog.SetOptions({odIncludeUrls, odUsageHint, odStatusAvailable});
    dialog.SetOptions(dialog.Options() + TOptionsDir{odNoNewButtonFolder, odEditBox});
    // From the requested set, this older version keeps only odStatusAvailable.
    EXPECT_EQ(dialog.EffectiveOptions(), TOptionsDir{odStatusAvailable});
}

TEST(BrowseOptions, SystemFoldersFallBackWhenTheShellLacksThem)
{
    // At version 0x00050000 these folders fall back to older equivalents. At 0x00060000
    // fdMyDocuments is kept.
    EXPECT_EQ(ResolveSpecialFolder(TFromDirectory::fdMyDocuments, 0x00050000), TFromDirectory::fdPersonal);
    EXPECT_EQ(ResolveSpecialFolder(TFromDirectory::fdCommonMusic, 0x00050000), TFromDirectory::fdCommonDocuments);
    EXPECT_EQ(ResolveSpecialFolder(TFromDirectory::fdMyDocuments, 0x00060000), TFromDirectory::fdMyDocuments);
    // A folder that a path lookup can give stays.
    EXPECT_EQ(ResolveSpecialFolder(TFromDirectory::fdMyPictures, 0x00040000), TFromDirectory::fdMyPictures);
    EXPECT_EQ(SpecialFolderInfo(TFromDirectory::fdComputersNearMe).Csidl, 0x3D);
}

TEST(BrowseOptions, TheClassicWindowIsPlacedInTheWorkArea)
{
    const QRect work(0, 0, 1000, 800), owner(100, 100, 400, 300);
    const QSize size(300, 200);
    // Screen centre: ((1000 - 300) / 2, (800 - 200) / 2) = (350, 300). Form centre: (100 + (400 -
    // 300) / 2, 100 + (300 - 200) / 2) = (150, 150). Top-left gives the work area's origin.
    // fpDefault gives no position at all.
    EXPECT_EQ(BrowseWindowPosition(TExFolderPos::fpScreenCenter, size, work, owner), QPoint(350, 300));
    EXPECT_EQ(BrowseWindowPosition(TExFolderPos::fpFormCenter, size, work, owner), QPoint(150, 150));
    EXPECT_EQ(BrowseWindowPosition(TExFolderPos::fpTopLeft, size, work, owner), QPoint(0, 0));
    EXPECT_FALSE(BrowseWindowPosition(TExFolderPos::fpDefault, size, work, owner));
}

// Another form is made active, yet the browser's parent must still be its owner, and it must sit
// at the form-centre position computed from its size hint and the owner's frame.
TEST_F(BrowseFixture, TheBrowserBelongsToItsOwnersFormAndCentresOnIt)
{
    TCustomForm owner(nullptr);
    owner.SetBounds(40, 60, 500, 400);
    owner.show();
    TCustomForm other(nullptr);
    other.SetBounds(700, 500, 200, 100);
    other.show();
    QApplication::setActiveWindow(&other);
    TExBrowseForFolderDialog browser(&owner);
    browser.SetRootDirectoryPath(temp.Path());
    browser.SetOptions(TOptionsDir{odStatusAvailable});
    browser.Position = TExFolderPos::fpFormCenter;
    QTimer::singleShot(0, [&] {
        auto* window = dynamic_cast<TExBrowseWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->parentWidget(), &owner);
        const QRect work = QApplication::primaryScreen()->availableGeometry();
        EXPECT_EQ(window->pos(),
                  *BrowseWindowPosition(TExFolderPos::fpFormCenter, window->sizeHint(), work, owner.frameGeometry()));
        window->reject();
    });
    EXPECT_FALSE(browser.Execute());
}

// The start Directory preselects alpha. Choosing alpha/one and confirming sets Directory and
// DisplayName, and the last OnChange call reports the final selection.
TEST_F(BrowseFixture, TheChosenFolderBecomesDirectory)
{
    dialog.Directory = temp.File("alpha");
    std::vector<std::string> changes;
    dialog.OnChange = [&](TObject*, const std::string& dir) { changes.push_back(dir); };
    bool initialized = false;
    dialog.OnInitialized = [&](TObject*) { initialized = true; };
    const bool chosen = Run([&](TExBrowseWindow& w) {
        EXPECT_EQ(w.SelectedPath(), temp.File("alpha"));
        EXPECT_TRUE(w.SelectPath(temp.File("alpha/one")));
        w.Confirm();
    });
    EXPECT_TRUE(chosen);
    EXPECT_TRUE(initialized);
    EXPECT_EQ(dialog.Directory, temp.File("alpha/one"));
    EXPECT_EQ(dialog.DisplayName, "one");
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), temp.File("alpha/one"));
}

// A start folder that does not exist leaves nothing selected. Cancelling returns false and keeps
// Directory as it was given.
TEST_F(BrowseFixture, AMissingStartFolderSelectsNothingAndCancelLeavesDirectory)
{
    dialog.Directory = temp.File("missing");
    const bool chosen = Run([&](TExBrowseWindow& w) { EXPECT_EQ(w.SelectedPath(), ""); });
    EXPECT_FALSE(chosen);
    EXPECT_EQ(dialog.Directory, temp.File("missing"));
}

// OnShouldShow hides gamma, so it cannot be selected. OnGetEnumFlags adds non-folders, so a file
// can be selected. OnAcceptChange refuses beta, which disables OK while beta is selected.
TEST_F(BrowseFixture, EventsFilterItemsListFilesAndRefuseSelections)
{
    dialog.OnShouldShow = [&](TObject*, const std::string& item, bool& show) { show = item != temp.File("gamma"); };
    dialog.OnGetEnumFlags = [](TObject*, const std::string&, TExBrowsableObjectClasses& flags) {
        flags.Include(ocNonFolders);
    };
    dialog.OnAcceptChange = [&](TObject*, const std::string& folder, bool& accept) {
        accept = folder != temp.File("beta");
    };
    Run([&](TExBrowseWindow& w) {
        EXPECT_FALSE(w.SelectPath(temp.File("gamma")));
        EXPECT_TRUE(w.SelectPath(temp.File("beta/two.txt")));
        EXPECT_TRUE(w.OkEnabled());
        EXPECT_TRUE(w.SelectPath(temp.File("beta")));
        EXPECT_FALSE(w.OkEnabled());
    });
}

// The classic style shows the shortened path in its status line and a help button for a non-zero
// HelpContext, with no new-folder button. The new style has no status line but adds StatusText to
// the title after a newline, shows no help button at HelpContext 0 and does offer new folders.
TEST_F(BrowseFixture, TheClassicBrowserShowsTheShortenedPathTheNewOneItsStatusInTheTitle)
{
    dialog.SetOptions({odStatusAvailable});
    dialog.Title = "Pick";
    dialog.HelpContext = 10;
    dialog.Directory = temp.File("alpha/one");
    Run([&](TExBrowseWindow& w) {
        EXPECT_FALSE(w.StatusLine().empty());
        EXPECT_TRUE(w.StatusLine().ends_with("one"));
        EXPECT_EQ(w.TitleText(), "Pick");
        EXPECT_TRUE(w.HasHelpButton());
        EXPECT_FALSE(w.HasNewFolderButton());
    });
    dialog.SetOptions({odStatusAvailable, odNewDialogStyle});
    dialog.StatusText = "Document root";
    dialog.HelpContext = 0;
    Run([&](TExBrowseWindow& w) {
        EXPECT_EQ(w.StatusLine(), "");
        EXPECT_EQ(w.TitleText(), "Pick\nDocument root");
        EXPECT_FALSE(w.HasHelpButton());
        EXPECT_TRUE(w.HasNewFolderButton());
    });
}

// With validation on, the first entry is not a folder, so it is reported and the handler keeps the
// browser open. The second entry, "one", is taken relative to the selected alpha and closes it.
TEST_F(BrowseFixture, AnEditBoxEntryThatIsNoFolderIsReportedAndMayKeepTheBrowserOpen)
{
    dialog.SetOptions({odValidate});
    std::vector<std::string> failures;
    bool keepOpen = true;
    dialog.OnValidateFailed = [&](TObject*, const std::string& text, bool& canClose) {
        failures.push_back(text);
        canClose = !keepOpen;
    };
    dialog.Directory = temp.File("alpha");
    const bool chosen = Run([&](TExBrowseWindow& w) {
        ASSERT_TRUE(w.HasEditBox());
        w.SetEditText("nowhere");
        w.Confirm();
        EXPECT_TRUE(w.isVisible());
        w.SetEditText("one");
        w.Confirm();
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(failures, std::vector<std::string>{"nowhere"});
    EXPECT_EQ(dialog.Directory, temp.File("alpha/one"));
}

TEST_F(BrowseFixture, ANewFolderIsMadeInTheSelectedOneAndSelected)
{
    dialog.Directory = temp.File("gamma");
    const bool chosen = Run([&](TExBrowseWindow& w) {
        // The folder is made inside the selected gamma and becomes the selection, so confirming
        // sets Directory to it, and it now exists on disk.
        EXPECT_TRUE(w.MakeNewFolder("made"));
        w.Confirm();
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(dialog.Directory, temp.File("gamma/made"));
    EXPECT_TRUE(QDir(QString::fromStdString(temp.File("gamma/made"))).exists());
}

// A long start folder does not widen the classic browser: its status line shows the path
// shortened to the window's width.
TEST_F(BrowseFixture, ALongStartFolderIsShortenedToTheWindowsWidth)
{
    dialog.SetOptions({odStatusAvailable});
    int shortWidth = 0;
    // The first run only measures the classic browser's width with a short start folder.
    Run([&](TExBrowseWindow& w) { shortWidth = w.width(); });
    std::string deep = "alpha";
    // Twelve long segments under alpha make a path far wider than the window.
    for (int i = 0; i < 12; ++i)
        deep += "/a-rather-long-folder-name-" + std::to_string(i);
    QDir(QString::fromStdString(temp.Path())).mkpath(QString::fromStdString(deep));
    dialog.Directory = temp.File(deep);
    Run([&](TExBrowseWindow& w) {
        EXPECT_EQ(w.width(), shortWidth) << "the path does not widen the window";
        EXPECT_EQ(w.SelectedPath(), dialog.Directory);
        const QLabel* status = nullptr;
        // The status label is found by matching its text to StatusLine().
        for (const QLabel* label : w.findChildren<QLabel*>())
            if (label->text().toStdString() == w.StatusLine())
                status = label;
        ASSERT_NE(status, nullptr);
        EXPECT_NE(w.StatusLine(), dialog.Directory) << "the path is shortened";
        EXPECT_NE(w.StatusLine().find("..."), std::string::npos);
        EXPECT_TRUE(w.StatusLine().ends_with("a-rather-long-folder-name-11"));
        // The shortened text must fit within the window's width, less the label's margin on both
        // sides and 8 more pixels.
        EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()), w.width() - 2 * status->x() - 8);
    });
}
