// The folder of the "Find in Files" dialog: chosen in the folder browser behind the folder
// edit's button (by mouse or by its key), only for the folder scope, and kept in [Find].

#include "search/zuExFindForm.h"

#include "src/common/FolderBrowserAnswer.h"

#include "settings/zentuIniFiles.h"

#include "support/TempDir.h"

#include "ExLib/run/dialogs/ExBrowseForFolder.h"
#include "ExLib/run/edits/ExFileDirEdit.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Answers the folder browser that the next step opens: checks where it starts and picks `pick`
// (nothing when empty). Returns whether a browser came.
std::shared_ptr<bool> AnswerBrowser(const std::string& start, const std::string& pick)
{
    return AnswerFolderBrowser([start, pick](TExBrowseWindow& window) {
        EXPECT_EQ(window.SelectedPath(), start);
        if (pick.empty()) {
            window.reject();
            return;
        }
        EXPECT_TRUE(window.SelectPath(pick));
        window.Confirm();
    });
}

} // namespace

TEST(FindInFilesFolder, TheFolderIsChosenInTheBrowserOfTheFolderEdit)
{
    TempDir dir;
    QDir(QString::fromStdString(dir.Path())).mkpath("a");
    QDir(QString::fromStdString(dir.Path())).mkpath("b");
    TIniFileEx ini(dir.File("Zentupad.dat"));
    ini.WriteString("Find", "Path", dir.File("a"));
    TExFindForm form(&ini, "word", dir.Path(), nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // The mouse on the edit's button.
    auto came = AnswerBrowser(dir.File("a"), dir.File("b"));
    QTest::mouseClick(form.cmPath->Button(), Qt::LeftButton);
    EXPECT_TRUE(*came) << "the folder browser opened";
    EXPECT_EQ(form.Parameters().Folder, dir.File("b"));

    // The edit's key, and a browser left with Cancel, which keeps the folder.
    form.cmPath->setFocus();
    came = AnswerBrowser(dir.File("b"), "");
    QTest::keyClick(form.cmPath, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(*came);
    EXPECT_EQ(form.Parameters().Folder, dir.File("b"));

    // Other scopes have no folder: the button cannot be reached.
    form.SetScope(TGrepSettings::gsCurrentFile);
    EXPECT_FALSE(form.cmPath->Button()->isEnabled());
    form.SetScope(TGrepSettings::gsFolder);
    EXPECT_TRUE(form.cmPath->Button()->isEnabled());

    form.reject();
    EXPECT_EQ(ini.ReadString("Find", "Path", ""), dir.File("b"));
}
