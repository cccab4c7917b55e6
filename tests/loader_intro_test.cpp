// The loader's title screen and intro: what they show, how long the title stays, the intro's
// tones, bursts and rays, the skip key, the sound key, and the menu keys during the intro.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/common/screen_reader.h"
#include "loader/game_handoff.h"
#include "loader/title_intro.h"
#include "scripts/presentation/presentation_rig.h"
#include "support/endings.h"

namespace {

using presentation::Ending;
using presentation::LoaderRig;
using loader::IntroPhase;

// ---- Title screen ------------------------------------------------------------------------------

// The attribute of a cell of the 40-column text page.
std::uint8_t attributeAt(const pc::Machine& m, int row, int column) {
    return m.adapter.memory().get(((row - 1) * 40 + (column - 1)) * 2 + 1);
}

TEST(TitleScreen, ShowsTheFrameTheNameTheNoticeAndTheCredits) {
    LoaderRig rig;
    EXPECT_EQ(rig.run([&] { loader::showTitleScreen(rig.l); }).kind, Ending::Returned);

    const std::string top = "\xC9" + std::string(34, '\xCD') + "\xBB";
    const std::string side = "\xBA" + std::string(34, ' ') + "\xBA";
    const std::string bottom = "\xC8" + std::string(34, '\xCD') + "\xBC";
    EXPECT_EQ(rig.row(1), "  " + top + "  ");
    std::string trademark = side;
    trademark.replace(26, 2, "tm");
    EXPECT_EQ(rig.row(2), "  " + trademark + "  ");
    EXPECT_EQ(rig.textAt(2, 29, 2), "tm");
    EXPECT_EQ(rig.row(3), "  \xBA" + std::string(12, ' ') + "Prism Racer" + std::string(11, ' ') + "\xBA  ");
    EXPECT_EQ(rig.row(4), "  " + side + "  ");
    EXPECT_EQ(rig.row(5), "  " + bottom + "  ");
    EXPECT_EQ(attributeAt(rig.m, 1, 3), 9);
    EXPECT_EQ(attributeAt(rig.m, 3, 16), 12);
    EXPECT_EQ(attributeAt(rig.m, 3, 26), 12);

    // The notice: rows 7-23 in bright white, the blank lines where they belong; nothing
    // reaches column 40, where a line would wrap.
    const std::string blankRow(40, ' ');
    for (int row : {8, 10, 12, 16, 17}) EXPECT_EQ(rig.row(row), blankRow) << "row " << row;
    for (int row : {7, 9, 11, 18, 19, 20, 21, 22, 23}) {
        EXPECT_NE(rig.row(row).find_first_not_of(' '), std::string::npos) << "row " << row;
        EXPECT_EQ(rig.row(row)[39], ' ') << "row " << row;
        const int first = static_cast<int>(rig.row(row).find_first_not_of(' ')) + 1;
        EXPECT_EQ(attributeAt(rig.m, row, first), 15) << "row " << row;
    }
    EXPECT_EQ(rig.row(24), blankRow);

    // The credits: every label ends at column 21, every name starts at 22.
    struct Credit {
        int row;
        std::string label, name;
    };
    const Credit credits[] = {{13, "Programmed by: ", "Gideon P. Whitcomb"},
                              {14, "Documentation by: ", "Ira M. Caldwell"},
                              {15, "Concept by: ", "Alvina T. Marsden"}};
    for (const Credit& c : credits) {
        const int labelColumn = 22 - static_cast<int>(c.label.size());
        EXPECT_EQ(rig.row(c.row), std::string(static_cast<std::size_t>(labelColumn - 1), ' ') + c.label + c.name +
                                      std::string(40 - 21 - c.name.size(), ' '));
        EXPECT_EQ(attributeAt(rig.m, c.row, labelColumn), 15);
        EXPECT_EQ(attributeAt(rig.m, c.row, 21), 15);
        EXPECT_EQ(attributeAt(rig.m, c.row, 22), 10);
        EXPECT_EQ(attributeAt(rig.m, c.row, 21 + static_cast<int>(c.name.size())), 10);
    }
    EXPECT_EQ(rig.m.text.textAttribute(), 15);  // bright white again afterwards
}

// Five changes of the clock's seconds, whenever within a second the title starts; typed keys
// do not shorten it. The seconds of the time of day are rounded from hundredths, so they change
// at every half second.
TEST(TitleScreen, StaysFourToFiveSecondsWhateverTheKeys) {
    const pc::Micros startsUs[] = {0, 250'000, 495'000, 505'000, 990'000, 1'499'000};
    for (const pc::Micros startUs : startsUs) {
        for (const bool typing : {false, true}) {
            LoaderRig rig;
            rig.m.advanceTo(startUs);
            const pc::Micros from = rig.m.now();
            if (typing) {
                for (pc::Micros at = 100'000; at < 4'000'000; at += 500'000) {
                    rig.later(at, [&rig] { rig.press(testing_support::kEnter); });
                    rig.later(at + 1000, [&rig] { rig.press(testing_support::kF10); });
                }
            }
            EXPECT_EQ(rig.run([&] { loader::showTitleScreen(rig.l); }).kind, Ending::Returned);
            const pc::Micros shownUs = rig.m.now() - from;
            EXPECT_GE(shownUs, 4'000'000) << "start " << startUs << (typing ? " typing" : "");
            // Five seconds at most from the moment the wait notes the time, which comes after
            // the drawing.
            EXPECT_LE(shownUs, 5'100'000) << "start " << startUs << (typing ? " typing" : "");
        }
    }
}

// ---- Intro ---------------------------------------------------------------------------------------

struct Ray {
    int dx, dy;
};

// Records what the intro reports, and lets a test act when a phase begins.
class Recorder final : public loader::IntroWatcher {
public:
    explicit Recorder(pc::Machine& m) : m_(m) {}
    void phaseBegins(IntroPhase phase) override {
        phases.push_back(phase);
        phaseTimesUs.push_back(m_.now());
        if (onPhase) onPhase(phase);
    }
    void burstBegins(int size) override { burstSizes.push_back(size); }
    void ray(int dx, int dy) override { rays.push_back({dx, dy}); }

    std::vector<IntroPhase> phases;
    std::vector<pc::Micros> phaseTimesUs;
    std::vector<int> burstSizes;
    std::vector<Ray> rays;
    std::function<void(IntroPhase)> onPhase;

private:
    pc::Machine& m_;
};

// The divisors of the tones the speaker started, in order.
std::vector<std::uint32_t> toneDivisors(const testing_support::SpeakerRecorder& speaker) {
    std::vector<std::uint32_t> divisors;
    for (const auto& change : speaker.changes) {
        if (change.sounding) divisors.push_back(change.divisor);
    }
    return divisors;
}

const std::vector<IntroPhase> kAllPhases = {IntroPhase::SetUp, IntroPhase::BikeAndMissile, IntroPhase::Letters,
                                            IntroPhase::Bursts, IntroPhase::Closing};

TEST(Intro, RunsItsPhasesWithTheirTonesAndEndsWithTheGame) {
    LoaderRig rig;
    Recorder watch(rig.m);
    std::array<std::string, 25> closing;
    watch.onPhase = [&](IntroPhase phase) {
        if (phase == IntroPhase::Closing) rig.later(1'000'000, [&] { closing = host::screenText(rig.m); });
    };
    const pc::Micros startUs = rig.m.now();
    const Ending ending = rig.run([&] { loader::playIntro(rig.l, &watch); });
    EXPECT_EQ(ending.kind, Ending::HandOff);
    EXPECT_EQ(ending.program, "bik1");
    EXPECT_EQ(watch.phases, kAllPhases);

    // 27 passes of bike and missile: two tones a pass, the last pass leaving after its first.
    std::vector<std::uint32_t> expected;
    for (int pass = 1; pass <= 27; ++pass) {
        expected.push_back(20000);
        if (pass < 27) expected.push_back(41536);
    }
    // The nine letter steps, one tone higher each.
    for (std::uint32_t divisor = 18700; divisor <= 24300; divisor += 700) expected.push_back(divisor);
    const std::vector<std::uint32_t> divisors = toneDivisors(rig.speaker);
    ASSERT_EQ(divisors.size(), expected.size() + 213);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), divisors.begin()));
    // One tone per spark, from the random numbers: 16000 to 32000.
    for (std::size_t i = expected.size(); i < divisors.size(); ++i) {
        EXPECT_GE(divisors[i], 16000u);
        EXPECT_LE(divisors[i], 32000u);
    }
    // The closing screen silences the last spark's tone, and nothing sounds after it.
    ASSERT_FALSE(rig.speaker.changes.empty());
    EXPECT_FALSE(rig.speaker.changes.back().sounding);
    EXPECT_GE(rig.speaker.changes.back().at, watch.phaseTimesUs.back());

    EXPECT_EQ(closing[0].substr(3, 35), "Meridian Ledger Press Ltd. presents");
    EXPECT_EQ(closing[21].substr(18, 3), "by:");
    EXPECT_EQ(closing[23].substr(6, 28), "Bluestream Software Workshop");

    // Paced by its own work: a few seconds of each phase, about three on the closing screen.
    const pc::Micros closingUs = rig.m.now() - watch.phaseTimesUs.back();
    EXPECT_GT(closingUs, 2'500'000);
    EXPECT_LT(rig.m.now() - startUs, 60'000'000);
}

// Light blue with the bright palette 0 on an RGB monitor; black with the bright palette 1 on a
// composite one. The bursts come back to the same colours after the letters' backgrounds.
TEST(Intro, TheColoursFollowTheMonitorType) {
    struct Case {
        loader::Int rgbMonitor;
        std::uint8_t colourSelect;  // port 0x3D9: background, intensity 0x10, palette 1 0x20
    };
    for (const Case c : {Case{loader::kTrue, 0x19}, Case{loader::kFalse, 0x30}}) {
        LoaderRig rig;
        rig.l.state.rgbMonitor = c.rgbMonitor;
        Recorder watch(rig.m);
        std::vector<int> modes;
        std::vector<std::uint8_t> selects;
        watch.onPhase = [&](IntroPhase phase) {
            if (phase == IntroPhase::BikeAndMissile || phase == IntroPhase::Closing) {
                modes.push_back(rig.m.adapter.screenMode());
                selects.push_back(rig.m.adapter.colourSelect());
            }
        };
        EXPECT_EQ(rig.run([&] { loader::playIntro(rig.l, &watch); }).kind, Ending::HandOff);
        EXPECT_EQ(modes, (std::vector<int>{1, 1}));
        EXPECT_EQ(selects, (std::vector<std::uint8_t>{c.colourSelect, c.colourSelect})) << "rgb " << c.rgbMonitor;
    }
}

TEST(Intro, SixBurstsOf213SparksOfTwoRaysEveryFourthOffsetTheOtherWay) {
    LoaderRig rig;
    Recorder watch(rig.m);
    EXPECT_EQ(rig.run([&] { loader::playIntro(rig.l, &watch); }).kind, Ending::HandOff);

    EXPECT_EQ(watch.burstSizes, (std::vector<int>{5, 10, 15, 20, 25, 30}));
    ASSERT_EQ(watch.rays.size(), 2u * 213u);
    const int sparksPerBurst[] = {23, 28, 33, 38, 43, 48};
    std::size_t spark = 0;  // counted across the bursts
    for (int burst = 0; burst < 6; ++burst) {
        const int size = watch.burstSizes[static_cast<std::size_t>(burst)];
        for (int i = 0; i < sparksPerBurst[burst]; ++i, ++spark) {
            const Ray first = watch.rays[2 * spark];
            const Ray second = watch.rays[2 * spark + 1];
            // Upward, at most 4.5 x size to either side and 7 x size up.
            EXPECT_LE(std::abs(first.dx) * 2, 9 * size) << "spark " << spark;
            EXPECT_LE(first.dy, 0) << "spark " << spark;
            EXPECT_GE(first.dy, -7 * size) << "spark " << spark;
            const int offset = (spark + 1) % 4 == 0 ? 2 : -2;
            EXPECT_EQ(second.dx, first.dx + offset) << "spark " << spark;
            EXPECT_EQ(second.dy, first.dy + offset) << "spark " << spark;
        }
    }
    EXPECT_EQ(spark, 213u);
}

TEST(Intro, WithTheSoundOffNothingSounds) {
    LoaderRig rig;
    rig.l.state.soundOn = loader::kFalse;
    EXPECT_EQ(rig.run([&] { loader::playIntro(rig.l); }).program, "bik1");
    EXPECT_TRUE(toneDivisors(rig.speaker).empty());
}

// F1 and F6 keep the menu's handlers; F2, F3, F4, F7 and F8 do nothing during the intro. The
// stand-in handlers below do what the menu's would.
TEST(Intro, TheSoundKeyActsAtTheNextToneAndTheOtherMenuKeysAreOff) {
    LoaderRig rig;
    auto& in = rig.m.input;
    in.setKeyHandler(1, [&rig] {
        rig.l.state.soundOn = rig.l.state.soundOn != 0 ? loader::kFalse : loader::kTrue;
        ++rig.l.state.menuEvents;
    });
    in.setKeyTrap(1, pc::TrapMode::On);
    int settingsChanged = 0;
    for (int key : {2, 3, 4, 7, 8}) {
        in.setKeyHandler(key, [&settingsChanged] { ++settingsChanged; });
        in.setKeyTrap(key, pc::TrapMode::On);
    }

    Recorder watch(rig.m);
    pc::Micros soundOffUs = 0, soundOnUs = 0;
    watch.onPhase = [&](IntroPhase phase) {
        if (phase == IntroPhase::BikeAndMissile) {
            rig.later(100'000, [&] {
                for (std::uint8_t scan : {60, 61, 62, 65, 66}) rig.m.input.hostKeyPress(scan, 0);  // F2-F4, F7, F8
            });
        }
        if (phase == IntroPhase::Letters) {
            rig.later(0, [&] {
                soundOffUs = rig.m.now();
                rig.press(testing_support::kF1);
            });
        }
        if (phase == IntroPhase::Bursts) {
            rig.later(500'000, [&] {
                soundOnUs = rig.m.now();
                rig.press(testing_support::kF1);
            });
        }
    };
    EXPECT_EQ(rig.run([&] { loader::playIntro(rig.l, &watch); }).program, "bik1");
    EXPECT_EQ(settingsChanged, 0);
    EXPECT_EQ(rig.l.state.menuEvents, 2);
    EXPECT_EQ(rig.l.state.soundOn, loader::kTrue);

    // While the sound is off the last tone keeps sounding: the speaker does not change at all.
    ASSERT_GT(soundOnUs, soundOffUs);
    const auto& changes = rig.speaker.changes;
    const bool quiet = std::none_of(changes.begin(), changes.end(),
                                    [&](const auto& c) { return c.at > soundOffUs + 10'000 && c.at < soundOnUs; });
    EXPECT_TRUE(quiet);
    ASSERT_FALSE(changes.empty());
    const auto lastBefore =
        std::find_if(changes.rbegin(), changes.rend(), [&](const auto& c) { return c.at <= soundOffUs + 10'000; });
    ASSERT_NE(lastBefore, changes.rend());
    EXPECT_TRUE(lastBefore->sounding);
    // Once it is on again the sparks sound, until the closing screen silences them.
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [&](const auto& c) { return c.at > soundOnUs && c.sounding; }));
    EXPECT_FALSE(changes.back().sounding);
    const std::size_t tones = toneDivisors(rig.speaker).size();
    EXPECT_GT(tones, 53u);
    EXPECT_LT(tones, 53u + 9u + 213u);
}

// F10 moves the intro to the start of the letters once; a later press is held back. Pressed on
// the closing screen it is spent: the game still starts.
TEST(Intro, TheSkipKeyGoesToTheLettersOnce) {
    struct Case {
        const char* name;
        IntroPhase pressIn;  // first press, 300 ms into this phase
        pc::Micros afterUs;
        std::vector<IntroPhase> phases;
    };
    const Case cases[] = {
        {"bike and missile",
         IntroPhase::BikeAndMissile,
         300'000,
         {IntroPhase::SetUp, IntroPhase::BikeAndMissile, IntroPhase::Letters, IntroPhase::Bursts, IntroPhase::Closing}},
        {"bursts",
         IntroPhase::Bursts,
         1'500'000,
         {IntroPhase::SetUp, IntroPhase::BikeAndMissile, IntroPhase::Letters, IntroPhase::Bursts, IntroPhase::Letters,
          IntroPhase::Bursts, IntroPhase::Closing}},
        {"closing screen", IntroPhase::Closing, 300'000, kAllPhases},
        // Taken at the closing screen's first step, the skip was once thrown where nothing
        // caught it any more: the loader aborted and no game started.
        {"closing screen's first step", IntroPhase::Closing, 0, kAllPhases},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderRig rig;
        Recorder watch(rig.m);
        watch.onPhase = [&](IntroPhase phase) {
            if (phase == c.pressIn && std::count(watch.phases.begin(), watch.phases.end(), phase) == 1) {
                rig.later(c.afterUs, [&] { rig.press(testing_support::kF10); });
                // Later presses are held back.
                rig.later(c.afterUs + 200'000, [&] { rig.press(testing_support::kF10); });
                rig.later(c.afterUs + 1'000'000, [&] { rig.press(testing_support::kF10); });
            }
        };
        const Ending ending = rig.run([&] { loader::playIntro(rig.l, &watch); });
        ASSERT_EQ(ending.kind, Ending::HandOff);
        EXPECT_EQ(ending.program, "bik1");
        EXPECT_EQ(watch.phases, c.phases);

        const std::vector<std::uint32_t> divisors = toneDivisors(rig.speaker);
        const auto letters = std::find(divisors.begin(), divisors.end(), 18700u);
        ASSERT_NE(letters, divisors.end());
        const auto bikeTones = letters - divisors.begin();
        if (c.pressIn == IntroPhase::BikeAndMissile) {
            // Straight from the bike to the letters, part way through.
            EXPECT_GT(bikeTones, 0);
            EXPECT_LT(bikeTones, 53);
        } else {
            EXPECT_EQ(bikeTones, 53);
        }
        // Every letter step sounds once per run of the letters.
        const auto letterRuns = std::count(c.phases.begin(), c.phases.end(), IntroPhase::Letters);
        EXPECT_EQ(std::count(divisors.begin(), divisors.end(), 18700u), letterRuns);
        EXPECT_EQ(std::count(divisors.begin(), divisors.end(), 24300u), letterRuns);

        // The bursts carry on where they were: the interrupted one starts afresh, and the
        // intro still ends after the sixth.
        std::vector<int> sizes = watch.burstSizes;
        sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
        EXPECT_EQ(sizes, (std::vector<int>{5, 10, 15, 20, 25, 30}));
        EXPECT_EQ(watch.burstSizes.size(), c.pressIn == IntroPhase::Bursts ? 7u : 6u);
    }
}

// A press while the pictures are still loading would send the letters to a text screen with
// nothing loaded: the intro finishes its set-up first.
TEST(Intro, TheSkipKeyDuringTheSetUpStillShowsTheLetters) {
    LoaderRig rig;
    Recorder watch(rig.m);
    // Keep pressing F10 from the moment the intro starts: the first press after the key is
    // armed lands in the set-up, whose remaining steps all have poll points.
    bool pressing = true;
    std::function<void()> pressAgain = [&] {
        if (!pressing) return;
        rig.press(testing_support::kF10);
        rig.later(500, pressAgain);
    };
    watch.onPhase = [&](IntroPhase phase) {
        if (phase == IntroPhase::SetUp) rig.later(0, pressAgain);
        if (phase == IntroPhase::Letters) {
            pressing = false;
            EXPECT_EQ(rig.m.adapter.screenMode(), 1);
        }
    };
    const Ending ending = rig.run([&] { loader::playIntro(rig.l, &watch); });
    EXPECT_EQ(ending.kind, Ending::HandOff) << presentation::joined(rig.notices);
    EXPECT_EQ(watch.phases,
              (std::vector<IntroPhase>{IntroPhase::SetUp, IntroPhase::Letters, IntroPhase::Bursts, IntroPhase::Closing}));
    EXPECT_EQ(toneDivisors(rig.speaker).front(), 18700u);
    // The bike's run, skipped here, sets the first burst's size: the bursts still grow from 5.
    EXPECT_EQ(watch.burstSizes, (std::vector<int>{5, 10, 15, 20, 25, 30}));
}

// F6 quits from the intro as from the menu. An F10 pressed with it was once taken inside the
// quit, after the screen had gone to text mode, and sent the letters to the text screen: the
// loader ended with "Illegal function call" instead of quitting.
TEST(Intro, TheSkipKeyDoesNotInterruptTheQuit) {
    for (const IntroPhase phase : {IntroPhase::BikeAndMissile, IntroPhase::Letters, IntroPhase::Bursts}) {
        SCOPED_TRACE(static_cast<int>(phase));
        LoaderRig rig;
        rig.m.input.setKeyHandler(6, [&rig] { loader::quitToSystem(rig.l); });
        rig.m.input.setKeyTrap(6, pc::TrapMode::On);
        Recorder watch(rig.m);
        watch.onPhase = [&](IntroPhase p) {
            if (p != phase) return;
            rig.later(200'000, [&] {
                rig.press(presentation::kKeyF6);
                rig.press(presentation::kKeyF10);
            });
        };
        const Ending ending = rig.run([&] { loader::playIntro(rig.l, &watch); });
        EXPECT_EQ(ending.kind, Ending::Exit) << presentation::joined(rig.notices);
        EXPECT_EQ(ending.status, 0);
        EXPECT_TRUE(rig.notices.empty()) << presentation::joined(rig.notices);
        EXPECT_EQ(rig.m.adapter.textColumns(), 80);
    }
}

TEST(Intro, AMissingPictureEndsTheLoaderBeforeTheGraphicsScreen) {
    LoaderRig rig;
    std::filesystem::remove(rig.file("LTTR.SAV"));
    const Ending ending = rig.run([&] { loader::playIntro(rig.l); });
    EXPECT_TRUE(testing_support::stoppedOnError(ending, rig.notices, "File not found in line "));
    EXPECT_EQ(rig.m.adapter.screenMode(), 0);
}

}  // namespace

// ---- Whole runs on the headless host ------------------------------------------------------------

namespace whole {

using presentation::PlayFolder;
using presentation::ScriptedRun;

const std::vector<std::string> kWatched = {"Concept by:", "Input Player's name", "Meridian Ledger Press Ltd. presents",
                                           "You are now a"};
enum Watched { kTitle, kSignIn, kClosing, kGame };

pc::Micros seen(const ScriptedRun& run, Watched what) { return run.seenAt[what].value_or(-1); }

// A run of `script` whose speaker is also written to intro.wav in the play folder.
ScriptedRun runHeard(const PlayFolder& play, const std::string& script) {
    host::Options options;
    options.audioOut = play.file("intro.wav").string();
    return play.run(script, options, kWatched);
}

TEST(IntroRun, AFirstRunShowsTheTitleThenTheIntroBeforeTheGame) {
    PlayFolder play;
    const ScriptedRun run = runHeard(play, "first_run.script");
    ASSERT_EQ(run.status, 0) << presentation::joined(run.messages);

    // Four to five seconds of title (the watch looks every 50 ms).
    ASSERT_GE(seen(run, kTitle), 0);
    const pc::Micros titleUs = seen(run, kSignIn) - seen(run, kTitle);
    EXPECT_GE(titleUs, 4'000'000 - presentation::kWatchEveryUs);
    EXPECT_LE(titleUs, 5'000'000 + presentation::kWatchEveryUs);
    // The intro's closing screen, then the game's first screen.
    ASSERT_GE(seen(run, kClosing), 0);
    EXPECT_GT(seen(run, kGame), seen(run, kClosing));

    presentation::expectGolden("title_screen.txt", presentation::readBytes(play.file("title_screen.txt")));
    presentation::expectGolden("closing_screen.txt", presentation::readBytes(play.file("closing_screen.txt")));

    // The intro sounds between the menu and its closing screen.
    const presentation::Wav wav = presentation::readWav(play.file("intro.wav"));
    ASSERT_GT(wav.rateHz, 0);
    EXPECT_GT(wav.peak(seen(run, kSignIn), seen(run, kClosing)), 1000);
}

TEST(IntroRun, WithTheSoundSwitchedOffInTheMenuTheIntroIsSilent) {
    PlayFolder play;
    const ScriptedRun run = runHeard(play, "sound_off.script");
    ASSERT_EQ(run.status, 0) << presentation::joined(run.messages);
    ASSERT_GE(seen(run, kClosing), 0);
    const presentation::Wav wav = presentation::readWav(play.file("intro.wav"));
    ASSERT_GT(wav.rateHz, 0);
    ASSERT_GT(wav.samples.size(), static_cast<std::size_t>(seen(run, kClosing) * wav.rateHz / 1'000'000));
    EXPECT_EQ(wav.peak(0, seen(run, kClosing) + presentation::kWatchEveryUs), 0);
}

// F10 at the first moments of the closing screen, the moments that once aborted the loader with
// its hand-off file and the new player's record left behind: the game still starts.
TEST(IntroRun, TheSkipKeyAtTheStartOfTheClosingScreenStillStartsTheGame) {
    for (const char* skipAfter : {"3162ms", "3163ms"}) {
        SCOPED_TRACE(skipAfter);
        PlayFolder play;
        const ScriptedRun run = play.run("skip_at_closing.script", {}, kWatched, {{"SKIP_AFTER", skipAfter}});
        EXPECT_EQ(run.status, 0) << presentation::joined(run.messages);
        EXPECT_TRUE(run.seenAt[kClosing].has_value());
        EXPECT_TRUE(run.seenAt[kGame].has_value());
    }
}

TEST(IntroRun, AReturnFromTheGameShowsNeitherTitleNorIntro) {
    PlayFolder play;
    presentation::writeBytes(play.file("CHAIN.DAT"), "-1,0,1,0,\"ANNA      \",2\r\n\x1A");
    const ScriptedRun run = play.run("return_from_game.script", {}, kWatched);
    ASSERT_EQ(run.status, 0) << presentation::joined(run.messages);
    EXPECT_FALSE(run.seenAt[kTitle].has_value());
    EXPECT_FALSE(run.seenAt[kClosing].has_value());
    EXPECT_TRUE(run.seenAt[kGame].has_value());
}

}  // namespace whole
