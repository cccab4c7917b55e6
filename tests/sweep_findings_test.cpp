// Faults the sweeps found, each kept as the sweep over the span of the state or the sequence
// that first showed it (every poll point of it, or both ends of a long one), with the key that
// showed it. They must stay mended: every trial ends well.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/lines.h"
#include "sweep/sweep.h"

namespace {

struct Finding {
    const char* label;
    const char* scenario;           // a state of the key sweep or a sequence of the power cuts
    std::vector<std::string> keys;  // empty: the power-cut sweep
    const char* fault;              // what it showed before the mend
};

void PrintTo(const Finding& f, std::ostream* os) { *os << f.label; }

class SweepFindings : public ::testing::TestWithParam<Finding> {};

TEST_P(SweepFindings, EveryTrialEndsWell) {
    const Finding& f = GetParam();
    sweep::Options options;
    options.playFolder = PRISM_PLAY_DIR;
    options.only = {f.scenario};
    options.keys = f.keys;
    options.points = 60;
    if (f.keys.empty()) {
        options.keyTrials = 0;
    } else {
        options.cutTrials = 0;
    }
    const sweep::Report report = sweep::runSweep(options);
    // A name may be both a state and a sequence (the quit path): the one this finding sweeps.
    EXPECT_EQ(f.keys.empty() ? report.sequences : report.states, 1) << "the span is no longer reached";
    EXPECT_GT(report.keyTrials + report.cuts, 0);
    EXPECT_TRUE(report.failures.empty()) << "once: " << f.fault << "\n" << testing_support::joined(report.failures);
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, SweepFindings,
    ::testing::Values(
        Finding{"SkipAtTheClosingScreen",
                "intro-closing",
                {"F10"},
                "the skip thrown where nothing caught it: the loader aborted"},
        Finding{"CutDuringTheTopTenRewrite",
                "top-ten-merge",
                {},
                "the table left only as its .BKG, which the next game over replaced"},
        Finding{"CutWhileTheRecordsAreCreated",
                "sign-in-creates-records",
                {},
                "USER.DAT left as its end byte alone, read as 26 players of zeros"},
        Finding{"CutBetweenTheRecordAndItsCount",
                "new-player-saved",
                {},
                "the header counting a player whose record was never written"},
        Finding{"CutWhileTheHandOffFileIsWritten", "hand-off-written", {}, "an empty CHAIN.DAT"},
        Finding{"CutWhileTheCalibrationIsSaved", "stick-saved", {}, "STICK.DAT empty: the calibration lost"},
        Finding{"QuitWhileThePlayerIsSaved", "hand-off", {"F6"}, "a count without its player's record"},
        Finding{"StartAsTheLoaderQuits",
                "loader-quit",
                {"F5"},
                "F5 taken at the quit's first step started the game instead of the quit"},
        Finding{"QuitWhileTheCalibrationIsSaved", "calibration-save", {"F6"}, "STICK.DAT empty"},
        Finding{"RestartAtTheEndMenusLastMoment",
                "end-menu",
                {"1"},
                "a 1 pressed behind the route's own 3, still unread, counted as a restart: the 3 quit first"},
        Finding{"PauseAndGameOverInsideTheQuit",
                "quit-path",
                {"F1", "F2"},
                "a pause prompt that F3 could not answer; a game over ending on \"File not found in line 7300\""}),
    [](const ::testing::TestParamInfo<Finding>& testCase) { return std::string(testCase.param.label); });

}  // namespace
