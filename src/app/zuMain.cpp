// The program entry and the receiving side of the second-start hand-over.

#include "app/zuMain.h"

#include "app/zuSingleInstance.h"

#include "Platform/core/Application.h"
#include "Platform/files/FileNames.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i] ? argv[i] : "");
    return arguments;
}

namespace {

// why: an exit handler reaches only static storage. True while RunProgram's message loop runs.
std::atomic<bool> LoopRunning{false};

// exit() called from inside the message loop: the display went away (a dropped remote session,
// an X server that died), and the platform plug-in ends the process that way. Left to itself,
// exit() would tear down static objects under windows, dialogs and threads that still use them,
// and one whose teardown reports something in a message box would run the event loop inside
// exit(), which meets the dead display and calls exit() again: the rest is torn down twice.
// With no display nothing can be shown or asked any more; the process ends here, before any of
// that, with the status of a failure.
void EndInsideMessageLoop()
{
    if (!LoopRunning.load())
        return;
    std::fflush(nullptr);
    std::_Exit(1);
}

// Opens the names given, all at once and in order. why: a missing file or a folder is no
// longer skipped without a word; the opening names each one it refuses and why.
void OpenNamedFiles(const std::vector<std::string>& names, const TProgramHooks& hooks)
{
    std::vector<std::string> files;
    for (const std::string& name : names)
        if (!name.empty())
            files.push_back(name);
    if (!files.empty() && hooks.OpenFiles)
        hooks.OpenFiles(files);
}

// What a second start says when the running instance does not take its arguments.
std::string UnreachableInstanceMessage(const std::vector<std::string>& arguments, std::chrono::milliseconds patience)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(patience).count();
    std::string text = "Zentu is already running but did not answer within " + std::to_string(seconds) +
                       " seconds. Wait until it responds or close it, then try again.";
    std::string files;
    for (const std::string& argument : arguments)
        if (!argument.empty())
            files += "\n" + argument;
    if (!files.empty())
        text += "\n\nNot opened:" + files;
    return text;
}

// What a start says when it cannot make sure that no other instance uses its settings.
std::string LockFailedMessage(const std::string& error)
{
    return "Zentu cannot make sure that no other Zentu uses its settings, so it does not start.\n\n" + error;
}

} // namespace

void ReceiveHandOverText(const std::string& text, const TProgramHooks& hooks)
{
    OpenNamedFiles(SplitHandOverText(text), hooks);
    if (hooks.BringToFront)
        hooks.BringToFront();
}

int RunProgram(TApplication& app, const std::vector<std::string>& arguments, const TProgramHooks& hooks,
               const TProgramOptions& options)
{
    const std::string channel =
        options.ChannelPath.empty() ? InstanceChannelPath(options.SettingsFolder) : options.ChannelPath;
    TSingleInstance instance(channel, InstanceLockFileName(options.SettingsFolder));
    // why: the running instance has another current folder, so relative names would miss.
    const std::string text = BuildHandOverText(AbsoluteFileArguments(arguments, GetCurrentDir()));
    const TInstanceRole role = instance.Start(text, options.Patience);
    if (role == TInstanceRole::irHandedOver)
        return 0;
    if (role == TInstanceRole::irLockFailed) {
        app.MessageBox(LockFailedMessage(instance.LockError()), "Zentu", MB_OK | MB_ICONERROR);
        return 1;
    }
    if (role == TInstanceRole::irUnreachable) {
        // why: two instances would write the same settings files over each other.
        app.MessageBox(UnreachableInstanceMessage(arguments, options.Patience), "Zentu", MB_OK | MB_ICONERROR);
        return 1;
    }

    app.Title = "Zentu";
    // Hand-overs that arrive while the main window is still being made wait for it.
    bool ready = false;
    std::vector<std::string> pending;
    instance.Listen([&](const std::string& received) {
        if (ready)
            ReceiveHandOverText(received, hooks);
        else
            pending.push_back(received);
    });

    if (hooks.CreateMainWindow && !hooks.CreateMainWindow())
        return 1;
    if (hooks.CreateModules)
        hooks.CreateModules();
    OpenNamedFiles(arguments, hooks);
    ready = true;
    for (const std::string& received : std::exchange(pending, {}))
        ReceiveHandOverText(received, hooks);
    // invariant: registered after the static objects that start-up makes (the shell library's
    // among them), so at an exit() from inside the loop it runs before their teardown.
    static const bool endHandlerRegistered = std::atexit(EndInsideMessageLoop) == 0;
    (void)endHandlerRegistered;
    LoopRunning = true;
    const struct TLoopEnd {
        ~TLoopEnd() { LoopRunning = false; }
    } loopEnd;
    return app.exec();
}
