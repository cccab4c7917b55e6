// The machine core: emulated time, clock ticks, errors and program control.
#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "services/files.h"
#include "services/machine.h"
#include "services/runner.h"
#include "support/scratch_folder.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    const double expected =
        ((5.0 * 214013 + 1744579) - 16777216.0 * std::floor((5.0 * 214013 + 1744579) / 16777216.0)) / 16777216.0;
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

// A time source that notes when it ran, every `periodUs`.
class Every final : public pc::TimeSource {
public:
    explicit Every(pc::Micros periodUs) : periodUs_(periodUs), next_(periodUs) {}
    pc::Micros nextEventUs() const override { return next_; }
    void onTime(pc::Micros now) override {
        ran.push_back(now);
        next_ = now + periodUs_;
    }
    std::vector<pc::Micros> ran;

private:
    pc::Micros periodUs_;
    pc::Micros next_;
};

TEST(MachineAttachments, AThingStaysAttachedAsLongAsItsHandle) {
    pc::Machine m;
    Every source(1000);
    {
        pc::Attachment attached = m.attach(source);
        m.charge(2000);
        // A handle moves; only the last holder detaches.
        pc::Attachment moved = std::move(attached);
        EXPECT_FALSE(attached.attached());
        m.charge(1000);
    }
    m.charge(5000);
    EXPECT_EQ(source.ran, (std::vector<pc::Micros>{1000, 2000, 3000}));
}

TEST(MachineAttachments, AListenerMayDropItsOwnHandleAndAHandleMayOutliveTheMachine) {
    std::optional<pc::Attachment> kept;
    {
        pc::Machine m;
        int calls = 0, otherCalls = 0;
        std::optional<pc::Attachment> self;
        self = m.onProgramTick([&] {
            ++calls;
            self.reset();
        });
        const pc::Attachment other = m.onProgramTick([&] { ++otherCalls; });
        m.markProgramTick();
        m.markProgramTick();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(otherCalls, 2);
        kept = m.onProgramTick([] {});
    }
    kept.reset();  // the machine is gone: nothing to detach from
    EXPECT_FALSE(kept.has_value());
}

TEST(MachineHandOff, TheOtherProgramMustBeInTheProgramFolderUnlessEveryProgramIsAccepted) {
    // The executable is found as the file services find a file: a regular file (or a link to
    // one) of that name in any case; a folder of that name is none.
    testing_support::ScratchFolder folder;
    testing_support::writeBytes(folder.path() / "PRZR", "");
    std::filesystem::create_directory(folder.path() / "bik1");
    const auto handOff = [&](const std::function<void(pc::Machine&)>& setUp, const std::string& program) {
        pc::Machine m;
        setUp(m);
        std::string notice;
        m.setNoticeSink([&](const std::string& n) { notice = n; });
        try {
            m.handOff(program);
        } catch (const pc::HandOff& h) {
            return "hand-off to " + h.program;
        } catch (const pc::ProgramExit&) {}
        return notice;
    };
    const auto inFolder = [&](pc::Machine& m) { m.setProgramFolder(folder.path().string()); };
    EXPECT_EQ(handOff(inFolder, "przr"), "hand-off to przr");
    EXPECT_EQ(handOff(inFolder, "bik1"), "File not found in line 0");
    EXPECT_EQ(handOff([](pc::Machine& m) { m.acceptEveryProgram(); }, "bik1"), "hand-off to bik1");
}

}  // namespace
