// The host tests load the built plug-in library, whose effects set up preset folders and remember their content
// root for the user: this program runs with its home, configuration, data and desktop folders in a sandbox.
#include "tests/support/HomeSandbox.h"

namespace {

::testing::Environment* const g_homeSandbox = ::testing::AddGlobalTestEnvironment(new TestSupport::HomeSandbox);

} // namespace
