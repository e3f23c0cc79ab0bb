// The user's default locale, as a locale identifier: the primary language in the low 10 bits and the region
// variant above them (0x0409 English (US), 0x0407 German, 0x0C07 German (Austria), 0x040C French, 0x0411
// Japanese).
#pragma once

#include <cstdint>

// Taken from the first non-empty one of LC_ALL, LC_MESSAGES and LANG ("de_DE.UTF-8" gives 0x0407). "C",
// "POSIX", an unset environment and a language not in the table give 0x0409.
uint32_t platUserDefaultLocaleId();

// The identifier of a POSIX locale name such as "de_AT.UTF-8@euro"; 0x0409 for "C", "POSIX", an empty or null
// name and a language not in the table.
uint32_t platLocaleIdFromName(const char* name);
