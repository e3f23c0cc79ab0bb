// Makes the compressor effect for the library's plug-in factory, which then drives it only as a Norix::NorixOS.
#pragma once

namespace Norix {
class NorixCallback;
class NorixOS;
} // namespace Norix

// [any thread] A new compressor effect on host (which must outlive it); null when it cannot be made. The caller
// deletes it through its virtual destructor.
Norix::NorixOS* createMBCPlugin(Norix::NorixCallback* host);
