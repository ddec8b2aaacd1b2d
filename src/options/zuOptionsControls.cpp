// The controls of the options dialogs.

#include "options/zuOptionsControls.h"

#include "ExLib/run/edits/ExComboEdit.h"
#include "ExLib/run/edits/ExFileDirEdit.h"
#include "ExLib/run/edits/ExSpinEdit.h"
#include "ExLib/run/panels/ExPageControl.h"

#include "Platform/core/Application.h"
#include "Platform/graphics/ImgList.h"
#include "Platform/core/QtBridge.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFormLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>

// The sheet starts without a parent and joins the page control through SetPageControl. The form
// layout is installed on the sheet, so the returned layout's parentWidget() is that sheet, and
// each Add*Edit helper below parents its field to it.
QFormLayout* AddFormPage(TExPageControl& pages, const std::string& caption)
{
    auto* sheet = new TTabSheet(nullptr);
    sheet->SetCaption(caption);
    sheet->SetPageControl(&pages);
    auto* form = new QFormLayout(sheet);
    form->setContentsMargins(12, 12, 12, 12);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

// Filter, typing and quoting are set before UseDialogPathEdit, so file edits end with the same
// button and clipboard settings as folder edits.
TExFilenameEdit* AddFileEdit(QFormLayout& form, const std::string& caption, const std::string& filter, bool typing)
{
    auto* edit = new TExFilenameEdit(nullptr, form.parentWidget());
    edit->SetFilter(filter);
    edit->SetDirectInput(typing);
    // why: names with blanks stay as they are; the settings keep plain paths
    edit->AddQuotes = false;
    UseDialogPathEdit(*edit);
    form.addRow(QStr(caption), edit);
    return edit;
}

TExDirectoryEdit* AddFolderEdit(QFormLayout& form, const std::string& caption)
{
    auto* edit = new TExDirectoryEdit(nullptr, form.parentWidget());
    // Folder edits are always made without direct input, so a folder can only be picked with the
    // browse button.
    edit->SetDirectInput(false);
    UseDialogPathEdit(*edit);
    form.addRow(QStr(caption), edit);
    return edit;
}

void UseDialogPathEdit(TExCustomComboEdit& edit)
{
    edit.SetClipboardCommands(TExClipboardCommands{});
    edit.SetButtonFlat(true);
}

QLineEdit* AddLineEdit(QFormLayout& form, const std::string& caption)
{
    auto* edit = new QLineEdit(form.parentWidget());
    form.addRow(QStr(caption), edit);
    return edit;
}

TExSpinEdit* MakeSpinEdit(QWidget* parent, int minimum, int maximum)
{
    auto* edit = new TExSpinEdit(nullptr, parent);
    // why: the bounds switch their checks on by themselves; 0..0 leaves the field unbounded
    edit->SetMinValue(minimum);
    edit->SetMaxValue(maximum);
    UseDialogNumberField(*edit);
    return edit;
}

void UseDialogNumberField(TExSpinEdit& edit)
{
    edit.SetBeepOnError(false);
    edit.SetAlignment(TAlignment::taCenter);
    edit.SetButtonKind(TSpinButtonKind::bkStandard);
    edit.SetClipboardCommands(TExClipboardCommands{});
    edit.setFixedSize(80, 21);
}

void ReportOutOfRange(TExSpinEdit& edit)
{
    // Assigning the set replaces whatever check options the edit had, rather than adding these two
    // to them.
    edit.CheckOptions = {coCheckOnChange, coCheckOnExit};
}

TExSpinEdit* AddSpinEdit(QFormLayout& form, const std::string& caption, int minimum, int maximum)
{
    TExSpinEdit* edit = MakeSpinEdit(form.parentWidget(), minimum, maximum);
    form.addRow(QStr(caption), edit);
    return edit;
}

QValidator* NoBlanksValidator(QWidget* parent)
{
    // QRegularExpressionValidator needs the pattern to match the whole text, so one whitespace
    // character anywhere makes the input invalid. The empty text passes because \S* allows zero
    // characters.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\S*")), parent);
}

void KeepLowerCase(QLineEdit& edit)
{
    // textEdited fires for the user's edits but not for setText, so the setText below does not run
    // this handler again. The edit is the connection's context, so the connection ends with the
    // edit the lambda refers to.
    QObject::connect(&edit, &QLineEdit::textEdited, &edit, [&edit](const QString& text) {
        const QString lower = text.toLower();
        // Text already in lower case is left alone, so text and cursor are not reset on every
        // keystroke. Typing "P" after "ph" gives "phP", which is shown as "php".
        if (lower == text)
            return;
        const int position = edit.cursorPosition();
        edit.setText(lower);
        edit.setCursorPosition(position);
    });
}

QBoxLayout* AddDialogButtons(QBoxLayout& layout, QDialog& dialog, QPushButton*& apply, QPushButton*& cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    apply = new QPushButton(QStringLiteral("&Apply"), &dialog);
    apply->setObjectName(QStringLiteral("ApplyButton"));
    // Apply is only made the default here and the caller connects its clicked signal, while Cancel
    // is wired to reject below.
    apply->setDefault(true);
    cancel = new QPushButton(QStringLiteral("&Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    row->addWidget(apply);
    row->addWidget(cancel);
    layout.addLayout(row);
    return row;
}

void RunGuarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        // HandleCurrentException is called inside the catch block, where the caught exception is
        // still the current one. catch (...) takes exceptions of any type.
        HandleCurrentException();
    }
}

namespace {

// A 16 x 16 picture on a transparent ground.
QImage LineEndingPicture(const std::function<void(QPainter&)>& draw)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

// An arrow along `path` whose head points along the path's last segment, from `from` to `to`.
void DrawArrow(QPainter& p, const QPainterPath& path, QPointF from, QPointF to)
{
    const QColor blue(0x20, 0x4A, 0x87);
    p.setPen(QPen(blue, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // d is the unit vector from `from` to `to`, and the max with 1.0 keeps the division finite
    // when the points coincide. For (12, 10) to (4, 10): difference (-8, 0), length 8, d = (-1,
    // 0), n = (0, -1).
    const QPointF d = (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
    const QPointF n(-d.y(), d.x());
    QPolygonF head;
    // The tip lies 2 beyond `to` and the base 3 before it, 4 to each side. With the numbers above,
    // the head is (2, 10), (7, 6) and (7, 14).
    head << to + d * 2 << to - d * 3 + n * 4 << to - d * 3 - n * 4;
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawPolygon(head);
}

} // namespace

std::unique_ptr<TCustomImageList> MakeLineEndingImages()
{
    auto images = std::make_unique<TCustomImageList>(nullptr, 16, 16);
    images->Add(LineEndingPicture([](QPainter& p) {
        p.setPen(QColor(0x88, 0x8A, 0x85));
        p.setBrush(Qt::white);
        // Half-pixel coordinates put the one-pixel outline and rows on pixel centres. The loop
        // below draws rows at y = 4.5, 7.5 and 10.5, and y = 13 ends it.
        p.drawRect(QRectF(2.5, 0.5, 11, 15));
        p.setPen(QColor(0x55, 0x57, 0x53));
        for (int y = 4; y <= 12; y += 3)
            p.drawLine(QPointF(5, y + 0.5), QPointF(11, y + 0.5));
    }));
    images->Add(LineEndingPicture([](QPainter& p) {
        QPainterPath path(QPointF(12, 2));
        path.lineTo(12, 10);
        path.lineTo(5, 10);
        DrawArrow(p, path, {12, 10}, {4, 10});
    }));
    images->Add(LineEndingPicture([](QPainter& p) {
        // The head runs from (8, 1) to (8, 12): length 11, d = (0, 1), n = (-1, 0). The tip is at
        // (8, 14) and the base at (4, 9) and (12, 9).
        QPainterPath path(QPointF(8, 1));
        path.lineTo(8, 11);
        DrawArrow(p, path, {8, 1}, {8, 12});
    }));
    images->Add(LineEndingPicture([](QPainter& p) {
        // Here d = (-1, 0) over a length of 10, so the tip lands at (2, 8).
        QPainterPath path(QPointF(14, 8));
        path.lineTo(5, 8);
        DrawArrow(p, path, {14, 8}, {4, 8});
    }));
    return images;
}
