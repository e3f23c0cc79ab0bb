// oxr-render: renders an audio file, or the built-in demo signal, through the OXR multiband compressor and
// prints what it measured. See --help.
#include "host/HostApp.h"
#include "host/audio/SignalCleanup.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A reader that goes away (oxr-render -o - | head) makes the write fail, which is reported.
    std::signal(SIGPIPE, SIG_IGN);
    // Ctrl-C, kill or a closed terminal end a render without leaving its temporary files.
    Host::installSignalCleanup();
    Host::HostConsole console;
    console.progress = ::isatty(STDERR_FILENO) != 0;
    return Host::runHost(argc, argv, std::cout, std::cerr, Host::loadEffect, console);
}
