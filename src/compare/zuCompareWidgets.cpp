/*
 * Builds the compare window's small widgets. The caption bar puts a stretching label before
 * buttons for the given save and open actions, and SetBarColor colours it through the palette. The
 * colour panel paints its colour and text itself. Build draws the overview map once into a bitmap
 * as tall as the screen. Each paint stretches that bitmap over the map part and places the marker
 * from PositionSource, which it reads every time.
 */
#include "compare/zuCompareWidgets.h"

#include "Platform/core/QtBridge.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

TCompareCaptionBar::TCompareCaptionBar(QAction* save, QAction* open, QWidget* parent) : QWidget(parent)
{
    // Without auto-fill, the Window colour that SetBarColor puts in the palette would never be
    // painted, and the parent's background would show through.
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 1, 1);
    layout->setSpacing(2);
    FLabel = new QLabel(this);
    layout->addWidget(FLabel, 1);
    // The label has stretch 1, so these buttons sit at the right edge, save first and then open.
    for (QAction* action : {save, open}) {
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        layout->addWidget(button);
    }
    SetBarColor(clBtnFace);
}

void TCompareCaptionBar::SetCaption(const std::string& text)
{
    FLabel->setText(QStr(text));
}

std::string TCompareCaptionBar::Caption() const
{
    return StdStr(FLabel->text());
}

void TCompareCaptionBar::SetBarColor(TColor color)
{
    FColor = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    setPalette(palette);
}

TColorPanel::TColorPanel(const QString& text, QWidget* parent) : QWidget(parent), FText(text)
{
    // The text starts 4 px from the left, and the 24 px of slack keeps it from being clipped.
    setMinimumWidth(fontMetrics().horizontalAdvance(text) + 24);
}

void TColorPanel::SetPanelColor(TColor color)
{
    FColor = color;
    update();
}

void TColorPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(FColor));
    painter.setPen(ToQColor(clWindowText));
    painter.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, FText);
}

TCompareOverview::TCompareOverview(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(MapWidth + MarkerWidth);
}

void TCompareOverview::Build(const std::vector<TColor>& rowColors, TColor plain)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The screen height, at least 1 px, or 1024 when there is no primary screen.
    const int height = std::max(1, screen ? screen->size().height() : 1024);
    FMap = QImage(MapWidth, height, QImage::Format_RGB32);
    FMap.fill(ToQColor(clWindow));
    if (!rowColors.empty()) {
        QPainter painter(&FMap);
        // A worked example: 512 rows on 1024 px gives a step of 2, so row 10 is drawn at y 20.
        // With 4096 rows the step is 0.25, so rows 0 to 3 all land at y 0.
        const double step = static_cast<double>(height) / static_cast<double>(rowColors.size());
        for (size_t row = 0; row < rowColors.size(); ++row)
            if (rowColors[row] != plain)
                painter.fillRect(0, static_cast<int>(static_cast<double>(row) * step), MapWidth, 2,
                                 ToQColor(rowColors[row]));
    }
    update();
}

void TCompareOverview::UpdatePosition()
{
    // Only the marker column is repainted, because the map has not changed.
    update(QRect(MapWidth, 0, MarkerWidth, height()));
}

int TCompareOverview::MarkerY() const
{
    const TPosition position = PositionSource ? PositionSource() : TPosition{};
    if (position.Rows <= 0)
        return -1;
    // The product is widened to long long before it is multiplied. For First 100, Visible 40, Rows
    // 1000 and height 500, y is 120 * 500 / 1000 = 60.
    return static_cast<int>(static_cast<long long>(position.First + position.Visible / 2) * height() / position.Rows);
}

void TCompareOverview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect map(0, 0, MapWidth, height());
    if (FMap.isNull())
        painter.fillRect(map, ToQColor(clWindow));
    else
        painter.drawImage(map, FMap);
    const QRect marker(MapWidth, 0, MarkerWidth, height());
    // The whole column is cleared first, so the old marker disappears before the 2-px line is
    // drawn around y.
    painter.fillRect(marker, ToQColor(clWindow));
    if (const int y = MarkerY(); y >= 0)
        painter.fillRect(MapWidth, y - 1, MarkerWidth, 2, Qt::black);
}
