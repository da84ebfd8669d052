// Whether this run of a test binary will run a test from a given part of the sources, for the
// binary's main to start what only those tests need (a display server, a compositor) and leave it
// unstarted where the filter takes none of them.
#pragma once

#include <initializer_list>
#include <string_view>

// True where a test selected to run was defined in a file whose path holds one of `places`
// ("/tests/window/", "/tests/reference/channel_test.cpp"). Valid from a global test
// environment's SetUp on, once the filter has chosen.
bool RunsTestsFrom(std::initializer_list<std::string_view> places);
