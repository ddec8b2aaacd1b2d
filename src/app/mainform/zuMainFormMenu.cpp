// The main window's menu: one owner-drawn main menu whose items the XP painter draws, with the
// commands' images in its image column.
#include "app/mainform/zuMainForm.h"

#include "ExLib/run/menus/ExMainMenu.h"
#include "ExLib/run/menus/ExXPMenuItemPainter.h"

#include "Platform/controls/Control.h"
#include "Platform/controls/Menus.h"
#include "Platform/graphics/Colors.h"
#include "Platform/graphics/ImgList.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>

namespace {

constexpr int MenuImageSize = 16;

// The command an entry shows: the entry itself, or the command it mirrors under its own caption.
const QAction* CommandOf(const QAction* entry)
{
    if (const auto* mirrored = qobject_cast<const QAction*>(entry->data().value<QObject*>()))
        return mirrored;
    return entry;
}

} // namespace

void TMainForm::CreateMainMenu()
{
    FMenuHost = std::make_unique<TWinControl>(nullptr, this);
    FMenuHost->setObjectName(QStringLiteral("MainMenuHost"));
    FMenuHost->hide();
    MenuImages = new TImageList(FMenuHost.get(), MenuImageSize, MenuImageSize);
    MainMenu = new TExMainMenu(FMenuHost.get());
    MenuPainter = new TExXPMenuItemPainter(FMenuHost.get());
    // The window's own colours: the image column and the separators in the button face.
    MenuPainter->SetImageBackgroundColor(clBtnFace);
    MenuPainter->SeparatorColor = clBtnFace;
    MenuPainter->ShadowColor = cl3DDkShadow;
    MenuPainter->CheckedImageBackColor = clBtnFace;
    MenuPainter->CheckedImageBackColorSelected = RGBColor(200, 210, 240);
    MainMenu->SetImages(MenuImages);
    MainMenu->SetItemPainter(MenuPainter);
    MainMenu->OnGetImageIndex = [this](TExMainMenu*, TMenuItem* item, TOwnerDrawState, int& index) {
        if (index >= 0 || !item->Action())
            return;
        const auto found = FMenuImageIndex.find(CommandOf(item->Action()));
        if (found != FMenuImageIndex.end())
            index = found->second;
    };
    setMenuBar(MainMenu->MenuBar());
}

void TMainForm::UpdateMenuImages()
{
    if (!MenuImages)
        return;
    // why: a menu refreshes its windows at every image added to the list it shows; detached
    // while the list fills, it refreshes once, which took a start a hundred refreshes less.
    if (MainMenu)
        MainMenu->SetImages(nullptr);
    MenuImages->Clear();
    FMenuImageIndex.clear();
    for (TAction* action : ActionList.Actions()) {
        const QIcon icon = action->icon();
        if (icon.isNull())
            continue;
        FMenuImageIndex[action] = MenuImages->Add(icon.pixmap(QSize(MenuImageSize, MenuImageSize)).toImage());
    }
    if (MainMenu)
        MainMenu->SetImages(MenuImages);
}

QMenu* TMainForm::MainMenuDropDown(const QString& title, const QString& after)
{
    QMenuBar* bar = menuBar();
    const QList<QAction*> menus = bar->actions();
    for (QAction* action : menus)
        if (action->menu() && action->text() == title)
            return action->menu();
    QAction* before = nullptr;
    for (qsizetype i = 0; i + 1 < menus.size(); ++i)
        if (!after.isEmpty() && menus[i]->text() == after)
            before = menus[i + 1];
    return InsertSubMenu(*bar, before, title);
}
