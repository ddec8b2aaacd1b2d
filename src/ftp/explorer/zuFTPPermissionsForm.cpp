// The permissions dialog.

#include "ftp/explorer/zuFTPPermissionsForm.h"

#include "common/zuDialogParts.h"

#include "ExLib/run/graphics/ExWizardHeader.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFTPPermissionForm::TFTPPermissionForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("File Permissions"));
    setModal(true);
    HeaderPanel = MakeWizardHeader(this, "File Access Permissions");
    QVBoxLayout* layout = LayoutUnderHeader(*this, *HeaderPanel);

    auto* groups = new QHBoxLayout();
    const char* const groupNames[3] = {"Owner", "Group", "Public"};
    const char* const boxNames[3] = {"Read", "Write", "Execute"};
    for (int group = 0; group < 3; ++group) {
        auto* box = new QGroupBox(QString::fromLatin1(groupNames[group]), this);
        auto* column = new QVBoxLayout(box);
        for (int bit = 0; bit < 3; ++bit) {
            // Boxes are numbered group by group, so the index matches BoxValues: Group's Execute
            // is 1 * 3 + 2 = 5, which is worth 10.
            const int index = group * 3 + bit;
            Boxes[index] = new QCheckBox(QString::fromLatin1(boxNames[bit]), box);
            column->addWidget(Boxes[index]);
            // Every toggle adjusts the running total. FValue therefore stays the sum of the
            // checked boxes, because it starts at 0 with every box clear.
            connect(Boxes[index], &QCheckBox::toggled, this,
                    [this, index](bool checked) { DoChangePermission(index, checked); });
        }
        groups->addWidget(box);
    }
    layout->addLayout(groups);

    auto* bottom = new QHBoxLayout();
    // Starts at "0", which matches FValue while no box is checked.
    ValuePanel = new QLabel(QStringLiteral("0"), this);
    ValuePanel->setFrameShape(QFrame::Panel);
    ValuePanel->setFrameShadow(QFrame::Sunken);
    ValuePanel->setAlignment(Qt::AlignCenter);
    ValuePanel->setMinimumWidth(60);
    bottom->addWidget(ValuePanel);
    bottom->addStretch(1);
    ApplyButton = new QPushButton(QStringLiteral("&Apply"), this);
    ApplyButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    bottom->addWidget(ApplyButton);
    bottom->addWidget(CancelButton);
    layout->addLayout(bottom);
    connect(ApplyButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TFTPPermissionForm::SetPermissionValue(int value)
{
    // Only the last three decimal digits count: 755 gives 7, 5 and 5.
    const int digits[3] = {value / 100 % 10, value / 10 % 10, value % 10};
    for (int group = 0; group < 3; ++group)
        for (int bit = 0; bit < 3; ++bit)
            Boxes[group * 3 + bit]->setChecked((digits[group] & (4 >> bit)) != 0);
}

void TFTPPermissionForm::DoChangePermission(int box, bool checked)
{
    // Adds the box's value when it turns on and subtracts it when it turns off.
    FValue += checked ? BoxValues[box] : -BoxValues[box];
    ValuePanel->setText(QString::number(FValue));
}
