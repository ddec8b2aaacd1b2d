#pragma once
// The classic select-directory dialog: a folder is picked from the tree. With sdAllowCreate the
// name of a folder that does not exist may be typed (and new folders made); sdPrompt asks before
// taking such a name, and sdPerformCreate makes the folder once the dialog is confirmed.

#include "Platform/core/Set.h"

#include <QFileDialog>
#include <string>

enum TSelectDirOpt { sdAllowCreate, sdPerformCreate, sdPrompt };
using TSelectDirOpts = TSet<TSelectDirOpt>;

// The dialog of one run.
class TExSelectDirectoryDialog : public QFileDialog {
public:
    TExSelectDirectoryDialog(QWidget* parent, const std::string& title, const std::string& directory,
                             TSelectDirOpts options);
    // Takes the typed or chosen folder: a missing one only with sdAllowCreate, after asking with sdPrompt.
    void accept() override;

private:
    TSelectDirOpts FOptions;
};

// Runs the dialog from `directory`; on confirmation `directory` is the chosen folder, made first
// with sdPerformCreate when it is missing (an Exception when that fails). False (and `directory` unchanged) when cancelled.
bool SelectDirectory(QWidget* parent, const std::string& title, std::string& directory, TSelectDirOpts options);
