#pragma once

// QVL_NETWORK_TEST(Suite, Name) { ... } defines a GoogleTest test whose body runs inside a private network
// and mount namespace (see support/NetworkNamespace.h): the test re-executes this test binary for just this
// test under unshare, shows the inner run's output when it fails, and skips with the reason where namespaces
// cannot be made. Inside, the body finds lo up, 198.18.0.0/15 local and every catalogue master host mapped
// to MasterAddress; it starts its own CFakeFarm.

#include "support/NetworkNamespace.h"

#include <gtest/gtest.h>

#include <string>

namespace QvlTest
{

inline void RunNetworkTest(void (*body)())
{
    if (InsidePrivateNamespace())
    {
        std::string error;
        ASSERT_TRUE(SetUpPrivateNetwork(error)) << error;
        body();
        return;
    }
    const std::string unavailable = NamespaceUnavailableReason();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    const ::testing::TestInfo* const test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const SChildResult run =
        RunInPrivateNamespace({SelfExecutable(), filter, "--gtest_color=no"}, std::chrono::seconds(240));
    EXPECT_FALSE(run.timedOut) << "the run inside the namespace took too long:\n" << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    // Exit 0 alone would also come from a filter that matched nothing.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
}

} // namespace QvlTest

#define QVL_NETWORK_TEST(Suite, Name)                                                                        \
    static void Suite##_##Name##_InNamespace();                                                              \
    TEST(Suite, Name)                                                                                        \
    {                                                                                                        \
        ::QvlTest::RunNetworkTest(&Suite##_##Name##_InNamespace);                                            \
    }                                                                                                        \
    static void Suite##_##Name##_InNamespace()
