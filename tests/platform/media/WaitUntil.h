#pragma once
// Waiting for another thread in media tests without an event loop.
#include <chrono>
#include <thread>

// Polls `done` until it holds; false after 20 s (a hang, not a timing check).
template <class Predicate>
bool waitUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
