#include "host/common/realtime_pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using std::chrono::microseconds;
using Clock = std::chrono::steady_clock;

// A wall clock that only moves when the test (or the pump, "sleeping") moves it.
struct FakeWall {
    Clock::time_point now{};
    Clock::time_point operator()() const { return now; }
};

// A pump that sleeps on the fake clock. `sliceUs` > 0 makes it wake early, as an event would.
struct FakePump {
    FakeWall& wall;
    pc::Micros sliceUs = 0;
    std::vector<pc::Micros> waitsUs;  // maxWait of every call
    int inputOnCall = 0;              // input arrives during this call (1 = the next one)
    // Whether input arrived during this call.
    bool operator()(microseconds maxWait) {
        waitsUs.push_back(maxWait.count());
        const bool input = inputOnCall > 0 && --inputOnCall == 0;
        const pc::Micros slept = sliceUs > 0 && sliceUs < maxWait.count() ? sliceUs : maxWait.count();
        wall.now += microseconds(slept);
        return input;
    }
};

struct PacedMachine {
    pc::Machine machine;
    FakeWall wall;
    FakePump pump{wall, 0, {}};
    host::RealTimePacer pacer;
    pc::Attachment pacing;
    Clock::time_point start;
    PacedMachine(pc::Micros stepUs = 2000)
        : pacer(
              machine.now(),
              [this](microseconds w) {
                  if (pump(w)) pacer.stopWaiting();
              },
              stepUs, [this] { return wall(); }),
          pacing(machine.attach(pacer)) {
        start = wall.now;
    }
    pc::Micros wallElapsedUs() const { return std::chrono::duration_cast<microseconds>(wall.now - start).count(); }
};

TEST(RealTimePacer, NeverLetsEmulatedTimeRunAheadOfTheWallClock) {
    // Early wake-ups (events arriving) must not let a step through before its time.
    for (pc::Micros slice : {0, 300, 1999}) {
        SCOPED_TRACE(slice);
        PacedMachine m;
        m.pump.sliceUs = slice;
        for (pc::Micros t = 2000; t <= 40000; t += 2000) {
            m.machine.advanceTo(t);
            EXPECT_GE(m.wallElapsedUs(), t);
            // ...and an idle machine waits rather than spinning: never more than one step ahead.
            EXPECT_LE(m.wallElapsedUs(), t + 2000);
        }
    }
}

TEST(RealTimePacer, AnIdleMachineSleepsInWaitsOfOneStep) {
    PacedMachine m;
    // Many small charges, like a program asking for a key in a loop.
    for (int i = 0; i < 400; ++i) m.machine.charge(250);
    ASSERT_FALSE(m.pump.waitsUs.empty());
    int waits = 0;
    for (pc::Micros w : m.pump.waitsUs) {
        if (w > 0) {
            ++waits;
            EXPECT_EQ(w, 2000);
        }
    }
    EXPECT_EQ(waits, 100000 / 2000);
    EXPECT_EQ(m.pacer.stalls(), 0);
}

TEST(RealTimePacer, CatchesUpAShortDelayWithoutWaiting) {
    PacedMachine m;
    m.machine.advanceTo(10000);
    m.pump.waitsUs.clear();
    m.wall.now += microseconds(50000);  // the machine was busy for 50 ms of wall time
    m.machine.advanceTo(100000);
    // The 25 steps that were late run without waiting, then pacing resumes.
    ASSERT_GE(m.pump.waitsUs.size(), 26u);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(m.pump.waitsUs[static_cast<std::size_t>(i)], 0) << i;
    EXPECT_GT(m.pump.waitsUs[25], 0);
    EXPECT_EQ(m.pacer.stalls(), 0);
    EXPECT_GE(m.wallElapsedUs(), 100000);
}

TEST(RealTimePacer, ReAnchorsAfterAStallInsteadOfRacing) {
    PacedMachine m;
    m.machine.advanceTo(10000);
    m.pump.waitsUs.clear();
    const pc::Micros before = m.wallElapsedUs();
    m.wall.now += microseconds(2000000);  // two seconds lost (the process was suspended)
    m.machine.advanceTo(30000);
    EXPECT_EQ(m.pacer.stalls(), 1);
    // One late step, then every further step waits its full period again.
    ASSERT_EQ(m.pump.waitsUs.size(), 10u);
    EXPECT_EQ(m.pump.waitsUs[0], 0);
    for (std::size_t i = 1; i < m.pump.waitsUs.size(); ++i) EXPECT_EQ(m.pump.waitsUs[i], 2000) << i;
    EXPECT_EQ(m.wallElapsedUs(), before + 2000000 + 18000);
}

TEST(RealTimePacer, ALongerStepWaitsLongerWithoutDrifting) {
    PacedMachine m;
    m.machine.advanceTo(10000);
    m.pump.waitsUs.clear();
    m.pacer.setStepUs(10000);
    m.machine.advanceTo(100000);
    // The step already scheduled (12 ms) keeps its 2 ms; then waits of 10 ms: 22, 32, ... 92 ms.
    ASSERT_EQ(m.pump.waitsUs.size(), 9u);
    EXPECT_EQ(m.pump.waitsUs[0], 2000);
    for (std::size_t i = 1; i < m.pump.waitsUs.size(); ++i) EXPECT_EQ(m.pump.waitsUs[i], 10000) << i;
    EXPECT_EQ(m.wallElapsedUs(), 92000);
}

TEST(RealTimePacer, AShorterStepBringsTheScheduledStepNearer) {
    PacedMachine m(10000);
    m.machine.advanceTo(10000);
    // A sound starts during the 10 ms step: the step already scheduled for 20 ms comes at 12 ms.
    m.pacer.setStepUs(2000);
    EXPECT_EQ(m.pacer.nextEventUs(), 12000);
    m.pump.waitsUs.clear();
    m.machine.advanceTo(20000);
    EXPECT_EQ(m.pump.waitsUs, (std::vector<pc::Micros>{2000, 2000, 2000, 2000, 2000}));
    EXPECT_EQ(m.wallElapsedUs(), 20000);
}

TEST(RealTimePacer, WaitsForAVisibleMomentWithinAStep) {
    PacedMachine m;
    m.machine.advanceTo(10000);
    // The program runs ahead to 11.3 ms within its step, then marks its tick: the wait ends at
    // that moment, not at the step's end; a moment already past does not wait at all.
    m.pump.waitsUs.clear();
    m.pacer.waitUntil(11300);
    EXPECT_EQ(m.pump.waitsUs, (std::vector<pc::Micros>{1300}));
    EXPECT_EQ(m.wallElapsedUs(), 11300);
    m.pacer.waitUntil(11000);
    EXPECT_EQ(m.pump.waitsUs.size(), 1u);
}

TEST(RealTimePacer, InputEndsTheWaitAndTheNextStepMakesUpForIt) {
    PacedMachine m(10000);
    m.machine.advanceTo(10000);
    EXPECT_EQ(m.wallElapsedUs(), 10000);
    // A key arrives 3 ms into the next 10 ms wait: the program goes on at once...
    m.pump.sliceUs = 3000;
    m.pump.inputOnCall = 1;
    m.machine.advanceTo(20000);
    EXPECT_EQ(m.wallElapsedUs(), 13000);
    // ...and the step after that waits until the wall clock has caught up again.
    m.machine.advanceTo(30000);
    EXPECT_EQ(m.wallElapsedUs(), 30000);
}

TEST(RealTimePacer, APumpThatSwitchesOffEndsTheRunAndLeavesTheMachineUsable) {
    pc::Machine machine;
    int calls = 0;
    FakeWall wall;
    host::RealTimePacer pacer(
        machine.now(),
        [&](microseconds w) {
            wall.now += w;
            if (++calls == 3) throw pc::PowerOff{0};
        },
        2000, [&] { return wall(); });
    const pc::Attachment pacing = machine.attach(pacer);
    EXPECT_THROW(machine.advanceTo(100000), pc::PowerOff);
    // The step that threw is not repeated; time can move on.
    const pc::Micros next = pacer.nextEventUs();
    EXPECT_GT(next, machine.now());
    machine.advanceTo(next);
    EXPECT_EQ(calls, 4);
}

TEST(RealTimePacer, WaitsForTheRealClock) {
    pc::Machine machine;
    int pumps = 0;
    host::RealTimePacer pacer(machine.now(), [&](microseconds w) {
        ++pumps;
        std::this_thread::sleep_for(w);
    });
    const pc::Attachment pacing = machine.attach(pacer);
    const auto start = Clock::now();
    machine.advanceTo(20000);
    EXPECT_GE(Clock::now() - start, microseconds(20000));
    EXPECT_GE(pumps, 10);
}

}  // namespace
