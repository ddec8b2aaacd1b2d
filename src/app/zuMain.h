#pragma once
// The program entry: the single-instance check first; a second start hands its arguments to
// the running instance and ends; the first start creates the main window and the modules,
// opens the files named on its command line and runs the message loop.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class TApplication;

// What the entry needs of the main window and the modules.
struct TProgramHooks {
    // Creates the main window; false when a start-up check failed and the program must end.
    std::function<bool()> CreateMainWindow;
    // Creates the server, FTP and editor modules, in this order.
    std::function<void()> CreateModules;
    // Opens local files as documents in order (or activates the ones that show them); names
    // that are no file are refused with one message that says why for each.
    std::function<void(const std::vector<std::string>& paths)> OpenFiles;
    // Restores the main window when minimised and brings it to the front.
    std::function<void()> BringToFront;
};

struct TProgramOptions {
    // The folder of the settings that one instance at a time may use; the instance lock lives
    // in it.
    std::string SettingsFolder;
    std::string ChannelPath; // "" for InstanceChannelPath(SettingsFolder)
    // How long a second start keeps trying to hand its arguments to the running instance
    // before it says so and ends. Long: a busy instance (a long search, a slow disk) still gets
    // them, and the second start never runs beside it over the same settings files.
    std::chrono::milliseconds Patience{60000};
};

// The command-line arguments after the program name, as bytes.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Runs the program and returns its exit code. When another instance holds the instance lock but
// does not take the arguments in time, or the lock cannot be made or checked, this start tells
// the user (a message box) and ends with exit code 1; a start whose predecessor ended, however
// it ended, becomes the first instance.
int RunProgram(TApplication& app, const std::vector<std::string>& arguments, const TProgramHooks& hooks,
               const TProgramOptions& options = {});

// The first instance's side of a hand-over: opens each non-empty line, in order (the opening
// refuses what is no file, saying so); then brings the main window to the front (also for no lines).
void ReceiveHandOverText(const std::string& text, const TProgramHooks& hooks);
