// The ordered runner behind mksetup's parallel compression.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "builder/parallel.h"

namespace {

struct Jobs {
    size_t count;
    unsigned jobs;
};

class RunInOrderTest : public ::testing::TestWithParam<Jobs> {};

// Later indexes finish first (the early ones sleep longest), yet they are
// taken in order, each after its own work, and every index exactly once.
TEST_P(RunInOrderTest, TakesEveryIndexOnceInOrderAfterItsWork)
{
    const Jobs p = GetParam();
    std::vector<std::atomic<int>> worked(p.count);
    std::vector<size_t> taken;
    std::atomic<int> running{0}, most{0};
    RunInOrder(
        p.count, p.jobs,
        [&](size_t i) {
            int now = ++running;
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {}
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (p.count - i)));
            ++worked[i];
            --running;
        },
        [&](size_t i) {
            EXPECT_EQ(worked[i].load(), 1) << i;
            taken.push_back(i);
        });
    ASSERT_EQ(taken.size(), p.count);
    for (size_t i = 0; i < p.count; ++i) {
        EXPECT_EQ(taken[i], i);
        EXPECT_EQ(worked[i].load(), 1) << i;
    }
    EXPECT_LE(most.load(), int(p.jobs));
    if (p.jobs == 1) {
        EXPECT_EQ(most.load(), p.count ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, RunInOrderTest,
                         ::testing::Values(Jobs{0, 4}, Jobs{1, 4}, Jobs{7, 1}, Jobs{7, 2}, Jobs{12, 4}, Jobs{3, 16}),
                         [](const ::testing::TestParamInfo<Jobs>& info) {
                             return std::to_string(info.param.count) + "_on_" + std::to_string(info.param.jobs);
                         });

// The failure reported is the one a serial run meets first, whatever
// failed earlier on another thread; nothing after it is taken.
TEST(RunInOrder, ThrowsTheFirstFailureInIndexOrder)
{
    struct Case {
        const char* what;
        size_t failWork1, failWork2, failTake;   // count: none
        std::string expected;
        size_t takenBefore;
    };
    const size_t none = 100;
    const Case cases[] = {
        {"two works fail, the later one first", 5, 2, none, "work 2", 2},
        {"a take fails before a later work", 6, none, 3, "take 3", 3},
        {"a work fails before a later take", none, 1, 4, "work 1", 1},
    };
    for (const Case& c : cases) {
        for (unsigned jobs : {1u, 3u}) {
            std::vector<size_t> taken;
            std::string thrown;
            try {
                RunInOrder(
                    8, jobs,
                    [&](size_t i) {
                        // The earlier failure takes longer to happen.
                        if (i == c.failWork2) std::this_thread::sleep_for(std::chrono::milliseconds(30));
                        if (i == c.failWork1 || i == c.failWork2) throw std::runtime_error("work " + std::to_string(i));
                    },
                    [&](size_t i) {
                        if (i == c.failTake) throw std::runtime_error("take " + std::to_string(i));
                        taken.push_back(i);
                    });
            } catch (const std::runtime_error& e) {
                thrown = e.what();
            }
            EXPECT_EQ(thrown, c.expected) << c.what << ", jobs " << jobs;
            EXPECT_EQ(taken.size(), c.takenBefore) << c.what << ", jobs " << jobs;
        }
    }
}

}  // namespace
