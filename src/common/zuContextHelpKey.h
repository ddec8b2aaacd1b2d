#pragma once
// The editors other than the documents' leave F1 to the program's help and look the word at the
// caret up in the PHP manual on Ctrl+F1, as F1 does in a document.

class TCustomSrcEdit;

void MoveContextHelpToCtrlF1(TCustomSrcEdit& editor);
