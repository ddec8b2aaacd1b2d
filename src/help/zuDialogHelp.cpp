/*
 * Maps each dialog class of the program to a help context number and answers F1 inside a dialog
 * with that context's page. DialogHelpContexts builds the table once, on its first call.
 * DialogHelpContext walks from a widget up through its parents and, at each level, checks the
 * table in order, so the nearest listed ancestor decides. TDialogHelpKey is installed as an event
 * filter: it runs that lookup for an F1 press without modifiers and hands a nonzero context to the
 * application's HelpContext.
 */
#include "help/zuDialogHelp.h"

#include "compare/zuCompareSelectForm.h"
#include "documents/zuTemplateForm.h"
#include "experts/zuCharmapForm.h"
#include "experts/zuGotoForm.h"
#include "experts/zuGraphicExpertForm.h"
#include "experts/zuSelectSyntaxForm.h"
#include "experts/zuTableExpertForm.h"
#include "experts/zuTagCaseForm.h"
#include "ftp/explorer/zuFTPExplorerForm.h"
#include "ftp/explorer/zuFTPPermissionsForm.h"
#include "ftp/zuFTPAccountForm.h"
#include "ftp/zuFTPManagerForm.h"
#include "options/zuApplicationOptionsForm.h"
#include "options/zuEnvironmentOptionsForm.h"
#include "print/zuExportForm.h"
#include "print/zuPageSetupForm.h"
#include "projects/zuProjectManager.h"
#include "projects/zuProjectOptionsDialog.h"
#include "run/zuScriptParametersForm.h"
#include "search/zuConfirmationForm.h"
#include "search/zuExFindForm.h"
#include "search/zuSearchForm.h"

#include "Platform/core/Application.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

// The numbers of the help map's [Contexts] section.
enum : int {
    // None of these is 0, the value DialogHelpContext returns when no dialog matches, so every
    // listed dialog has a real context.
    hcTemplate = 100,
    hcFind = 101,
    hcFindInFiles = 102,
    hcGoTo = 103,
    hcTagCase = 104,
    hcSyntax = 105,
    hcEntities = 106,
    hcTable = 107,
    hcImage = 108,
    hcPrint = 109,
    hcProject = 110,
    hcOptions = 111,
    hcCompare = 112,
    hcFTP = 113,
    hcScriptParameters = 114,
};

template <class T>
bool IsA(const QWidget* widget)
{
    // dynamic_cast succeeds for T and for any class derived from T, so a derived dialog without an
    // entry of its own matches its base's entry; a null widget gives false.
    return dynamic_cast<const T*>(widget) != nullptr;
}

// invariant: a derived dialog with its own entry is listed before its base, the first match wins.
#define ZU_DIALOG(type, context) TDialogHelpContext{&IsA<type>, #type, context}

} // namespace

const std::vector<TDialogHelpContext>& DialogHelpContexts()
{
    // A function-local static is initialized once, on the first call, and C++ makes that
    // initialization thread-safe; each entry holds IsA of its class and the class's name as a
    // string.
    static const std::vector<TDialogHelpContext> contexts = {
        ZU_DIALOG(TTemplateForm, hcTemplate),
        ZU_DIALOG(TSearchForm, hcFind),
        ZU_DIALOG(TConfirmationForm, hcFind),
        ZU_DIALOG(TExFindForm, hcFindInFiles),
        ZU_DIALOG(TGotoForm, hcGoTo),
        ZU_DIALOG(TTagCaseForm, hcTagCase),
        ZU_DIALOG(TSelectSyntaxForm, hcSyntax),
        ZU_DIALOG(TCharmapForm, hcEntities),
        ZU_DIALOG(TTableExpertForm, hcTable),
        ZU_DIALOG(TGraphicExpertForm, hcImage),
        ZU_DIALOG(TPageSetupForm, hcPrint),
        ZU_DIALOG(TExportForm, hcPrint),
        ZU_DIALOG(TProjectOptionsForm, hcProject),
        ZU_DIALOG(TProjectManagerForm, hcProject),
        ZU_DIALOG(TApplicationOptionsForm, hcOptions),
        ZU_DIALOG(TEnvironmentOptionsForm, hcOptions),
        ZU_DIALOG(TCompareSelectForm, hcCompare),
        ZU_DIALOG(TFTPManagerForm, hcFTP),
        ZU_DIALOG(TFTPAccountForm, hcFTP),
        ZU_DIALOG(TFTPPermissionForm, hcFTP),
        ZU_DIALOG(TFTPExplorerForm, hcFTP),
        ZU_DIALOG(TScriptParametersForm, hcScriptParameters),
    };
    return contexts;
}

#undef ZU_DIALOG

int DialogHelpContext(const QWidget* widget)
{
    // Example: F1 in a widget inside a TGotoForm matches no entry itself, then its parent dialog
    // matches and 103 is returned; the outer loop makes nearer widgets win, the inner one makes
    // earlier entries win at the same widget.
    for (; widget; widget = widget->parentWidget())
        for (const TDialogHelpContext& dialog : DialogHelpContexts())
            if (dialog.Holds(widget))
                return dialog.Context;
    // Reached for a null widget, or when no widget up to the top-level one has an entry.
    return 0;
}

TDialogHelpKey::TDialogHelpKey(QObject* parent) : QObject(parent) {}

bool TDialogHelpKey::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the event go on to its receiver; objects that are not widgets are
    // skipped because the cast below needs a QWidget.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // A KeyPress event is a QKeyEvent, so this cast matches the event's type.
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift+F1, Ctrl+F1 and the like are left to other handlers.
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return false;
    const int context = DialogHelpContext(static_cast<QWidget*>(watched));
    // With no context or no application the key is not taken, so F1 keeps its ordinary handling
    // there.
    if (context == 0 || !Application())
        return false;
    Application()->HelpContext(context);
    // Returning true stops the event, so the focused widget never sees this F1.
    return true;
}
