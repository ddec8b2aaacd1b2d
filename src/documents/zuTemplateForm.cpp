// The template dialog.

#include "documents/zuTemplateForm.h"

#include "app/zuFolders.h"
#include "app/mainform/zuMainForm.h"
#include "app/zuScopeGuards.h"

#include "Platform/files/FileNames.h"
#include "Platform/core/QtBridge.h"

#include <QDir>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

// Each item keeps the template's full path under this role, because its caption has no folder and
// no extension; OpenClick reads the path back from here.
constexpr int PathRole = Qt::UserRole;

// Enter on the list opens the template when the key is released.
class TEnterFilter : public QObject {
public:
    TEnterFilter(QObject* parent, std::function<void()> onEnter) : QObject(parent), FOnEnter(std::move(onEnter)) {}

protected:
    // Returning true stops the release from going on to the list. Key presses are not filtered,
    // and every other event goes on to the base class.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                FOnEnter();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOnEnter;
};

} // namespace

TTemplateForm::TTemplateForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Template"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    FTemplateList = new QListWidget(this);
    FTemplateList->setObjectName(QStringLiteral("TemplateList"));
    FTemplateList->setViewMode(QListView::IconMode);
    FTemplateList->setResizeMode(QListView::Adjust);
    FTemplateList->setMovement(QListView::Static);
    FTemplateList->setIconSize(QSize(32, 32));
    FTemplateList->setGridSize(QSize(110, 72));
    FTemplateList->setSortingEnabled(true);
    layout->addWidget(FTemplateList);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* open = new QPushButton(QStringLiteral("&Open"), this);
    auto* closeButton = new QPushButton(QStringLiteral("&Close"), this);
    // Neither button is a default or auto-default button, so Enter never presses Open as the
    // dialog's default. Enter on the list reaches OpenSelected only through TEnterFilter.
    open->setDefault(false);
    open->setAutoDefault(false);
    closeButton->setAutoDefault(false);
    buttons->addWidget(open);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    resize(420, 300);
    setMinimumSize(420, 300);

    connect(open, &QPushButton::clicked, this, [this] { OpenClick(); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(FTemplateList, &QListWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
    FTemplateList->installEventFilter(new TEnterFilter(this, [this] { OpenSelected(); }));

    // Only plain files in the folder become items, not subfolders. The wait cursor and the update
    // lock last until the end of this block. When the folder is missing, the list stays empty.
    if (DirectoryExists(TemplateFolder)) {
        const TWaitCursor wait;
        const TUpdatesLock updates(FTemplateList);
        const QDir folder(QStr(TemplateFolder));
        for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
            AddTemplateFile(StdStr(entry.absoluteFilePath()));
    }
}

void TTemplateForm::AddTemplateFile(const std::string& path)
{
    const std::string name = ExtractFileName(path);
    const std::string extension = ExtractFileExt(name);
    // The caption is the file name without its extension; for example, "letter.txt" shows as
    // "letter". Sorting is on, so the list is ordered by caption and not by the order of the
    // files.
    auto* item = new QListWidgetItem(QStr(name.substr(0, name.size() - extension.size())));
    item->setData(PathRole, QStr(path));
    item->setIcon(QFileIconProvider().icon(QFileInfo(QStr(path))));
    FTemplateList->addItem(item);
}

std::vector<std::string> TTemplateForm::Captions() const
{
    std::vector<std::string> captions;
    for (int i = 0; i < FTemplateList->count(); ++i)
        captions.push_back(StdStr(FTemplateList->item(i)->text()));
    return captions;
}

// The first item with exactly this caption, in sorted order, becomes current. When no caption
// matches, the current row stays as it was and the result is false.
bool TTemplateForm::SelectTemplate(const std::string& caption)
{
    for (int i = 0; i < FTemplateList->count(); ++i)
        if (StdStr(FTemplateList->item(i)->text()) == caption) {
            FTemplateList->setCurrentRow(i);
            return true;
        }
    return false;
}

void TTemplateForm::OpenSelected()
{
    // A list can have a current item that is not selected, so both conditions are needed before
    // anything opens.
    QListWidgetItem* item = FTemplateList->currentItem();
    if (!item || !item->isSelected())
        return;
    OpenClick();
}

void TTemplateForm::OpenClick()
{
    QListWidgetItem* item = FTemplateList->currentItem();
    // The path is read before accept() closes the dialog. Open with nothing selected still closes
    // the dialog but opens nothing.
    const std::string path = item && item->isSelected() ? StdStr(item->data(PathRole).toString()) : std::string();
    accept();
    if (!path.empty() && MainForm)
        MainForm->OpenFile(path, true, 0);
}
