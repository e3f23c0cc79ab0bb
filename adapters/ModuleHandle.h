// The library's module handle, kept from the moment the library is loaded. On Linux it is the library's load
// address (as dladdr reports it), from which its file and its resources can be found.
#pragma once

// [main thread] Written once at load (and again, with the same value, by the VST 3 module entry); read after.
extern void* moduleHandle;

// [main thread] The load step: stores handle as moduleHandle for reason 1 (process attach); true for every reason.
bool dllProcessAttach(void* handle, int reason);
