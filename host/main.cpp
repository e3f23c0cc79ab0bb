// oxr-render: renders an audio file, or the built-in demo signal, through the OXR multiband compressor and
// prints what it measured. See --help.
#include "host/HostApp.h"

#include <iostream>

int main(int argc, char** argv)
{
    return Host::runHost(argc, argv, std::cout, std::cerr, Host::loadEffect);
}
