/*
 * Checks how a POSIX locale name turns into a numeric locale id, and which environment variable
 * supplies that name for the user. The first test feeds names straight to the mapping. The second
 * goes through the process environment, which all tests share, so its fixture empties the three
 * variables beforehand and restores them afterwards.
 */
#include "platform/plat_locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(PlatLocaleIdFromName, MapsLanguageAndRegion)
{
    // The region matters, as de_AT gives 0x0C07 but de_DE 0x0407, while an encoding or '@' suffix
    // does not. Unknown, empty and null names fall back to 0x0409.
    const struct {
        const char* name;
        uint32_t id;
    } cases[] = {
        {"de_DE.UTF-8", 0x0407}, {"de_AT", 0x0C07},  {"de", 0x0407},         {"ja_JP.UTF-8", 0x0411},
        {"fr_FR@euro", 0x040C},  {"en_US", 0x0409},  {"en_GB.UTF-8", 0x0809}, {"C", 0x0409},
        {"C.UTF-8", 0x0409},     {"POSIX", 0x0409},  {"", 0x0409},           {"xx_YY", 0x0409},
        {nullptr, 0x0409},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platLocaleIdFromName(c.name), c.id) << (c.name ? c.name : "(null)");
}

// Clears the three locale variables for one test and puts them back afterwards.
class PlatUserLocale : public ::testing::Test {
protected:
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            // The value is copied before unsetenv, which may invalidate the pointer getenv
            // returned.
            if (const char* value = std::getenv(kNames[i]))
                saved_[i] = value;
            unsetenv(kNames[i]);
        }
    }
    void TearDown() override
    {
        for (int i = 0; i < 3; ++i) {
            if (saved_[i])
                setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }

private:
    // An empty optional means the variable was unset, which differs from set but empty.
    std::optional<std::string> saved_[3];
};

TEST_F(PlatUserLocale, FirstSetVariableWins)
{
    EXPECT_EQ(platUserDefaultLocaleId(), 0x0409u);
    // Variables are set from the weakest to the strongest, so each new one must override those
    // already there.
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_EQ(platUserDefaultLocaleId(), 0x0411u);
    setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
    EXPECT_EQ(platUserDefaultLocaleId(), 0x040Cu);
    setenv("LC_ALL", "", 1);                       // empty counts as unset
    EXPECT_EQ(platUserDefaultLocaleId(), 0x040Cu);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(platUserDefaultLocaleId(), 0x0407u);
}

} // namespace
