#pragma once
// TExCustomComboEditActionLink: what a command gives a combo edit it is bound to. When bound,
// the edit takes the command's images, state, hint, image, key and handler (only where its own
// value is still the default while it is being loaded); afterwards a change of the command
// reaches only the values the edit still shares with it: the button's hint, the image index,
// the click key and the button's handler. The caption is never linked.

#include "Platform/controls/ActnList.h"

#include <QMetaObject>
#include <string>

class TExCustomComboEdit;

class TExCustomComboEditActionLink {
public:
    TExCustomComboEditActionLink(TExCustomComboEdit& client, TAction& action);
    ~TExCustomComboEditActionLink();
    TExCustomComboEditActionLink(const TExCustomComboEditActionLink&) = delete;
    TExCustomComboEditActionLink& operator=(const TExCustomComboEditActionLink&) = delete;

    TAction& Action() const { return FAction; }
    // Copies the command's values into the edit; `checkDefaults` keeps the values the edit set.
    void ActionChange(bool checkDefaults);

    bool IsHintLinked() const;
    bool IsImageIndexLinked() const;
    bool IsShortCutLinked() const;
    bool IsOnExecuteLinked() const { return FExecuteLinked; }

private:
    void ActionChanged();
    void Remember();

    TExCustomComboEdit& FClient;
    TAction& FAction;
    QMetaObject::Connection FChanged;
    // The command's values as the edit last took them: a value of the edit still equal to one
    // of these is linked.
    std::string FHint;
    int FImageIndex = -1;
    TShortCut FShortCut = 0;
    bool FExecuteLinked = false;
};
