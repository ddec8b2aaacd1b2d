/*
 * Checks the shared system image lists and the icon table behind them. The small and large lists
 * are single shared instances at 16 and 32 pixels. An extra-large list falls back to the large
 * pictures because the shell image-list call reports E_NOTIMPL. Every list shares one table that
 * survives freeing any one of them, indices added on a worker thread later reach the lists on the
 * GUI thread, and pictures are rendered only on the GUI thread.
 */
#include "ShellBrowsing/Source/icons/ShellSysImages.h"
#include "ShellBrowsing/Source/icons/SystemIconTable.h"
#include "ShellBrowsing/Source/namespace/KnownNamespaces.h"

#include "ShellBrowsing/ShellTestSupport.h"
#include "support/WaitFor.h"

#include <thread>

TEST(SystemImages, SharedListsAreMadeOnceAtTheirSizes)
{
    TShellSysImages* small = SmallSysImages();
    EXPECT_EQ(SmallSysImages(), small);
    EXPECT_EQ(small->Width(), 16);
    EXPECT_EQ(LargeSysImages(), LargeSysImages());
    EXPECT_EQ(LargeSysImages()->Width(), 32);
    EXPECT_EQ(LargeSysImages()->ImageSize(), TSysImageSize::Large);
    // The table starts with the fixed icons, so even the first list holds at least
    // SystemIcon::FixedCount images.
    EXPECT_GE(small->Count(), static_cast<int>(SystemIcon::FixedCount));
    const QImage folder = small->Image(SystemIcon::Folder);
    EXPECT_EQ(folder.size(), QSize(16, 16));
    EXPECT_EQ(LargeSysImages()->Image(SystemIcon::Folder).size(), QSize(32, 32));
}

TEST(SystemImages, FreeingOneListLeavesTheTableToTheOthers)
{
    auto own = std::make_unique<TShellSysImages>(nullptr, TSysImageSize::ExtraLarge);
    EXPECT_EQ(own->Width(), 32) << "without the shell's image-list entry the large pictures serve";
    // The shared table's count is taken before the private list is freed; freeing must leave it
    // unchanged, since no single list owns the table.
    const int before = TSystemIconTable::Instance().Count();
    own.reset();
    EXPECT_EQ(TSystemIconTable::Instance().Count(), before);
    // Asking for an unseen name adds a table entry; the shared small list must then report the
    // same count and render the new index.
    const int index = TSystemIconTable::Instance().IndexOf(QStringLiteral("zentu-test-only-icon;text-x-generic"));
    EXPECT_EQ(SmallSysImages()->Count(), TSystemIconTable::Instance().Count());
    EXPECT_FALSE(SmallSysImages()->Image(index).isNull());
}

TEST(SystemImages, TheShellsImageListEntryIsNotThereAndExtraLargeTakesTheLargePictures)
{
    int marker = 0;
    void* list = &marker;
    // The marker makes the out pointer non-null before the call, so the next check proves the
    // failing call cleared it.
    EXPECT_EQ(SHGetImageList(SHIL_EXTRALARGE, IID_IImageList, &list), E_NOTIMPL);
    EXPECT_EQ(list, nullptr);
    TShellSysImages extraLarge(nullptr, TSysImageSize::ExtraLarge);
    EXPECT_EQ(extraLarge.ImageSize(), TSysImageSize::ExtraLarge);
    EXPECT_EQ(extraLarge.Image(SystemIcon::Folder).size(), QSize(32, 32));
    TShellSysImages switched(nullptr, TSysImageSize::Small);
    // Switching size after construction takes the same fallback to the 32-pixel pictures as
    // constructing at ExtraLarge.
    switched.SetImageSize(TSysImageSize::ExtraLarge);
    EXPECT_EQ(switched.Width(), 32);
}

TEST(SystemImages, IndicesAskedOnAWorkerThreadReachTheListsOnTheGuiThread)
{
    TShellSysImages* small = SmallSysImages();
    int index = -1;
    // The index is taken on a worker thread; asking again on the GUI thread must return that index
    // rather than add a second entry.
    std::thread worker([&] { index = TSystemIconTable::Instance().IndexOf(QStringLiteral("zentu-worker-icon;folder")); });
    worker.join();
    EXPECT_EQ(TSystemIconTable::Instance().IndexOf(QStringLiteral("zentu-worker-icon;folder")), index);
    // The new picture reaches the list asynchronously, so the test waits until the list has grown
    // past the index.
    EXPECT_TRUE(WaitFor([&] { return small->Count() > index; }));
    EXPECT_EQ(small->Image(index).size(), QSize(16, 16));
}

TEST(SystemImages, FixedIndicesAndDefaults)
{
    EXPECT_EQ(DefaultSystemImageIndex(0), SystemIcon::Folder);
    EXPECT_EQ(DefaultSystemImageIndex(1), SystemIcon::FolderOpen);
    EXPECT_EQ(DefaultSystemImageIndex(2), SystemIcon::UnknownFile);
    EXPECT_EQ(DefaultSystemImageIndex(3), SystemIcon::LinkEmblem);
    EXPECT_EQ(DefaultSystemImageIndex(4), -1) << "the fake home has no documents folder";
    EXPECT_EQ(DefaultSystemImageIndex(5), -1);
    // An index of -1 renders nothing, and a valid index rendered from a worker thread also gives a
    // null image.
    EXPECT_TRUE(TSystemIconTable::Instance().Render(-1, 16).isNull());
    QImage fromThread;
    std::thread worker([&] { fromThread = TSystemIconTable::Instance().Render(SystemIcon::Folder, 16); });
    worker.join();
    EXPECT_TRUE(fromThread.isNull()) << "pictures are made on the GUI thread only";
}
