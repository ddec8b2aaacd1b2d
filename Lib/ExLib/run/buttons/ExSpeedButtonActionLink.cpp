/*
 * Keeps a speed button following the action it is bound to. The link listens for the action's
 * change signal; on each change FollowAction writes the linked values into the button, and
 * Remember then notes the action's values as the button has now taken them. Caption, enabled state
 * and hint are always copied. The check mark, the group index and, in the image variant, the image
 * index are copied only while the button still holds the value last remembered.
 */
#include "ExLib/run/buttons/ExSpeedButtonActionLink.h"

#include "ExLib/run/buttons/ExSpeedButton.h"

#include "Platform/core/QtBridge.h"

TExSpeedButtonActionLink::TExSpeedButtonActionLink(TExCustomSpeedButton& client, TAction& action)
    : FClient(client), FAction(action)
{
    // Called qualified from the base constructor, so only the base values are noted here; the
    // image link notes its index in its own constructor.
    TExSpeedButtonActionLink::Remember();
    // The button is the connection's context, so Qt drops the connection if the button is
    // destroyed first.
    FChanged = QObject::connect(&action, &QAction::changed, &client, [this] { ActionChanged(); });
}

TExSpeedButtonActionLink::~TExSpeedButtonActionLink()
{
    QObject::disconnect(FChanged);
}

bool TExSpeedButtonActionLink::IsCheckedLinked() const
{
    // Down follows the action only for a grouped button that may go all up, and only while it
    // still equals the remembered check mark.
    return FClient.GroupIndex() != 0 && FClient.AllowAllUp() && FClient.Down() == FChecked;
}

bool TExSpeedButtonActionLink::IsGroupIndexLinked() const
{
    return FClient.GroupIndex() == FGroupIndex;
}

void TExSpeedButtonActionLink::FollowAction()
{
    FClient.SetCaption(FAction.Caption());
    FClient.SetEnabled(FAction.Enabled());
    FClient.SetHint(StdStr(FAction.toolTip()));
    // The check mark is tested first: with the group index it may no longer be linked.
    const bool checkedLinked = IsCheckedLinked();
    if (IsGroupIndexLinked())
        FClient.SetGroupIndex(FAction.GroupIndex());
    if (checkedLinked)
        FClient.SetDown(FAction.Checked());
}

void TExSpeedButtonActionLink::Remember()
{
    FChecked = FAction.Checked();
    FGroupIndex = FAction.GroupIndex();
}

void TExSpeedButtonActionLink::ActionChanged()
{
    FollowAction();
    // Remembering after following makes the next change compare against what the button has just
    // taken.
    Remember();
}

TExImageSpeedButtonActionLink::TExImageSpeedButtonActionLink(TExImageSpeedButton& client, TAction& action)
    : TExSpeedButtonActionLink(client, action), FClient(client)
{
    TExImageSpeedButtonActionLink::Remember();
}

bool TExImageSpeedButtonActionLink::IsImageIndexLinked() const
{
    return FClient.ImageIndex() == FImageIndex;
}

void TExImageSpeedButtonActionLink::FollowAction()
{
    // Read before the base writes caption, group and Down, so the test sees the index as it stood
    // before this change.
    const bool imageLinked = IsImageIndexLinked();
    TExSpeedButtonActionLink::FollowAction();
    if (imageLinked)
        FClient.SetImageIndex(Action().ImageIndex());
}

void TExImageSpeedButtonActionLink::Remember()
{
    TExSpeedButtonActionLink::Remember();
    FImageIndex = Action().ImageIndex();
}
