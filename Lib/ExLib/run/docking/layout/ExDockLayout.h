#pragma once
// Saving and loading the dock layout: every floating form with a dock client or server, and
// everything docked below it, as records under "Forms" in a settings store, kept in an INI
// file such as "docking.dat". Loading never writes the file; saving writes it whole and only
// when the whole layout was taken, so a failure leaves the file as it was.

#include "ExLib/run/storage/ExAppStorage.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

// Windows a load left floating and hidden for its caller to show.
using TDockWindowList = std::vector<QPointer<QWidget>>;

// No window is shown while it is not yet in its place: every form and host is docked hidden and
// shown inside its site. The windows the layout leaves floating and shown are shown at the end,
// or, given `floating`, left hidden and added there (also when the load fails part way).
void LoadDockLayoutFromStorage(TExCustomAppStorage& storage, const std::string& rootPath,
                               TDockWindowList* floating = nullptr);
void SaveDockLayoutToStorage(TExCustomAppStorage& storage, const std::string& rootPath);
// A missing or empty file loads as an empty layout: every form floats as it was.
void LoadDockLayoutFromIniFile(const std::string& fileName, TDockWindowList* floating = nullptr);
void SaveDockLayoutToIniFile(const std::string& fileName);
