#pragma once
// The whole program run inside a benchmark's process, as a user starts it the first time: on a
// profile of its own in a temporary folder, so that no setting of an earlier run counts.

#include "app/zuProgram.h"

#include "Platform/core/Application.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <string>

// The options of a run whose settings, data and second-start channel lie below `home` (a folder
// path ending in "/").
inline TZentuOptions FreshProfileOptions(const std::string& programFolder, const std::string& home)
{
    TZentuOptions options;
    options.ProgramFolder = programFolder;
    options.AppDataFolder = home + "config/";
    options.DataHomeFolder = home + "data/";
    options.Entry.ChannelPath = home + "channel";
    return options;
}

// An application on the offscreen platform with a fresh profile. A document that was typed into
// closes unsaved; any other question is cancelled.
class TFreshProgram {
public:
    explicit TFreshProgram(const std::string& programFolder)
        : Options(FreshProfileOptions(programFolder, FProfile.path().toStdString() + "/"))
    {
        FApp.MessageBoxHook = [](const TMessageBoxRequest& request) {
            return int((request.Flags & 0x0F) == MB_YESNOCANCEL ? IDNO : IDCANCEL);
        };
    }

    TApplication& App() { return FApp; }
    int Run(const std::string& file) { return RunZentu(FApp, {file}, Options); }

private:
    // invariant: the platform is chosen, and the arguments stand, before the application is made.
    const bool FOffscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    int FArgc = 1;
    char FName[9] = "zentupad";
    char* FArgv[2] = {FName, nullptr};
    TApplication FApp{FArgc, FArgv};
    const QTemporaryDir FProfile;

public:
    const TZentuOptions Options;
};
