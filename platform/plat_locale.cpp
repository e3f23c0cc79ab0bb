/*
 * Maps POSIX locale names to numeric locale identifiers through two constant tables, trying
 * language with territory first and the language alone second. The user's default picks one
 * environment value and sends it through the same lookup. That choice is final: a non-empty value
 * with an unknown language gives English (US), and the later variables are not tried.
 */
#include "platform/plat_locale.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kEnglishUs = 0x0409;

struct Language {
    const char* code;        // ISO 639-1
    uint32_t primary;        // primary language id
};

struct Region {
    const char* code;        // ISO 639-1 language and ISO 3166 territory
    uint32_t localeId;
};

constexpr Language kLanguages[] = {
    {"en", 0x09}, {"de", 0x07}, {"fr", 0x0C}, {"ja", 0x11}, {"es", 0x0A}, {"it", 0x10}, {"nl", 0x13},
};

// Regions whose identifier differs from the language's default (sub-language 1).
constexpr Region kRegions[] = {
    {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"de_CH", 0x0807}, {"de_AT", 0x0C07},
    {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"es_MX", 0x080A}, {"it_CH", 0x0810},
    {"nl_BE", 0x0813},
};

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

} // namespace

// The letter tests run left to right and stop at the terminator, so a short name is not read past
// its end.
uint32_t platLocaleIdFromName(const char* name)
{
    // language[_TERRITORY][.codeset][@modifier]; only a two-letter language is looked up.
    if (name == nullptr || !isAlpha(name[0]) || !isAlpha(name[1]) || isAlpha(name[2]))
        return kEnglishUs;
    // Case is folded to the tables' form because strcmp is exact: "DE_at" is looked up as "de_AT".
    const char language[3] = {lower(name[0]), lower(name[1]), '\0'};

    if (name[2] == '_' && isAlpha(name[3]) && isAlpha(name[4]) && !isAlpha(name[5])) {
        const char region[6] = {language[0], language[1], '_', upper(name[3]), upper(name[4]), '\0'};
        for (const Region& r : kRegions)
            if (std::strcmp(r.code, region) == 0)
                return r.localeId;
    }
    // A territory without a row in kRegions ends up here: "fr_LU" gives 0x0400 | 0x0C = 0x040C.
    for (const Language& l : kLanguages)
        if (std::strcmp(l.code, language) == 0)
            return 0x0400 | l.primary;
    return kEnglishUs;
}

uint32_t platUserDefaultLocaleId()
{
    static const char* const kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* variable : kVariables) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return platLocaleIdFromName(value);
    }
    return kEnglishUs;
}
