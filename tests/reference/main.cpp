// The window tests on the reference window system, which needs no display: it is made the window
// system of this process before any test runs.
#include <gtest/gtest.h>

#include "platform/WindowSystemChoice.h"
#include "platform/reference/ReferenceWindowSystem.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    UseWindowSystem(MakeReferenceWindowSystem());
    // Four seconds of refreshes, for the tests that read what each one showed.
    ReferenceDesktop::KeepRefreshes(240);
    return RUN_ALL_TESTS();
}
