// The headless host: options, scripted runs of the test programs in virtual time, the files a
// run writes, and exit statuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "host/common/host.h"
#include "host/common/run_report.h"
#include "host/common/screen_reader.h"
#include "host/headless/script_engine.h"
#include "programs/test_programs.h"
#include "support/file_bytes.h"
#include "support/headless_run.h"
#include "support/png_pixels.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// ---- Options --------------------------------------------------------------------------------

host::Options parseGood(std::vector<const char*> args) {
    // The parser takes arguments laid out as argv, with the program's name in slot 0, so a name
    // goes in front of the options under test.
    args.insert(args.begin(), "PRZR");
    auto parsed = host::parseOptions(static_cast<int>(args.size()), args.data());
    // A refusal is recorded as a failure and default options come back, so the calling test
    // carries on and its later expectations run against the defaults.
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        ADD_FAILURE() << "refused: " << *message;
        return {};
    }
    return std::get<host::Options>(parsed);
}

TEST(HostOptions, GoodCommandLines) {
    {
        const host::Options o = parseGood({});
        EXPECT_FALSE(o.headless);
        EXPECT_TRUE(o.realTime);  // the window runs in real time
        EXPECT_FALSE(o.clock.has_value());
    }
    {
        const host::Options o = parseGood({"--headless"});
        EXPECT_TRUE(o.headless);
        EXPECT_FALSE(o.realTime);  // headless defaults to virtual time
    }
    // The order of the two does not matter: an explicit --real-time holds even when --headless,
    // which defaults to virtual time, comes after it.
    EXPECT_TRUE(parseGood({"--real-time", "--headless"}).realTime);
    {
        // Many options on one command line, so a value that lands in the wrong field shows up. The
        // date is a leap day that exists; the same day in 2023 is among the refused cases below.
        const host::Options o =
            parseGood({"--headless", "--script", "run.script", "--clock", "2024-02-29 23:59:58", "--joystick",
                       "--no-colour-adapter", "--audio-out", "out.wav", "--stats", "s.json", "--final-screen", "end.png",
                       "--scale", "3", "--fullscreen", "--monitor", "composite"});
        EXPECT_EQ(o.script, "run.script");
        ASSERT_TRUE(o.clock.has_value());
        EXPECT_EQ(o.clock->year, 2024);
        EXPECT_EQ(o.clock->month, 2);
        EXPECT_EQ(o.clock->day, 29);
        EXPECT_EQ(o.clock->hour, 23);
        EXPECT_EQ(o.clock->minute, 59);
        EXPECT_EQ(o.clock->second, 58);
        EXPECT_TRUE(o.joystick);
        EXPECT_TRUE(o.noColourAdapter);
        EXPECT_EQ(o.audioOut, "out.wav");
        EXPECT_EQ(o.statsFile, "s.json");
        EXPECT_EQ(o.finalScreen, "end.png");
        EXPECT_EQ(o.scale, 3);
        EXPECT_TRUE(o.fullscreen);
        EXPECT_EQ(o.monitor, host::MonitorChoice::Composite);

        // The options then pass to the machine's configuration. --no-colour-adapter arrives
        // inverted, as colourAdapter false, and --joystick arrives as gamePort.
        const pc::MachineConfig config = host::machineConfig(o);
        EXPECT_EQ(config.startTime.year, 2024);
        EXPECT_EQ(config.startTime.second, 58);
        EXPECT_FALSE(config.colourAdapter);
        EXPECT_TRUE(config.gamePort);
    }
    EXPECT_EQ(parseGood({}).monitor, host::MonitorChoice::Auto);
    EXPECT_EQ(parseGood({"--monitor", "rgb"}).monitor, host::MonitorChoice::Rgb);
    // When an option is repeated the last one counts: composite followed by auto gives Auto.
    EXPECT_EQ(parseGood({"--monitor", "composite", "--monitor", "auto"}).monitor, host::MonitorChoice::Auto);
    const pc::MachineConfig plain = host::machineConfig(parseGood({}));
    EXPECT_TRUE(plain.colourAdapter);
    EXPECT_FALSE(plain.gamePort);
    // Without --clock, the host's own date.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions. Only year and month are
    // compared, because the configuration took its time in an earlier call and the finer fields
    // may have moved on since.
    EXPECT_EQ(plain.startTime.year, local.tm_year + 1900);
    EXPECT_EQ(plain.startTime.month, local.tm_mon + 1);
}

TEST(HostOptions, BadCommandLinesAreRefusedWithAMessage) {
    struct Case {
        std::vector<const char*> args;
        const char* says;
    };
    // Each case pairs arguments with a fragment that the message must contain, so the wording
    // around the fragment may change freely. An empty value counts as a missing one, and the
    // monitor names are case-sensitive.
    const Case cases[] = {
        {{"--window"}, "unknown option --window"},
        {{"-h"}, "unknown option -h"},
        {{"USER.DAT"}, "no arguments"},
        {{"--script"}, "--script needs a value"},
        {{"--script", ""}, "--script needs a value"},
        {{"--stats"}, "--stats needs a value"},
        {{"--clock", "2024-02-30 10:00:00"}, "--clock"},  // no 30 February
        {{"--clock", "2023-02-29 10:00:00"}, "--clock"},  // not a leap year
        {{"--clock", "1979-12-31 23:59:59"}, "--clock"},  // before DOS dates
        {{"--clock", "2024-01-01 24:00:00"}, "--clock"},
        {{"--clock", "2024-01-01T10:00:00"}, "--clock"},
        {{"--clock", "2024-1-1 10:00:00"}, "--clock"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "17"}, "--scale"},
        {{"--scale", "2x"}, "--scale"},
        {{"--monitor", "RGB"}, "--monitor wants rgb, composite or auto"},
        {{"--monitor"}, "--monitor needs a value"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> args = c.args;
        // parseGood uses the name PRZR; here the other program name takes slot 0.
        args.insert(args.begin(), "bik1");
        auto parsed = host::parseOptions(static_cast<int>(args.size()), args.data());
        const auto* message = std::get_if<std::string>(&parsed);
        // Must be an ASSERT: the next line dereferences the pointer, which is null when the
        // arguments were accepted.
        ASSERT_NE(message, nullptr) << c.says;
        EXPECT_NE(message->find(c.says), std::string::npos) << *message;
    }
}

// ---- Scripted runs ----------------------------------------------------------------------------

// A fresh folder for a run's own files.
class TempFolder {
public:
    // An empty name yields the folder's own path with a trailing separator; runCommand relies on
    // this for its cd.
    std::string file(const std::string& name) const { return (scratch_.path() / name).string(); }

private:
    testing_support::ScratchFolder scratch_;
};

std::string readFile(const std::string& path) { return testing_support::readBytes(path); }
void writeFile(const std::string& path, const std::string& text) { testing_support::writeBytes(path, text); }

// What is left of a run once its machine is gone. runHeadless copies everything out before its
// HeadlessRun is destroyed, so the tests can inspect it afterwards.
struct RunOutcome {
    // No run in these tests expects -1, so an outcome that was never filled in cannot pass for a
    // success.
    int status = -1;
    pc::RunResult result;
    std::vector<std::string> messages;
    pc::Micros endUs = 0;
    std::string screen;  // the rows at the end, UTF-8
};

// Runs `program` of the test table on the headless host, in-process, as the runner does.
RunOutcome runHeadless(const TempFolder& folder, const std::string& program, const std::string& script,
                       host::Options options = {}, testprograms::Log* log = nullptr) {
    // The options are a copy, and these three settings replace whatever the caller chose. With a
    // fixed start time the outcome does not depend on the host's date.
    options.headless = true;
    options.realTime = false;
    options.clock = pc::CalendarTime{1986, 5, 17, 9, 30, 0};
    // An empty text leaves the script option unset, and the run then lasts until the program
    // itself ends.
    if (!script.empty()) {
        options.script = folder.file("run.script");
        writeFile(options.script, script);
    }
    RunOutcome run;
    testing_support::HeadlessRun system(options, {});
    pc::Machine& machine = system.machine();
    // The test programs' executables are nowhere: FIRST may hand over to SECOND all the same.
    machine.acceptEveryProgram();
    // The call returns once the program or the script has ended. The machine still exists at that
    // point, so its clock and screen can be read below.
    const host::HostedResult hosted = system.run(testprograms::programTable(log), program);
    run.result = hosted.result;
    run.status = hosted.status;
    run.messages = system.messages;
    run.endUs = machine.now();
    run.screen = host::screenTextUtf8(host::screenText(machine));
    return run;
}

// Golden files live in tests/fixtures/headless/; PRISM_UPDATE_GOLDEN=1 writes them from this run.
using testing_support::updatingGolden;

std::string goldenPath(const std::string& name) { return std::string(PRISM_FIXTURES_DIR) + "/headless/" + name; }

using testing_support::readPng;

// An ASSERT in here leaves only this helper; the calling test goes on to its next file.
void expectMatchesGolden(const std::string& produced, const std::string& name) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(produced)) << produced << " was not written";
    // When updating, the produced file becomes the golden one and nothing is compared, so such a
    // run cannot reveal a difference.
    if (updatingGolden()) {
        fs::copy_file(produced, goldenPath(name), fs::copy_options::overwrite_existing);
        return;
    }
    ASSERT_TRUE(fs::exists(goldenPath(name))) << "no golden file: run the tests with PRISM_UPDATE_GOLDEN=1";
    if (name.ends_with(".png")) {
        // Compare pixels, not bytes: another libpng may compress differently.
        const auto got = readPng(produced);
        const auto want = readPng(goldenPath(name));
        // Both pictures must have been decoded before they are dereferenced below.
        ASSERT_TRUE(got && want);
        EXPECT_EQ(got->width, want->width);
        EXPECT_EQ(got->height, want->height);
        EXPECT_TRUE(got->rgb == want->rgb) << "the picture differs from " << goldenPath(name);
    } else {
        EXPECT_EQ(readFile(produced), readFile(goldenPath(name)));
    }
}

// The script runs the same four steps for each mode. The spot checks are inserted before the first
// "screenshot" in it, so they apply to the 80-column screen; the escaped bytes there are the UTF-8
// form of three double-line box characters.
TEST(HeadlessRun, EachModeIsShownAsTextAndAsPicture) {
    TempFolder folder;
    std::string script = "# every mode of the adapter, in order\n";
    const std::pair<const char*, const char*> screens[] = {
        {"text80", "80 COLUMNS"}, {"text40", "40 COLUMNS"}, {"mode1", "MODE 1"}, {"mode2", "MODE 2"}};
    // Waiting for the title makes sure the mode is on the screen before it is captured. Space
    // comes last because it moves the program on to the next mode.
    for (const auto& [name, title] : screens) {
        script += "wait-text \"" + std::string(title) + "\" 5s\n";
        script += "screenshot " + folder.file(std::string(name) + ".png") + " raw\n";
        script += "dump-screen " + folder.file(std::string(name) + ".txt") + "\n";
        script += "key Space\n";
    }
    // Spot checks of where things are, besides the golden files.
    script.insert(script.find("screenshot"), "expect-text 1 1 \"80 COLUMNS\"\nexpect-text 25 1 \"ROW 25\"\n"
                                             "expect-text 4 6 \" \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\"\n");
    const RunOutcome run = runHeadless(folder, "MODES", script);
    // A script step that fails leaves a message, so each message is reported as a failure of its
    // own.
    for (const auto& m : run.messages) ADD_FAILURE() << m;
    // MODES ends after its last key: the program ends first, with a normal end.
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.result.poweredOff);
    for (const auto& [name, title] : screens) {
        expectMatchesGolden(folder.file(std::string(name) + ".png"), std::string(name) + ".png");
        expectMatchesGolden(folder.file(std::string(name) + ".txt"), std::string(name) + ".txt");
    }
    // The widths are stated here as well as in the golden pictures, so they are still checked when
    // a run rewrites those pictures.
    const auto mode1 = readPng(folder.file("mode1.png"));
    ASSERT_TRUE(mode1.has_value());
    EXPECT_EQ(mode1->width, 320);
    const auto mode2 = readPng(folder.file("mode2.png"));
    ASSERT_TRUE(mode2.has_value());
    EXPECT_EQ(mode2->width, 640);
}

TEST(HeadlessRun, TypedKeysReachTheProgramOneAtATime) {
    TempFolder folder;
    testprograms::Log log;
    const RunOutcome run = runHeadless(
        folder, "KEYS", "wait 100ms\ntype Hi!\nkey F4\nkey Enter\nexpect-text 1 1 \"Hi!\"\nkey Escape\n", {}, &log);
    for (const auto& m : run.messages) ADD_FAILURE() << m;
    // The program ends on Escape, before the script runs out.
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.result.poweredOff);
    // Ordinary keys are logged as one character and F4 as a zero byte followed by its scan code.
    // That string needs its explicit length of 2, or the zero would end it at once.
    const std::vector<std::string> expected = {"H", "i", "!", std::string("\0\x3E", 2), "\r", "\x1B"};
    EXPECT_EQ(log.keys, expected);
    // The sizes have to agree before the loop, or missing key times would simply mean fewer gaps
    // checked.
    ASSERT_EQ(log.keyTimesUs.size(), expected.size());
    for (std::size_t i = 1; i < log.keyTimesUs.size(); ++i) {
        // 50 ms of emulated time from one key press to the next.
        EXPECT_GE(log.keyTimesUs[i] - log.keyTimesUs[i - 1], host::kKeyPressGapUs - 1000) << i;
        // With a gap of 50 ms the accepted range is 49 to 51 ms, so keys that come late fail as
        // well as keys that come early.
        EXPECT_LE(log.keyTimesUs[i] - log.keyTimesUs[i - 1], host::kKeyPressGapUs + 1000) << i;
    }
}

TEST(HeadlessRun, WaitTextLooksEveryTenMillisecondsOfEmulatedTime) {
    TempFolder folder;
    // LATE shows READY after 1234 ms: the first look after that is at 1240 ms, when the script
    // ends and switches the machine off.
    const RunOutcome found = runHeadless(folder, "LATE", "wait-text \"READY\" 2s\n");
    EXPECT_EQ(found.status, 0);
    EXPECT_TRUE(found.result.poweredOff);
    EXPECT_GE(found.endUs, 1'234'000);
    // The expected look at 1,240,000 us lies inside this range. One made a full 10 ms later, at
    // 1,250,000 us, would fail.
    EXPECT_LE(found.endUs, 1'244'000);

    // Not shown within its limit: status 3, exactly at the limit, and what the screen showed.
    const RunOutcome missed = runHeadless(folder, "LATE", "wait 100ms\nwait-text \"READY\" 500ms\n");
    EXPECT_EQ(missed.status, 3);
    // The limit counts from the start of the wait-text step and not from power-on: 100 ms of
    // waiting plus 500 ms gives 600,000 us.
    EXPECT_EQ(missed.endUs, 600'000);
    ASSERT_EQ(missed.messages.size(), 1u);
    EXPECT_NE(missed.messages[0].find("script line 2"), std::string::npos) << missed.messages[0];
    EXPECT_NE(missed.messages[0].find("\"READY\" did not show within 500ms"), std::string::npos) << missed.messages[0];
}

// Covers status 0 for a normal end, 1 for a program that stops and 3 for a script step that fails.
// Status 2, for setup errors and files that cannot be written at exit, is checked in later tests.
TEST(HeadlessRun, ExitStatusesAndTheirMessages) {
    TempFolder folder;
    {
        // The script ends first: the machine is switched off, status 0.
        const RunOutcome run = runHeadless(folder, "SPIN", "wait 1s\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.result.poweredOff);
        // Exact equality: the script's time starts at power-on, and nothing is added for starting
        // the program or switching off.
        EXPECT_EQ(run.endUs, 1'000'000);
    }
    {
        // Clock ticks: 18 ticks from power-on end at the 18th tick.
        const RunOutcome run = runHeadless(folder, "SPIN", "wait 18t\n");
        // The tick count is converted by the machine's own function, so the test holds no rounded
        // tick length that could drift from it.
        EXPECT_EQ(run.endUs, pc::clockTickTimeUs(18));
    }
    {
        // A stop: status 1 and the notice.
        const RunOutcome run = runHeadless(folder, "STOPPER", "wait 10s\n");
        EXPECT_EQ(run.status, 1);
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_EQ(run.messages[0], "STOP in line 40");
    }
    {
        // A failed expect-text: status 3, the script line, the expectation and the screen.
        const RunOutcome run = runHeadless(folder, "KEYS", "type abc\nexpect-text 1 2 \"bd\"\ntype more\n");
        // Row 1 holds "abc", so two characters from column 2 are "bc", as many as the expectation
        // has. The run ends at this step, and the "type more" after it is not carried out.
        EXPECT_EQ(run.status, 3);
        EXPECT_TRUE(run.result.poweredOff);
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_EQ(run.messages[0],
                  "script line 2: expected \"bd\" at row 1, column 2 but found \"bc\"; row 1 reads \"abc\"");
    }
    {
        // Without a script the run lasts until the program ends.
        const RunOutcome run = runHeadless(folder, "STOPPER", "");
        // The status is the same as with a script: the program's own stop decides it.
        EXPECT_EQ(run.status, 1);
    }
}

// FIRST passes control to SECOND while the script is waiting. The wait then succeeds on SECOND's
// screen, and since that program is still running when the script ends, the machine is switched
// off with status 0.
TEST(HeadlessRun, HandOffContinuesTheScriptOnTheSameMachine) {
    TempFolder folder;
    const RunOutcome run =
        runHeadless(folder, "FIRST", "wait-text \"SECOND\" 1s\ndump-screen " + folder.file("s.txt") + "\n");
    for (const auto& m : run.messages) ADD_FAILURE() << m;
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.result.poweredOff);
    EXPECT_EQ(run.result.lastProgram, "SECOND");
    const std::string screen = readFile(folder.file("s.txt"));
    EXPECT_NE(screen.find("SECOND"), std::string::npos) << screen;
    // 25 rows, one line each.
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
}

TEST(HeadlessRun, ScriptStepsThatCannotWriteFailTheRun) {
    TempFolder folder;
    const RunOutcome run = runHeadless(folder, "SPIN", "wait 1s\nscreenshot /nonexistent/dir/x.png\n");
    EXPECT_EQ(run.status, 3);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0], "script line 2: screenshot cannot write /nonexistent/dir/x.png");
}

// These errors are thrown while the host is being made, before a program runs, so the tests call
// makeHeadlessHost directly and need no machine.
TEST(HeadlessSetup, UnreadableOrBadScriptsAndOutputsAreSetupErrors) {
    TempFolder folder;
    host::Options options;
    options.headless = true;
    options.script = folder.file("missing.script");
    EXPECT_THROW(host::makeHeadlessHost(options), host::SetupError);

    writeFile(folder.file("bad.script"), "wait 1s\nwait soon\n");
    options.script = folder.file("bad.script");
    // Written out instead of using EXPECT_THROW because the text of the error is checked too.
    try {
        host::makeHeadlessHost(options);
        ADD_FAILURE() << "a bad script was accepted";
    } catch (const host::SetupError& error) {
        EXPECT_EQ(std::string(error.what()), folder.file("bad.script") +
                                                 ":2: a duration is a whole number with ms, "
                                                 "s or t (clock ticks), like 250ms, 2s or 18t, not \"soon\"");
    }

    // The bad script has to go first, as it would raise the same type of error by itself and hide
    // whether the audio path was refused.
    options.script.clear();
    options.audioOut = "/nonexistent/dir/out.wav";
    EXPECT_THROW(host::makeHeadlessHost(options), host::SetupError);
}

TEST(HeadlessRun, FinalScreenAndStatisticsAtExit) {
    TempFolder folder;
    host::Options options;
    options.finalScreen = folder.file("end.txt");
    options.statsFile = folder.file("stats.json");
    const RunOutcome run = runHeadless(folder, "SPIN", "wait 2s\n", options);
    EXPECT_EQ(run.status, 0);
    // The file must match the text that runHeadless read from the machine after the run. A name
    // ending in .txt gives text, and the .png name below gives a picture.
    EXPECT_EQ(readFile(folder.file("end.txt")), run.screen);
    const std::string json = readFile(folder.file("stats.json"));
    EXPECT_NE(json.find("\"emulatedSeconds\": 2.000,"), std::string::npos) << json;
    // The PC clock ticks about 18.2 times a second, so two seconds hold 36.4 ticks, of which 36
    // are complete.
    EXPECT_NE(json.find("\"clockTicks\": 36,"), std::string::npos) << json;
    // Values that vary with the host are looked up by name only. Those a headless run leaves at 0
    // are matched together with their value.
    for (const char* key :
         {"\"wallSeconds\"", "\"cpuSeconds\"", "\"gameTicks\"", "\"tickPeriodMs\": {\"mean\"", "\"framesPresented\": 0",
          "\"presentIntervalMs\": {\"mean\"", "\"audioUnderruns\": 0", "\"audioLatencyMs\": 0.000"})
        EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
    // The loop above has already found the name, so a missing entry cannot slip through here: this
    // fails only when the count is 0.
    EXPECT_EQ(json.find("\"gameTicks\": 0,"), std::string::npos) << "SPIN marks its ticks: " << json;

    // The final screen as a picture; a file that cannot be written turns success into status 2.
    options.finalScreen = folder.file("end.png");
    options.statsFile = "/nonexistent/dir/stats.json";
    const RunOutcome png = runHeadless(folder, "SPIN", "wait 100ms\n", options);
    // The picture is written even though the statistics file fails, so one bad output does not
    // cost the other.
    EXPECT_TRUE(readPng(folder.file("end.png")).has_value());
    EXPECT_EQ(png.status, 2);
    ASSERT_EQ(png.messages.size(), 1u);
    EXPECT_EQ(png.messages[0], "cannot write the statistics to /nonexistent/dir/stats.json");
}

// Screenshots and the final screen show what the chosen monitor shows; "raw" keeps the adapter's
// pixels whatever the monitor.
TEST(HeadlessRun, ScreenshotsShowWhatTheMonitorShows) {
    for (const host::MonitorChoice choice : {host::MonitorChoice::Rgb, host::MonitorChoice::Composite}) {
        const bool composite = choice == host::MonitorChoice::Composite;
        SCOPED_TRACE(composite ? "composite" : "rgb");
        TempFolder folder;
        host::Options options;
        options.monitor = choice;
        options.finalScreen = folder.file("end.png");
        // Two Space keys lead through the text screens to mode 1. No key follows the screenshots,
        // so the final screen must show the same picture as shown.png.
        const RunOutcome run =
            runHeadless(folder, "MODES",
                        "wait-text \"80 COLUMNS\" 5s\nkey Space\nwait-text \"40 COLUMNS\" 5s\n"
                        "key Space\nwait-text \"MODE 1\" 5s\nscreenshot " +
                            folder.file("shown.png") + "\nscreenshot " + folder.file("raw.png") + " raw\n",
                        options);
        for (const auto& m : run.messages) ADD_FAILURE() << m;
        const auto shown = readPng(folder.file("shown.png"));
        const auto raw = readPng(folder.file("raw.png"));
        const auto end = readPng(folder.file("end.png"));
        ASSERT_TRUE(shown && raw && end);
        // The adapter's pixels are the mode 1 golden picture either way.
        const auto golden = readPng(goldenPath("mode1.png"));
        ASSERT_TRUE(golden.has_value());
        EXPECT_TRUE(raw->rgb == golden->rgb);
        // The composite monitor's picture is a line of 640 dots, and not the adapter's colours.
        EXPECT_EQ(shown->width, composite ? 640 : 320);
        // One expectation covers both monitors by comparing two truth values: on rgb the pictures
        // must be equal, on composite they must differ.
        EXPECT_EQ(shown->rgb == raw->rgb, !composite);
        // The run ended on the same screen.
        EXPECT_TRUE(end->rgb == shown->rgb);
    }
}

// One second at 48000 samples of 2 bytes makes 96000 bytes after the header. The tolerance is 96
// bytes, which is 48 samples or 1 ms either way.
TEST(HeadlessRun, AudioOutRendersTheSpeakerInEmulatedTime) {
    TempFolder folder;
    host::Options options;
    options.audioOut = folder.file("out.wav");
    const RunOutcome run = runHeadless(folder, "BEEPER", "wait 1s\n", options);
    EXPECT_EQ(run.status, 0);
    const std::string wav = readFile(folder.file("out.wav"));
    // 44 bytes is the header of a plain PCM WAV file. A shorter file must stop the test here,
    // since the unsigned subtraction below would wrap round to a huge size.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 4), "WAVE");
    // One emulated second at 48 kHz, 16-bit mono, however fast the run went.
    EXPECT_NEAR(static_cast<double>(wav.size() - 44), 96000.0, 2 * 48.0);
    // The beep is heard: some sample is far from silence.
    bool loud = false;
    // Starts after the header and moves one 16-bit sample at a time; the i + 1 test keeps an odd
    // last byte from being read as half a sample.
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2) {
        // Samples are stored low byte first. Each byte goes through uint8_t because a signed char
        // would spread its sign over the other half. Bytes 5F F0 give F05F, which is -4001 and
        // just counts as loud.
        const auto sample =
            static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[i]) | static_cast<std::uint8_t>(wav[i + 1]) << 8);
        if (sample > 4000 || sample < -4000) loud = true;
    }
    EXPECT_TRUE(loud);
}

}  // namespace

// ---- The runner (main.cpp), as the executables are started ---------------------------------

namespace {

// Runs a command line in `folder` and returns its exit status; standard error goes to err.txt.
int runCommand(const TempFolder& folder, const std::string& commandLine) {
    // The && keeps the command from running if the folder cannot be entered. The redirections are
    // resolved after the cd, so both files land in that folder and are overwritten by the next
    // command.
    const std::string command = "cd '" + folder.file("") + "' && " + commandLine + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, from which the exit status must be extracted. A shell
    // that did not exit normally gives -1, which matches no case.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Runner, TheExecutableReportsItsExitStatus) {
    const std::string przr = std::string(PRISM_PLAY_DIR) + "/PRZR";
    if (!fs::exists(przr)) GTEST_SKIP() << przr << " is not built";
    TempFolder folder;
    // The link starts the same executable under another name, which is how the check of the
    // program's name is reached.
    fs::create_symlink(przr, folder.file("OTHER"));
    // The text is not on the screen, so the step fails straight away and the run is short.
    // missing.script is deliberately not created.
    writeFile(folder.file("never.script"), "expect-text 1 1 \"~never on screen~\"\n");
    struct Case {
        std::string commandLine;
        int status;
        const char* says;
    };
    // Script names are relative because each command runs inside the folder. The quotes keep the
    // date and time together as one argument. Only the last case gets as far as a run, hence its
    // status 3 and not 2.
    const Case cases[] = {
        {przr + " --bogus", 2, "unknown option --bogus"},
        {przr + " --headless --script missing.script", 2, "missing.script: cannot read the script"},
        {przr + " --script never.script", 2, "with --headless only"},
        {"./OTHER --headless", 2, "must be called PRZR or bik1"},
        {przr + " --headless --clock \"1986-05-17 09:30:00\" --script never.script", 3,
         "script line 1: expected \"~never on screen~\" at row 1, column 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runCommand(folder, c.commandLine), c.status) << c.commandLine;
        // Read before the next command starts, because that one overwrites err.txt.
        const std::string err = readFile(folder.file("err.txt"));
        EXPECT_NE(err.find(c.says), std::string::npos) << c.commandLine << ": " << err;
    }
}
