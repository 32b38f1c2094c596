#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/media/LatestValue.h"

using orv::media::LatestValue;

TEST(LatestValue, TheReaderSeesTheLastValueWritten) {
    LatestValue<int> value(7);
    EXPECT_EQ(value.read(), 7);
    EXPECT_EQ(value.read(), 7);
    value.write(1);
    EXPECT_EQ(value.read(), 1);
    // Writes the reader did not see in between are skipped; a read without a new write keeps the last.
    for (int v : {2, 3, 4, 5}) value.write(v);
    EXPECT_EQ(value.read(), 5);
    EXPECT_EQ(value.read(), 5);
    value.write(6);
    value.write(8);
    EXPECT_EQ(value.read(), 8);
    value.write(9);
    EXPECT_EQ(value.read(), 9);
}

TEST(LatestValue, AReaderOnAnotherThreadNeverSeesAHalfWrittenOrOlderValue) {
    // Each value is a run of one number, as long as the number: a read that
    // caught a slot while it was written would show a mix or a wrong length.
    LatestValue<std::vector<int>> value(std::vector<int>{});
    constexpr int last = 20000;
    std::thread writer([&] {
        for (int n = 1; n <= last; ++n) value.write(std::vector<int>(static_cast<std::size_t>(n % 97 + 1), n));
    });
    int seen = 0, torn = 0, backwards = 0;
    while (seen < last) {
        const std::vector<int>& now = value.read();
        if (now.empty()) continue;
        const int n = now.front();
        if (now.size() != static_cast<std::size_t>(n % 97 + 1) || now.back() != n) ++torn;
        if (n < seen) ++backwards;
        seen = n;
    }
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(backwards, 0);
}
