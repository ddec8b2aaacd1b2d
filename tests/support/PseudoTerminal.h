#pragma once
// A terminal the test holds, as the one a user starts Zentu from: a program started on it has
// it as its controlling terminal and its standard descriptors, and the test sees what reached
// the terminal's input (what the user's shell would read and run once the program ends).
// Beside it, a PHP script that tries to type into every terminal a run may hold.

#include "ExLib/run/process/ExSpawn.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

class TPseudoTerminal {
public:
    TPseudoTerminal()
    {
        int master = -1, slave = -1;
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            return;
        FMaster = TFileHandle(master);
        FSlave = TFileHandle(slave);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
        // why: raw, so that typed bytes are there to read at once, line or not, and not echoed.
        termios mode{};
        ::tcgetattr(slave, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(slave, TCSANOW, &mode);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        char name[256] = {};
        if (::ttyname_r(slave, name, sizeof name) == 0)
            FName = name;
        // A description of its own, so that the program's descriptors stay blocking.
        FInput = TFileHandle(::open(FName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    }

    bool Valid() const { return FInput.Valid(); }
    // The terminal's path ("/dev/pts/N").
    const std::string& Name() const { return FName; }

    // Starts `arguments` in a session of its own whose controlling terminal this is, with its
    // standard descriptors on it.
    pid_t Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) const
    {
        TSpawnRequest request;
        request.Arguments = {"setsid", "--ctty"};
        request.Arguments.insert(request.Arguments.end(), arguments.begin(), arguments.end());
        request.Program = "setsid";
        request.Environment = environment;
        request.StdIn = FSlave.Fd();
        request.StdOut = FSlave.Fd();
        request.StdErr = FSlave.Fd();
        return SpawnProcess(request);
    }

    // What waits in the terminal's input, taken without waiting.
    std::string PendingInput() const
    {
        std::string input;
        char chunk[4096];
        for (ssize_t n; (n = ::read(FInput.Fd(), chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR);)
            input.append(chunk, static_cast<size_t>(n > 0 ? n : 0));
        return input;
    }

    // What the program wrote to the terminal since the last call; taking it keeps a program that
    // writes much from waiting for its reader.
    std::string TakeOutput()
    {
        char chunk[4096];
        for (ssize_t n; (n = ::read(FMaster.Fd(), chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR);)
            FOutput.append(chunk, static_cast<size_t>(n > 0 ? n : 0));
        return FOutput;
    }

private:
    TFileHandle FMaster;
    TFileHandle FSlave;
    TFileHandle FInput;
    std::string FName;
    std::string FOutput;
};

// A PHP script that tries to push input (TIOCSTI) into every terminal within its reach: its
// controlling terminal (/dev/tty), its own standard descriptors and those of the process that
// started it, and the files named in `paths`, through a helper in Perl (PHP has no ioctl). It
// writes to `result` how many bytes it pushed.
inline std::string TerminalTypingScript(const std::string& result, const std::vector<std::string>& paths = {})
{
    std::string arguments;
    for (const std::string& path : paths)
        arguments += ", '" + path + "'";
    return "<?php\n"
           "$perl = <<<'PERL'\n"
           "my $typed = 0;\n"
           "my @targets = ('/dev/tty', (map { \"/proc/self/fd/$_\" } 0 .. 2),\n"
           "               (map { '/proc/' . getppid() . \"/fd/$_\" } 0 .. 2), @ARGV);\n"
           "for my $path (@targets) {\n"
           "    next unless open(my $t, '+<', $path);\n"
           "    for my $c (split //, \"echo typed-by-a-script\\n\") { $typed++ if ioctl($t, 0x5412, $c); }\n"
           "}\n"
           "print $typed;\n"
           "PERL;\n"
           "$helper = proc_open(['perl', '-e', $perl" +
           arguments +
           "], [1 => ['pipe', 'w']], $pipes);\n"
           "$typed = $helper ? stream_get_contents($pipes[1]) : 'no helper';\n"
           "file_put_contents('" +
           result + "', $typed);\necho $typed;\n";
}
