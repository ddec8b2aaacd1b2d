// Context help key of the secondary editors.

#include "common/zuContextHelpKey.h"

#include "app/mainform/zuMainForm.h"

#include "SrcEdit/Source/commands/SrcEditKeyCmds.h"
#include "SrcEdit/Source/view/SrcEdit.h"

#include "Platform/controls/Keys.h"

void MoveContextHelpToCtrlF1(TCustomSrcEdit& editor)
{
    // Searches afresh after each deletion, because deleting shifts the indices; the loop ends once
    // no unmodified F1 binding is left.
    TSrcEditKeyStrokes& keys = editor.Keystrokes();
    for (int index = keys.FindSingleKey(VK_F1, {}); index >= 0; index = keys.FindSingleKey(VK_F1, {}))
        keys.Delete(index);
    // An existing Ctrl+F1 binding is kept rather than added a second time.
    if (keys.FindSingleKey(VK_F1, TShiftState{ssCtrl}) < 0)
        keys.AddBinding(ecContextHelp, VK_F1, TShiftState{ssCtrl});
    // The word goes to the manual lookup only while the main form exists.
    editor.OnContextHelp = [](TObject*, const std::string& word) {
        if (MainForm)
            MainForm->LookUpPHPHelp(word);
    };
}
