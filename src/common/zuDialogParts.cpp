// Dialog header and field marks.

#include "common/zuDialogParts.h"

#include "ExLib/run/graphics/ExWizardHeader.h"

#include "Platform/graphics/Graphics.h"

#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* FieldColorProperty = "zentuFieldColor";

} // namespace

TExgWizardHeader* MakeWizardHeader(QWidget* parent, std::string_view caption, int height)
{
    auto* header = new TExgWizardHeader(nullptr, parent);
    header->setObjectName(QStringLiteral("HeaderPanel"));
    header->setFixedHeight(height);
    TFont captionFont;
    captionFont.SetName("MS Shell Dlg 2");
    captionFont.SetHeight(-11);
    captionFont.SetStyle({fsBold});
    header->SetCaptionFont(captionFont);
    TFont commentFont;
    commentFont.SetName("MS Shell Dlg 2");
    commentFont.SetHeight(-11);
    header->SetCommentFont(commentFont);
    TFont symbolFont;
    symbolFont.SetName("Wingdings");
    symbolFont.SetHeight(-35);
    symbolFont.SetStyle({fsBold});
    symbolFont.SetColor(clHighlightText);
    header->SetSymbolFont(symbolFont);
    header->Captions().Add(std::string(caption));
    header->Comments().Add(" ");
    return header;
}

QVBoxLayout* LayoutUnderHeader(QWidget& dialog, TExgWizardHeader& header)
{
    // why: the header aligns itself to the very top; margins around it would fight the layout
    auto* outer = new QVBoxLayout(&dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(&header);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 9, 9, 9);
    outer->addLayout(body, 1);
    return body;
}

QImage HeaderGlyph(const QIcon& icon)
{
    constexpr int Size = 32;
    // why: the header shows the colour of a glyph's lower-left pixel as see-through, and an
    // icon's see-through pixels, flattened, are black: every black pixel of the picture went
    // with them. Laid on the header's own background, the picture keeps its black and its soft
    // edges, and only that background is see-through.
    QImage glyph(Size, Size, QImage::Format_RGB32);
    glyph.fill(ToQColor(clWindow));
    QPainter painter(&glyph);
    icon.paint(&painter, 0, 0, Size, Size);
    return glyph;
}

void ShowHeaderComment(TExgWizardHeader& header, const std::string& text)
{
    header.Comments().SetText(text);
    header.Invalidate();
}

void SetFieldColor(QWidget* field, TColor color)
{
    QPalette palette = field->palette();
    const QWidget* window = field->window();
    palette.setColor(QPalette::Base, color == clWindow ? window->palette().color(QPalette::Base) : ToQColor(color));
    field->setPalette(palette);
    field->setProperty(FieldColorProperty, static_cast<qlonglong>(color));
    field->update();
}

TColor FieldColor(const QWidget* field)
{
    const QVariant color = field->property(FieldColorProperty);
    return color.isValid() ? static_cast<TColor>(color.toLongLong()) : clWindow;
}

bool ClearFieldMark(QWidget* field)
{
    if (FieldColor(field) != InvalidFieldColor)
        return false;
    SetFieldColor(field, clWindow);
    return true;
}
