// The adapters tests load the built plug-in library, whose effects set up preset folders and remember their content
// root for the user: this program runs with its home, configuration, data and desktop folders in a sandbox. It
// holds no test, so the ThreadSanitizer build, which compiles only the two-thread tests and their helpers, has the
// sandbox too.
#include "tests/support/HomeSandbox.h"

namespace {

::testing::Environment* const g_homeSandbox = ::testing::AddGlobalTestEnvironment(new TestSupport::HomeSandbox);

} // namespace
