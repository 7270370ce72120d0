/*
 * Checks that a class derived from SingletonJOX is built once when eight threads ask for it
 * together, and that a constructor that throws leaves no instance behind, so the next
 * getInstance() builds again. The counters are raised inside the constructors and never reset, so
 * each test needs a class of its own.
 */
#include <core/singleton_jox.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

std::atomic<int> constructions{0};

class Counted : public JOX::SingletonJOX<Counted> {
public:
    Counted()
    {
        ++constructions;
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // widen the race window
    }
};

std::atomic<int> attempts{0};

class FailsOnce : public JOX::SingletonJOX<FailsOnce> {
public:
    FailsOnce()
    {
        // The first attempt reads 0 and throws; the second reads 1 and completes, which leaves the
        // counter at 2.
        if (attempts++ == 0)
            throw std::runtime_error("first construction fails");
    }
};

TEST(Singleton, ConcurrentFirstCallsConstructOneInstance)
{
    std::vector<Counted*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = Counted::getInstance(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(constructions.load(), 1);
    for (Counted* p : seen)
        EXPECT_EQ(p, seen[0]);
}

TEST(Singleton, ThrowingConstructorIsRetriedOnTheNextCall)
{
    EXPECT_THROW(FailsOnce::getInstance(), std::runtime_error);
    FailsOnce* instance = FailsOnce::getInstance();
    EXPECT_NE(instance, nullptr);
    EXPECT_EQ(FailsOnce::getInstance(), instance);
    EXPECT_EQ(attempts.load(), 2);
}

} // namespace
