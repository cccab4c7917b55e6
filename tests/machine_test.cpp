// The machine core: emulated time, clock ticks, errors and program control.
#include <gtest/gtest.h>

#include "services/files.h"
#include "services/machine.h"
#include "services/runner.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

TEST(MachineTime, ClockTicksFireAtTheTimerRate) {
    pc::Machine m;
    m.charge(1000000);
    // 1 s at 1,193,180 / 65,536 Hz = 18.2065 ticks.
    EXPECT_EQ(m.clockTicks(), 18);
    m.charge(pc::clockTickTimeUs(19) - m.now());
    EXPECT_EQ(m.clockTicks(), 19);
}

TEST(MachineTime, HooksRunOnEveryClockTickUntilRemoved) {
    pc::Machine m;
    int calls = 0;
    const auto id = m.addClockHook([&] { ++calls; });
    m.charge(pc::clockTickTimeUs(3));
    EXPECT_EQ(calls, 3);
    m.removeClockHook(id);
    m.charge(pc::clockTickTimeUs(3));
    EXPECT_EQ(calls, 3);
}

TEST(MachineRandom, FollowsTheGeneratorExactly) {
    pc::Machine m;
    m.seedRandom(0);
    // The seed keeps its low byte (5) and takes 0 as its upper 16 bits.
    const double expected = ((5.0 * 214013 + 1744579) - 16777216.0 * std::floor((5.0 * 214013 + 1744579) / 16777216.0)) / 16777216.0;
    EXPECT_FLOAT_EQ(m.randomReal(), static_cast<float>(expected));
}

TEST(MachineErrors, HandlerCatchesOnceThenUnhandledStops) {
    pc::Machine m;
    m.setErrorHandler(true);
    m.setLine(120);
    try {
        m.raise(pc::kFileNotFound);
        FAIL();
    } catch (const pc::MachineError& e) {
        EXPECT_EQ(e.number, 53);
        EXPECT_EQ(e.line, 120);
        EXPECT_TRUE(m.inHandler());
        // An error inside the handler ends the program.
        std::string notice;
        m.setNoticeSink([&](const std::string& n) { notice = n; });
        EXPECT_THROW(m.raise(pc::kBadFileMode), pc::ProgramExit);
        EXPECT_EQ(notice, "Bad file mode in line 120");
    }
}

TEST(MachineDate, DateAndTimeFollowEmulatedTime) {
    pc::MachineConfig config;
    config.startTime = {2026, 12, 31, 23, 59, 58};
    pc::Machine m(config);
    EXPECT_EQ(m.dateText(), "12-31-2026");
    m.charge(2500000 - m.now());  // 23:59:60.5 -> next day
    EXPECT_EQ(m.dateText(), "01-01-2027");
    EXPECT_EQ(m.timeText(), "00:00:01");
}

TEST(MachineHandOff, NeedsTheOtherProgramsExecutableInItsFolder) {
    // The executable is found as the file services find a file: a regular file (or a link to
    // one) of that name in any case.
    struct Case {
        const char* what;
        const char* entry;  // what the folder holds besides a data file
        bool directory;
        bool handsOff;
    };
    const Case cases[] = {
        {"the executable", "bik1", false, true},
        {"its name in other case", "BIK1", false, true},
        {"a folder of that name", "bik1", true, false},
        {"another program only", "PRZR", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::ScratchFolder folder;
        std::ofstream(folder.path() / "GAME1.GME") << "data";
        if (c.directory) std::filesystem::create_directory(folder.path() / c.entry);
        else std::ofstream(folder.path() / c.entry) << "program";
        pc::Machine m;
        m.setProgramFolder(folder.path().string());
        m.setErrorHandler(true);
        bool handedOff = false;
        int error = 0;
        try {
            m.handOff("bik1");
        } catch (const pc::HandOff& h) {
            handedOff = h.program == "bik1";
        } catch (const pc::MachineError& e) {
            error = e.number;
        }
        EXPECT_EQ(handedOff, c.handsOff);
        EXPECT_EQ(error, c.handsOff ? 0 : pc::kFileNotFound);
    }
}

}  // namespace
