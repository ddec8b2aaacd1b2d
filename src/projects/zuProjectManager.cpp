// The project manager.

#include "projects/zuProjectManager.h"

#include "common/zuDialogParts.h"
#include "settings/zentuIniFiles.h"
#include "projects/zuCurrentProject.h"
#include "projects/zuGuidList.h"
#include "projects/zuProjects.h"

#include "Platform/core/QtBridge.h"

#include "ExLib/run/graphics/ExWizardHeader.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

TProjectManagerForm::TProjectManagerForm(const TProjectServices& services, QWidget* parent)
    : QDialog(parent), FServices(services)
{
    setWindowTitle(QStringLiteral("Project Manager"));
    setModal(true);
    // The header glyph and every list row use ProjectImage: the configured project icon, or a
    // folder icon when none is set.
    HeaderPanel = MakeWizardHeader(this, "Project:");
    HeaderPanel->SetGlyph(HeaderGlyph(ProjectImage(FServices)));
    auto* layout = new QHBoxLayout;
    LayoutUnderHeader(*this, *HeaderPanel)->addLayout(layout, 1);
    ProjectList = new QListWidget(this);
    ProjectList->setObjectName(QStringLiteral("ProjectList"));
    ProjectList->setUniformItemSizes(true);
    ProjectList->setItemDelegate(new TListRowDelegate(ProjectList, ProjectImage(FServices)));
    layout->addWidget(ProjectList, 1);

    auto* buttons = new QVBoxLayout();
    btnNewProject = new QPushButton(QStringLiteral("New Project"), this);
    btnEditProject = new QPushButton(QStringLiteral("Edit Project"), this);
    btnOpenProject = new QPushButton(QStringLiteral("Open Project"), this);
    btnRemoveProject = new QPushButton(QStringLiteral("Remove Project"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* button : {btnNewProject, btnEditProject, btnOpenProject, btnRemoveProject, btnClose}) {
        // With autoDefault off, no list button becomes the dialog's default, so pressing Enter
        // does not run one of them.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(460, 300);

    connect(btnNewProject, &QPushButton::clicked, this, [this] { DoNewProject(); });
    connect(btnEditProject, &QPushButton::clicked, this, [this] { DoEditProject(); });
    connect(btnOpenProject, &QPushButton::clicked, this, [this] { DoOpenProject(); });
    connect(btnRemoveProject, &QPushButton::clicked, this, [this] { DoRemoveProject(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A double click edits the project, just like "Edit Project".
    connect(ProjectList, &QListWidget::itemDoubleClicked, this, [this] { DoEditProject(); });

    FillProjectList(false);
}

TProjectManagerForm::~TProjectManagerForm() = default;

void TProjectManagerForm::FillProjectList(bool clearOnly)
{
    ProjectList->clear();
    if (clearOnly)
        return;
    std::vector<std::string> skipped;
    // ReadProjectList puts any sections it leaves out into `skipped`, and FSkippedNotice reports
    // them for this file.
    FillGuidList(*ProjectList, ReadProjectList(*FServices.Projects, &skipped));
    FSkippedNotice.Report(*FServices.Projects, skipped);
}

std::vector<TGUID> TProjectManagerForm::ProjectIDs() const
{
    return GuidListIDs(*ProjectList);
}

std::vector<std::string> TProjectManagerForm::ProjectNames() const
{
    return GuidListNames(*ProjectList);
}

void TProjectManagerForm::SelectRow(int row)
{
    ProjectList->setCurrentRow(row);
}

bool TProjectManagerForm::SelectedProject(TGUID& project) const
{
    return SelectedGuid(*ProjectList, project);
}

void TProjectManagerForm::ShowOptions(const TGUID& project)
{
    TProjectOptionsForm dialog(FServices, this);
    dialog.LoadProject(project);
    // The list is refilled only when the dialog is accepted; ExecuteOptions decides how the dialog
    // is shown.
    if (ExecuteOptions(dialog) == QDialog::Accepted)
        FillProjectList(false);
}

void TProjectManagerForm::DoNewProject()
{
    // The GUID exists only in memory until the dialog's Apply writes it, so cancelling stores no
    // new project.
    ShowOptions(CreateGUID());
}

void TProjectManagerForm::DoEditProject()
{
    TGUID project;
    // Without a selected row, nothing happens.
    if (SelectedProject(project))
        ShowOptions(project);
}

void TProjectManagerForm::DoOpenProject()
{
    TGUID project;
    if (!SelectedProject(project))
        return;
    // When CurrentProject is unset, the manager still closes with accept but opens nothing.
    if (FServices.CurrentProject)
        FServices.CurrentProject->OpenProject(project);
    accept();
}

void TProjectManagerForm::DoRemoveProject()
{
    TGUID project;
    if (!SelectedProject(project))
        return;
    // The section is erased and the file written at once, and the list is then rebuilt from the
    // file.
    FServices.Projects->EraseSection(ProjectSection(project));
    FServices.Projects->UpdateFile();
    FillProjectList(false);
}

bool ExecuteNewProject(const TProjectServices& services, QWidget* parent,
                       const std::function<int(TProjectOptionsForm&)>& execute)
{
    const TGUID project = CreateGUID();
    TProjectOptionsForm dialog(services, parent);
    dialog.LoadProject(project);
    // A caller-supplied `execute` replaces exec(), so tests can answer the dialog without showing
    // it.
    const int result = execute ? execute(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    // Only an accepted dialog reaches this point, and the project is opened only when
    // CurrentProject is set.
    if (services.CurrentProject)
        services.CurrentProject->OpenProject(project);
    return true;
}
