/*
 * Binds a combo edit to a command (TAction) and keeps the two in step. The constructor records the
 * command's hint, image index and shortcut, then connects the command's changed signal to
 * ActionChanged. ActionChange copies the command's values into the edit, or with checkDefaults
 * only where the edit still holds a default, and wires the button to execute the command.
 * ActionChanged later refreshes hint, image and key only while the edit's value still equals the
 * recorded one. Remember ends every copy, so the recorded values always match what the edit just
 * took.
 */
#include "ExLib/run/edits/ExComboEditActionLink.h"

#include "ExLib/run/edits/ExComboEdit.h"

#include "Platform/core/QtBridge.h"
#include "Platform/graphics/ImgList.h"

namespace {

std::string HintOf(const TAction& action)
{
    return StdStr(action.toolTip());
}

} // namespace

TExCustomComboEditActionLink::TExCustomComboEditActionLink(TExCustomComboEdit& client, TAction& action)
    : FClient(client), FAction(action)
{
    Remember();
    // The lambda captures the link itself, so the connection must be dropped in the destructor;
    // the edit as context only ends it when the edit goes.
    FChanged = QObject::connect(&action, &QAction::changed, &client, [this] { ActionChanged(); });
}

TExCustomComboEditActionLink::~TExCustomComboEditActionLink()
{
    QObject::disconnect(FChanged);
}

void TExCustomComboEditActionLink::Remember()
{
    FHint = HintOf(FAction);
    FImageIndex = FAction.ImageIndex();
    FShortCut = FAction.ShortCut();
}

// A hint set on the edit itself no longer equals the recorded one, so later command changes leave
// it alone.
bool TExCustomComboEditActionLink::IsHintLinked() const
{
    return FClient.ButtonHint() == FHint;
}

bool TExCustomComboEditActionLink::IsImageIndexLinked() const
{
    return FClient.ImageIndex() == FImageIndex;
}

bool TExCustomComboEditActionLink::IsShortCutLinked() const
{
    return FClient.ClickKey == FShortCut;
}

// With checkDefaults, a value is copied only while the edit holds its default: no images, empty
// hint, image index -1, click key 0, no button handler. Enabled and Visible are copied only while
// the edit is enabled or visible, so a disabled or hidden edit stays so.
void TExCustomComboEditActionLink::ActionChange(bool checkDefaults)
{
    const TActionList* list = FAction.ActionList();
    if (!checkDefaults || !FClient.Images())
        FClient.SetImages(list ? list->Images : nullptr);
    if (!checkDefaults || FClient.Enabled())
        FClient.SetEnabled(FAction.Enabled());
    // why: no help context is copied: neither the platform's actions nor its controls carry one.
    if (!checkDefaults || FClient.ButtonHint().empty())
        FClient.SetButtonHint(HintOf(FAction));
    if (!checkDefaults || FClient.ImageIndex() == -1)
        FClient.SetImageIndex(FAction.ImageIndex());
    if (!checkDefaults || FClient.ClickKey == 0)
        FClient.ClickKey = FAction.ShortCut();
    if (!checkDefaults || FClient.Visible())
        FClient.SetVisible(FAction.isVisible());
    if (!checkDefaults || !FClient.OnButtonClick) {
        TAction* action = &FAction;
        FClient.OnButtonClick = [action](TObject*) { action->Execute(); };
        // Set only here and never cleared in this code.
        FExecuteLinked = true;
    }
    Remember();
}

void TExCustomComboEditActionLink::ActionChanged()
{
    // Only the values the edit still shares with the command follow it.
    if (IsHintLinked())
        FClient.SetButtonHint(HintOf(FAction));
    if (IsImageIndexLinked())
        FClient.SetImageIndex(FAction.ImageIndex());
    if (IsShortCutLinked())
        FClient.ClickKey = FAction.ShortCut();
    // Unlike hint, image and key, enabled and visible state follow every change of the command.
    FClient.SetEnabled(FAction.Enabled());
    FClient.SetVisible(FAction.isVisible());
    Remember();
}
