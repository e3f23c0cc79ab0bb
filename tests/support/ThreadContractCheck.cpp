// Fails a test binary whose tests broke a thread contract (see framework/ThreadContract.h, and the window layer's
// UI contract in platform/plat_ui.h): the checks count rather than stop the audio thread, and this turns the count
// into failures, naming the test that counted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" long norixThreadContractBreaches() noexcept __attribute__((weak));
extern "C" long norixPlatformThreadContractBreaches() noexcept __attribute__((weak));

namespace {

long breachesSoFar()
{
    return (norixThreadContractBreaches != nullptr ? norixThreadContractBreaches() : 0) +
           (norixPlatformThreadContractBreaches != nullptr ? norixPlatformThreadContractBreaches() : 0);
}

class ThreadContractCheck : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { before_ = breachesSoFar(); }
    void OnTestPartResult(const ::testing::TestPartResult&) override {}
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        if (breachesSoFar() != before_)
            failed_.push_back(std::string(info.test_suite_name()) + "." + info.name());
    }

public:
    std::vector<std::string> failed_;
    long before_ = 0;
};

ThreadContractCheck* g_check = nullptr;

class ThreadContractEnvironment : public ::testing::Environment {
    void TearDown() override
    {
        for (const std::string& test : g_check->failed_)
            ADD_FAILURE() << test << " broke a thread contract (see the lines \"thread contract:\" above)";
    }
};

const bool g_installed = [] {
    g_check = new ThreadContractCheck;
    ::testing::UnitTest::GetInstance()->listeners().Append(g_check);
    ::testing::AddGlobalTestEnvironment(new ThreadContractEnvironment);
    return true;
}();

} // namespace
