#pragma once
// A test that only runs in a child process another test starts (a writer killed at
// random, a second copy of the program): it is registered only when the environment
// variable the parent sets for it is present, so a normal run and the test list
// (CTest's among them) never show it. The parent starts the test executable with
// --gtest_filter=Suite.Name.
//
//   CHILD_TEST(CrashChild, WritesUntilKilled, "TESSORA_CRASH_DB") { ... }

#include <gtest/gtest.h>

#include <QtGlobal>

template <typename Factory>
bool RegisterChildTest(const char* suite, const char* name, const char* variable, const char* file,
                       int line, Factory factory) {
    if (!qEnvironmentVariableIsSet(variable)) return false;
    testing::RegisterTest(suite, name, nullptr, nullptr, file, line, factory);
    return true;
}

#define CHILD_TEST(Suite, Name, Variable)                                                     \
    class Suite##_##Name##_ChildTest : public testing::Test {                                 \
    public:                                                                                   \
        void TestBody() override;                                                             \
    };                                                                                        \
    [[maybe_unused]] static const bool Suite##_##Name##_childRegistered =                     \
        RegisterChildTest(#Suite, #Name, Variable, __FILE__, __LINE__,                        \
                          []() -> testing::Test* { return new Suite##_##Name##_ChildTest; }); \
    void Suite##_##Name##_ChildTest::TestBody()
