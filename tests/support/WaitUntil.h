// Waiting for a condition with a deadline, never a fixed sleep.
#pragma once

#include <chrono>
#include <thread>

// Waits, on any thread, until condition holds; false after the timeout.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
