#include "SelectedTests.h"

#include <string_view>

#include <gtest/gtest.h>

bool RunsTestsFrom(std::initializer_list<std::string_view> places)
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int suite = 0; suite < unit.total_test_suite_count(); ++suite) {
        const ::testing::TestSuite& tests = *unit.GetTestSuite(suite);
        for (int test = 0; test < tests.total_test_count(); ++test) {
            const ::testing::TestInfo& info = *tests.GetTestInfo(test);
            if (!info.should_run())
                continue;
            const std::string_view file = info.file();
            for (const std::string_view place : places)
                if (file.find(place) != std::string_view::npos)
                    return true;
        }
    }
    return false;
}
