/*
 * Implements the actions and the action list declared in the header. Qt's triggered signal drives
 * Execute, and changes to image or group index emit Qt's changed signal.
 */
#include "Platform/controls/ActnList.h"

#include "Platform/core/Application.h"
#include "Platform/core/QtBridge.h"
#include "Platform/text/TextUtils.h"

TAction::TAction(std::string name, const std::string& caption, TShortCut shortCut, QObject* parent)
    : QAction(parent), FName(std::move(name))
{
    setObjectName(QStr(FName));
    SetCaption(caption);
    SetShortCut(shortCut);
    // The slot catches every exception from Execute, because an exception must not unwind through
    // Qt's signal delivery.
    connect(this, &QAction::triggered, this, [this] {
        try {
            Execute();
        } catch (...) {
            HandleCurrentException();
        }
    });
}

std::string TAction::Caption() const
{
    return StdStr(text());
}

void TAction::SetCaption(const std::string& caption)
{
    setText(QStr(caption));
}

void TAction::SetShortCut(TShortCut shortCut)
{
    FShortCut = shortCut;
    setShortcut(shortCut == scNone ? QKeySequence() : ShortCutToKeySequence(shortCut));
}

void TAction::SetChecked(bool checked)
{
    // Qt shows no check state for a non-checkable action, so setting one makes it checkable first.
    setCheckable(true);
    setChecked(checked);
}

void TAction::SetImageIndex(int index)
{
    if (index == FImageIndex)
        return;
    FImageIndex = index;
    // The signal is emitted only for a real change.
    emit changed();
}

void TAction::SetGroupIndex(int index)
{
    if (index == FGroupIndex)
        return;
    FGroupIndex = index;
    emit changed();
}

bool TAction::Execute()
{
    if (!isEnabled() || !OnExecute)
        return false;
    OnExecute(this);
    return true;
}

TAction* TActionList::Find(const std::string& name) const
{
    // The search is linear in the order actions were added, and the first match wins.
    for (TAction* action : FActions)
        if (SameText(action->Name(), name))
            return action;
    return nullptr;
}
