/*
 * Shows a command's output as a list of lines in a fixed-width font and turns a double-click on a
 * message into a file and line. An event filter on the list's viewport records which row a
 * double-click hit. The list's double-click handler then takes that row, parses its text with
 * ParseMessageLocation, and passes any file and line found to OnShowLine.
 */
#include "windows/zuOutputForm.h"

#include "ExLib/run/docking/control/ExDockClient.h"
#include "ExLib/run/lists/ExTextListBox.h"

#include "Platform/controls/AlignLayout.h"
#include "Platform/graphics/Graphics.h"

#include <QMouseEvent>

bool ParseMessageLocation(std::string_view message, std::string& fileName, int& line)
{
    constexpr std::string_view OnLine = " on line ";
    const size_t at = message.rfind(OnLine);
    if (at == std::string_view::npos)
        return false;
    size_t digit = at + OnLine.size();
    long value = 0;
    const size_t first = digit;
    // Reading stops at the first non-digit or once the value reaches 100,000,000, so the result
    // always fits an int.
    for (; digit < message.size() && message[digit] >= '0' && message[digit] <= '9' && value < 100000000; ++digit)
        value = value * 10 + (message[digit] - '0');
    // Returns false if no digits follow, or if the line is 0.
    if (digit == first || value <= 0)
        return false;
    line = static_cast<int>(value);
    // why: the file is an absolute path and may hold " in " itself; the message text before it
    // does not name a path.
    constexpr std::string_view In = " in /";
    // Searches only the text before " on line " and takes the first " in /", so a path that itself
    // contains " in " stays whole.
    const size_t in = message.substr(0, at).find(In);
    // The offset of 4 skips " in " but keeps the path's leading "/", so the example gives
    // "/var/www/a.php".
    fileName = in == std::string_view::npos ? std::string() : std::string(message.substr(in + 4, at - in - 4));
    return true;
}

TOutputForm::TOutputForm(TExDockBasicStyle* style, TContentsTime contents)
    : TToolWindowForm("OutputForm", "Output", style)
{
    DockClient()->SetTopDock(false);
    ContentsAt(contents);
}

void TOutputForm::CreateContents()
{
    OutputEdit = new TExTextListBox(this, this); // owned by the form
    OutputEdit->SetName("OutputEdit");
    TFont font;
    font.SetName("Courier");
    font.SetHeight(-13);
    OutputEdit->setFont(font.ToQFont());
    OutputEdit->SetItemHeight(13);
    SetAlign(*OutputEdit, TAlign::alClient);
    OutputEdit->OnDblClick = [this](TObject*) { OutputEditDblClick(); };
    // Mouse events reach the viewport, not the list itself, so the filter watches the viewport.
    OutputEdit->viewport()->installEventFilter(this);
}

bool TOutputForm::eventFilter(QObject* watched, QEvent* event)
{
    // why: the current row stays when a double-click hits no row; the row under the mouse counts.
    if (OutputEdit && watched == OutputEdit->viewport() && event->type() == QEvent::MouseButtonDblClick)
        FClickedRow = OutputEdit->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
    return TToolWindowForm::eventFilter(watched, event);
}

void TOutputForm::OutputEditDblClick()
{
    const int index = FClickedRow;
    // The row is reset so that a later double-click cannot reuse a stale row.
    FClickedRow = -1;
    if (index < 0 || index >= OutputEdit->Items().Count() || !OnShowLine)
        return;
    std::string fileName;
    int line = 0;
    if (ParseMessageLocation(OutputEdit->Items()[index], fileName, line))
        OnShowLine(fileName, line);
}
