/*
 * Base of dock controls, a component that must be owned by a form. On construction it saves the
 * form's OnClose, OnCreate and WindowProc, puts forwarding hooks in their place and restores the
 * saved ones on destruction. A dock style can be attached; while one is set, it decides whether
 * each dock flag may change, and a free notification clears the link when the style goes. A child
 * filter object reports the form's Qt activation changes as WM_ACTIVATE.
 */
#include "ExLib/run/docking/control/ExDockBaseControl.h"

#include "ExLib/run/docking/control/ExDockGlobals.h"
#include "ExLib/run/docking/control/ExDockStyle.h"
#include "ExLib/run/docking/support/ExDockStrings.h"

#include "Platform/core/Application.h"
#include "Platform/core/Exceptions.h"
#include "Platform/docking/FloatingFrame.h"
#include "Platform/text/Format.h"

#include <QEvent>

namespace {

// Turns the form's activation changes into WM_ACTIVATE through its window procedure.
class TActivationWatch : public QObject {
public:
    // Parented to the form, so it is destroyed with the form if no one deletes it first.
    explicit TActivationWatch(TCustomForm* form) : QObject(form), FForm(form) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Acts only on the form's own events, and only while ControlOf gives back the form itself;
        // it always returns false, so Qt still delivers every event normally.
        if (watched != FForm || TWinControlCore::ControlOf(FForm) != FForm)
            return false;
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
            try {
                FForm->Perform(WM_ACTIVATE, event->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE);
            } catch (...) {
                // An exception must not leave a Qt event filter, so it is handled here.
                HandleCurrentException();
            }
        }
        return false;
    }

private:
    TCustomForm* FForm;
};

TCustomForm* RequireForm(TComponent* owner)
{
    auto* form = dynamic_cast<TCustomForm*>(owner);
    // Runs in the member initializer, so a non-form owner throws before any hook is installed.
    if (!form)
        throw EInvalidOperation("A dock control needs a form as its owner");
    return form;
}

} // namespace

// The originals are saved before the hooks replace them, and FHooked marks that RestoreFormHooks
// has something to put back.
TExDockBaseControl::TExDockBaseControl(TComponent* AOwner) : TExComponent(AOwner), FParentForm(RequireForm(AOwner))
{
    // why: the frame wraps the window procedure before the hook, so that what the hook passes
    // on reaches the frame's default handling of the caption and border.
    TFloatingFrame::Attach(*FParentForm);
    FSavedOnClose = FParentForm->OnClose;
    FSavedOnCreate = FParentForm->OnCreate;
    FSavedWindowProc = FParentForm->WindowProc;
    FParentForm->OnClose = [this](TObject* sender, TCloseAction& action) { FormCloseHook(sender, action); };
    FParentForm->OnCreate = [this](TObject* sender) { FormCreateHook(sender); };
    FParentForm->WindowProc = [this](TMessage& m) { FormWindowProcHook(m); };
    FHooked = true;
    FActivationWatch = new TActivationWatch(FParentForm); // owned by the form as its child object
}

TExDockBaseControl::~TExDockBaseControl()
{
    // The form's components go while the form is still whole (also when it is destroyed), so
    // the form always gets its own handlers back.
    // why: the OnCreate and OnClose handlers too, not only the window procedure: left in place they
    // would call into this control after it is freed.
    delete FActivationWatch;
    RestoreFormHooks();
    // invariant: destructors never throw; detaching may move forms.
    try {
        // Detaching removes this control from the style and drops the free notification between
        // them.
        if (FDockStyle)
            SetDockStyle(nullptr);
    } catch (...) {
        HandleCurrentException();
    }
}

void TExDockBaseControl::CheckSingleDockControl() const
{
    // Scans all of the form's components and throws, naming both classes, when another dock
    // control is found.
    for (int i = 0; i < FParentForm->ComponentCount(); ++i)
        if (auto* other = dynamic_cast<TExDockBaseControl*>(FParentForm->Components(i)); other && other != this)
            throw EInvalidOperation(Format(ExDockRes::OnlyOneDockControl, {other->ClassName(), ClassName()}));
}

bool TExDockBaseControl::FormDestroying() const
{
    return FParentForm->ComponentState().Contains(csDestroying);
}

void TExDockBaseControl::RestoreFormHooks() noexcept
{
    // FHooked makes restoring happen once; later calls do nothing.
    if (!FHooked)
        return;
    FParentForm->WindowProc = FSavedWindowProc;
    FParentForm->OnClose = FSavedOnClose;
    FParentForm->OnCreate = FSavedOnCreate;
    FHooked = false;
}

void TExDockBaseControl::SetDockStyle(TExDockBasicStyle* style)
{
    if (style == FDockStyle)
        return;
    // Alignment is suspended so the form realigns once after the whole change, and left alone
    // while the form is being destroyed.
    const bool formAlive = !FormDestroying();
    if (formAlive)
        DisableAlign(FParentForm);
    try {
        if (TExDockBasicStyle* old = FDockStyle) {
            RemoveFreeNotification(old);
            old->RemoveDockControl(this);
            DetachStyle(old);
        }
        FDockStyle = style;
        if (style) {
            const TComponentState state = ComponentState();
            // The first argument is true while this control is loading or in design mode.
            style->PrepareDockControl(state.Contains(csLoading) || state.Contains(csDesigning), this);
            style->AddDockControl(this);
            AttachStyle(style);
            FreeNotification(style);
        }
    } catch (...) {
        // Alignment is turned back on before the exception propagates, so the form is not left
        // with alignment disabled.
        if (formAlive)
            EnableAlign(FParentForm);
        throw;
    }
    if (formAlive)
        EnableAlign(FParentForm);
}

void TExDockBaseControl::Notification(TComponent* component, TOperation operation)
{
    TExComponent::Notification(component, operation);
    // Clears the pointer when the style is removed, so no later call reaches a freed style.
    if (operation == TOperation::opRemove && component == FDockStyle)
        FDockStyle = nullptr;
}

void TExDockBaseControl::Assign(const TPersistent& source)
{
    // Flags go through the setters, so this control's current style may refuse them; CustomDock is
    // copied directly, and the source's style is taken last. Sources that are not dock controls go
    // to the base Assign.
    if (const auto* other = dynamic_cast<const TExDockBaseControl*>(&source)) {
        SetEnableDock(other->EnableDock());
        SetLeftDock(other->LeftDock());
        SetTopDock(other->TopDock());
        SetRightDock(other->RightDock());
        SetBottomDock(other->BottomDock());
        FCustomDock = other->CustomDock();
        SetEachOtherDock(other->EachOtherDock());
        SetDockStyle(other->DockStyle());
        return;
    }
    TExComponent::Assign(source);
}

// Without a style every change is allowed; with one, the style decides for this control.
bool TExDockBaseControl::MayChangeEnableDock() { return !FDockStyle || FDockStyle->AllowEnableDockChange(this); }
bool TExDockBaseControl::MayChangeLeftDock() { return !FDockStyle || FDockStyle->AllowLeftDockChange(this); }
bool TExDockBaseControl::MayChangeRightDock() { return !FDockStyle || FDockStyle->AllowRightDockChange(this); }
bool TExDockBaseControl::MayChangeTopDock() { return !FDockStyle || FDockStyle->AllowTopDockChange(this); }
bool TExDockBaseControl::MayChangeBottomDock() { return !FDockStyle || FDockStyle->AllowBottomDockChange(this); }
bool TExDockBaseControl::MayChangeEachOtherDock() { return !FDockStyle || FDockStyle->AllowEachOtherDockChange(this); }

void TExDockBaseControl::SetBottomDock(bool value)
{
    // A refused change is dropped silently and leaves the old value.
    if (MayChangeBottomDock())
        FBottomDock = value;
}

void TExDockBaseControl::SetEachOtherDock(bool value)
{
    if (MayChangeEachOtherDock())
        FEachOtherDock = value;
}

void TExDockBaseControl::SetEnableDock(bool value)
{
    if (MayChangeEnableDock())
        FEnableDock = value;
}

void TExDockBaseControl::SetLeftDock(bool value)
{
    if (MayChangeLeftDock())
        FLeftDock = value;
}

void TExDockBaseControl::SetRightDock(bool value)
{
    if (MayChangeRightDock())
        FRightDock = value;
}

void TExDockBaseControl::SetTopDock(bool value)
{
    if (MayChangeTopDock())
        FTopDock = value;
}

void TExDockBaseControl::FormCloseHook(TObject* sender, TCloseAction& action)
{
    if (FSavedOnClose)
        FSavedOnClose(sender, action);
}

void TExDockBaseControl::FormCreateHook(TObject* sender)
{
    if (FSavedOnCreate)
        FSavedOnCreate(sender);
}

void TExDockBaseControl::FormWindowProcHook(TMessage& message)
{
    CallSavedWindowProc(message);
}

void TExDockBaseControl::CallSavedWindowProc(TMessage& message)
{
    // With no saved procedure the message is not handled at all.
    if (FSavedWindowProc)
        FSavedWindowProc(message);
}
