// Starting programs and opening documents, and the current user.
//
// Tests point the starter at a double (plat_process_set_starter) so that nothing is run; the starter given
// receives the argument list and answers whether the program started.
#pragma once

#include <cstddef>

using PlatProcessStarter = bool (*)(const char* const* argv, void* user);

// [any thread] Starts argv[0] (looked up in PATH) with the arguments argv[1..] (argv ends with null), without a
// shell and without waiting for it. True when the program was found and started.
bool plat_process_start(const char* const* argv);
// [any thread] Opens a file or address with the program the desktop associates with it (xdg-open). Whether it
// opened is not known.
void plat_open_document(const char* path);
// [test set-up] Replaces the starter; null restores the real one.
void plat_process_set_starter(PlatProcessStarter starter, void* user);

// [any thread] The current user's login name, cut to capacity - 1 bytes. False (out empty) when unknown.
bool plat_user_name(char* out, size_t capacity);
// [any thread] True when the process runs with administrator rights (effective user id 0).
bool plat_user_is_admin();
