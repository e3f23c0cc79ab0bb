/*
 * Answers the effect's host queries with a fixed identity and the latest stored tempo.
 */
#include "host/effects/CHostCallback.h"

#include <cstdio>

namespace Host {

bool CHostCallback::getHostVendorString(char* text)
{
    // The 64 includes the terminator.
    std::snprintf(text, 64, "%s", "OXR");
    return true;
}

bool CHostCallback::getHostProductString(char* text)
{
    std::snprintf(text, 64, "%s", "oxr-render");
    return true;
}

float CHostCallback::getTempo()
{
    // Relaxed order suffices: the tempo publishes no other data.
    return tempo_.load(std::memory_order_relaxed);
}

int CHostCallback::getHostInterface()
{
    return Norix::kHostInterfaceNorix;
}

} // namespace Host
