#pragma once
// TExSpeedButtonActionLink and TExImageSpeedButtonActionLink: what a command keeps giving the
// speed button bound to it after the binding. The caption, state and hint always follow the
// command. The check mark (as Down, for a button of a group whose buttons may all be up), the
// group index and, for an image button, the image index follow it only while the button still
// shows the command's value as the button last took it: a value the button set itself stays.

#include "Platform/controls/ActnList.h"

#include <QMetaObject>

class TExCustomSpeedButton;
class TExImageSpeedButton;

class TExSpeedButtonActionLink {
public:
    TExSpeedButtonActionLink(TExCustomSpeedButton& client, TAction& action);
    virtual ~TExSpeedButtonActionLink();
    TExSpeedButtonActionLink(const TExSpeedButtonActionLink&) = delete;
    TExSpeedButtonActionLink& operator=(const TExSpeedButtonActionLink&) = delete;

    TAction& Action() const { return FAction; }
    bool IsCheckedLinked() const;
    bool IsGroupIndexLinked() const;

protected:
    // Writes the command's values into the button where they are linked.
    virtual void FollowAction();
    // Notes the command's values as the button has now taken them.
    virtual void Remember();

private:
    void ActionChanged();

    TExCustomSpeedButton& FClient;
    TAction& FAction;
    QMetaObject::Connection FChanged;
    bool FChecked = false;
    int FGroupIndex = 0;
};

class TExImageSpeedButtonActionLink : public TExSpeedButtonActionLink {
public:
    TExImageSpeedButtonActionLink(TExImageSpeedButton& client, TAction& action);

    bool IsImageIndexLinked() const;

protected:
    void FollowAction() override;
    void Remember() override;

private:
    TExImageSpeedButton& FClient;
    int FImageIndex = -1;
};
