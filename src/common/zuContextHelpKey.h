#pragma once
// The editors other than the documents' leave F1 to the program's help and look the word at the
// caret up on Ctrl+F1.

class TCustomSrcEdit;

void MoveContextHelpToCtrlF1(TCustomSrcEdit& editor);
