#pragma once
// A tool window of the IDE: a form with a dock client on the main window's dock style, so that
// it docks at the main window's edges, joins other tool windows, floats, auto-hides, and is
// shown wherever the layout put it (ShowDockableForm).
//
// A window's contents (its controls, and what fills them) may wait for its first show: the
// window itself exists from the start, so that the dock layout finds it and places it, but a
// window behind another tab or never shown costs next to nothing until it is used.

#include "ExLib/run/controls/ExComponent.h"

#include <string>

class TExDockBasicStyle;
class TExDockClient;
class QVBoxLayout;

// When a tool window makes its contents: at once (as a window made on its own wants them), or
// on its first show or first call that needs them (as the main window makes its windows).
enum class TContentsTime { ctAtOnce, ctFirstUse };

class TToolWindowForm : public TExForm {
public:
    // `name` is the form's component name, by which the dock layout finds it again.
    TToolWindowForm(const std::string& name, const std::string& caption, TExDockBasicStyle* style);
    ~TToolWindowForm() override;

    TExDockClient* DockClient() const { return FDockClient; }

    // Makes the contents unless the window has them; a command that works on them calls it.
    void MakeContents();
    bool HasContents() const { return FHasContents; }

protected:
    // Makes the controls and fills them; called once, by MakeContents.
    virtual void CreateContents() {}
    // A derived constructor ends with it: contents at once, or left for their first use.
    void ContentsAt(TContentsTime time);
    void showEvent(QShowEvent* event) override;

    // A borderless panel filling the form, and its vertical layout without margins, to which
    // the window's controls are added (the layout's parent widget is the panel).
    QVBoxLayout* MakeClientLayout();

private:
    TExDockClient* FDockClient;
    bool FHasContents = false;
};
