// Replays: the file format and its reader, the recorder, and whole runs of the system recorded
// and played back through the session as the executable runs them (headless, in-process).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "support/file_bytes.h"
#include "support/lines.h"
#include "support/play_folder.h"
#include "game/game.h"
#include "host/common/host.h"
#include "host/common/play_folder.h"
#include "host/common/replay_file.h"
#include "host/common/replay_player.h"
#include "host/common/replay_recorder.h"
#include "host/common/session.h"
#include "loader/loader.h"
#include "support/png_pixels.h"
#include "services/files.h"
#include "services/machine.h"
#include "soak/soak_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::writeBytes;

// ---- The file -----------------------------------------------------------------------------------

// A replay with something of everything in it.
host::Replay sampleReplay() {
    // Other tests look up the text these values format to, such as "key 900 59 0" or "end 5000
    // exit 1", so changing a value here means changing the matching patterns in the cases below.
    host::Replay r;
    r.program = "bik1";
    r.clock = {1999, 12, 31, 23, 59, 58};
    r.gamePort = true;
    r.colourAdapter = false;
    // The first digit is a zero, so the text has to keep it: the value is written as all sixteen
    // digits, 0123456789abcdef, and a shorter number is refused.
    r.timing = 0x0123456789abcdefu;
    // One entry has an identity and the other has none, so the round trip covers both states of
    // the optional.
    r.data = {{"GAME1.GME", host::FileIdentity{"GAME1.GME", 630, 0xfedcba9876543210u}}, {"MSLX", std::nullopt}};
    r.programs = {"PRZR"};
    // The length 7 is given because the content holds a zero byte, at which a plain C string would
    // stop. The empty RGB and the one-byte red1.scr, written as "1 eA==", cover the smallest
    // sizes.
    r.files = {{"USER.DAT", std::string("AB\0\xff\x1a\r\n", 7)}, {"RGB", ""}, {"red1.scr", "x"}};
    using Kind = pc::HostInput::Kind;
    // Times may repeat but never go down: 5 and 900 each occur twice, and the order within one
    // time has to survive. The axis values are the ends of the accepted range, -1 and 255; -2 is
    // refused below. Button 3 is written as B2.
    r.inputs = {{0, Kind::Axis, 0, -1},    {5, Kind::Key, 28, 13},  {5, Kind::Button, 3, 1},
                {900, Kind::Axis, 3, 255}, {900, Kind::Key, 59, 0}, {1200, Kind::Button, 3, 0}};
    r.end = host::ReplayEnd{5000, false, 1};
    r.left = {{"USER.DAT", 64, 42}, {"CHAIN.DAT", 0, 7}};
    r.screen = 0xffffffffffffffffu;
    return r;
}

// A refused text marks the test as failed with the reader's line and message but does not stop it.
// The caller then gets an empty replay, so a test that needs the end asserts that it is there
// first.
host::Replay parsed(const std::string& text) {
    auto result = host::parseReplay(text);
    if (const auto* error = std::get_if<host::ReplayError>(&result)) {
        ADD_FAILURE() << "line " << error->line << ": " << error->message;
        return {};
    }
    return std::get<host::Replay>(std::move(result));
}

// Comparing the two texts covers whatever the writer puts out, but a field lost by the writer
// would be lacking in both. The checks against the sample's own values catch that.
TEST(ReplayFile, ReadsBackWhatItWrites) {
    const std::string text = host::formatReplay(sampleReplay());
    const host::Replay back = parsed(text);
    EXPECT_EQ(host::formatReplay(back), text);
    EXPECT_EQ(back.files, sampleReplay().files);
    EXPECT_EQ(back.data, sampleReplay().data);
    EXPECT_EQ(back.end, sampleReplay().end);
    ASSERT_EQ(back.inputs.size(), 6u);
    // This is the first of the two inputs at 900 microseconds: the stick still comes before the
    // key, as it was put in.
    EXPECT_EQ(back.inputs[3].atUs, 900);
    EXPECT_EQ(back.inputs[3].kind, pc::HostInput::Kind::Axis);
    EXPECT_EQ(back.inputs[3].second, 255);
    EXPECT_EQ(back.machineConfig().startTime.year, 1999);
    EXPECT_TRUE(back.machineConfig().gamePort);
    EXPECT_FALSE(back.machineConfig().colourAdapter);

    // Comments, blank lines and line ends of another system change nothing.
    std::string other;
    for (char c : text) other += c == '\n' ? std::string("\r\n\n# a remark\r\n") : std::string(1, c);
    EXPECT_EQ(host::formatReplay(parsed(other)), text);
}

TEST(ReplayFile, Base64AsTheStandardSpellsIt) {
    // The lengths 1, 2, 3 and 6 give two, one and no padding signs. The last vector holds a zero
    // byte and therefore names its length: the bits 00000000 11111111 split into 0, 15 and 60,
    // which are A, P and 8.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xff", 2), "AP8="}};
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(host::base64Encode(bytes), text);
        EXPECT_EQ(host::base64Decode(text), bytes);
    }
    // One spelling per content: no stray padding, no bits under it, nothing outside the alphabet.
    for (const char* bad : {"Zg=", "Z===", "Zh==", "Zm9=", "=m9v", "Zm=v", "Zm9vY", "Zm9 ", "Zm9v\n"})
        EXPECT_FALSE(host::base64Decode(bad).has_value()) << bad;
}

// The reader refuses a damaged or hostile replay and names its line.
TEST(ReplayFile, ADamagedOrHostileReplayIsRefusedAtItsLine) {
    const std::string good = host::formatReplay(sampleReplay());
    // The line of `item` in the good text, counted from 1.
    auto lineOf = [&](const std::string& item) {
        const std::size_t at = good.find("\n" + item);
        return 2 + static_cast<int>(std::count(good.begin(), good.begin() + static_cast<long>(at), '\n'));
    };
    // Changes the first occurrence only. If the sample no longer contains the pattern, the check
    // names it and the call to replace then throws, so an outdated case cannot pass unnoticed.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // The format ends each line with a line feed, so this is the number of lines, and an item
    // appended to the text stands on line total + 1.
    const int total = static_cast<int>(std::count(good.begin(), good.end(), '\n'));
    struct Case {
        std::string text;
        // The line the reader has to name, counted in the changed text and not in the good one.
        int line;
        // A part of the expected message, enough to tell that the line was refused for the
        // intended reason and not for another one.
        const char* says;
    };
    // lineOf counts in the good text, so a case that removes a line above the faulty one subtracts
    // 1 and a case that inserts one adds 1. A missing program line is noticed only at the first
    // input, "stick 0". Names are compared without regard to case, so rgb and RGB clash, and
    // GAME1.GME clashes with the data file listed earlier.
    const Case cases[] = {
        {"", 1, "not a Prism Racer replay"},
        {"GIF89a\x01\x02", 1, "not a Prism Racer replay"},
        {replaced("replay 1", "replay 2"), 1, "newer than this Prism Racer reads"},
        {replaced("program bik1\n", ""), lineOf("stick 0") - 1, "no \"program\" line"},
        {replaced("program bik1", "program COMMAND.COM"), lineOf("program"), "PRZR or bik1"},
        {replaced("clock 1999-12-31", "clock 1999-02-30"), lineOf("clock"), "1980 to 2099"},
        {replaced("game-port yes", "game-port maybe"), lineOf("game-port"), "game-port yes|no"},
        {replaced("timing 0123456789abcdef", "timing 0123"), lineOf("timing"), "16 hexadecimal digits"},
        {replaced("file USER.DAT", "file ../USER.DAT"), lineOf("file USER.DAT"), "not a plain DOS file name"},
        {replaced("file RGB", "file /etc/RGB"), lineOf("file RGB"), "not a plain DOS file name"},
        {replaced("file RGB", "file CON"), lineOf("file RGB"), "not a plain DOS file name"},
        {replaced("file RGB", "file bik1"), lineOf("file RGB"), "is a program"},
        {replaced("file RGB 0", "file rgb 0\nfile RGB 0"), lineOf("file RGB") + 1, "named twice"},
        {replaced("file RGB", "file GAME1.GME"), lineOf("file RGB"), "named twice"},
        {replaced("file RGB", "file NOTES.TXT"), lineOf("file RGB"), "not one of the files the programs write"},
        {replaced("file red1.scr 1 eA==", "file red1.scr 4 eA=="), lineOf("file red1.scr"), "do not match its size"},
        {replaced("file red1.scr 1 eA==", "file red1.scr 1 e*=="), lineOf("file red1.scr"), "not Base64"},
        {replaced("file red1.scr 1 eA==", "file red1.scr 99999999999 eA=="), lineOf("file red1.scr"), "the size of a file"},
        {replaced("key 900 59 0", "key 900 59 0\nkey 800 1 0"), lineOf("key 900") + 1, "the time goes back"},
        {replaced("key 900 59 0", "key 900 59 256"), lineOf("key 900"), "the character"},
        {replaced("key 900 59 0", "key -900 59 0"), lineOf("key 900"), "the time"},
        {replaced("key 900 59 0", "key 900 59"), lineOf("key 900"), "expected: key TIME"},
        {replaced("stick 900 3 255", "stick 900 4 255"), lineOf("stick 900"), "the axis"},
        {replaced("stick 900 3 255", "stick 900 3 -2"), lineOf("stick 900"), "the axis value"},
        {replaced("button 1200 B2 up", "button 1200 C1 up"), lineOf("button 1200"), "A1, A2, B1 or B2"},
        {replaced("button 1200 B2 up", "button 1200 B2 sideways"), lineOf("button 1200"), "down or up"},
        {replaced("key 900 59 0", "key 900 59 0\nprograms PRZR"), lineOf("key 900") + 1, "belongs to the start"},
        {replaced("end 5000 exit 1", "end 5000 exit 1\nkey 6000 1 0"), lineOf("end") + 1, "an input after the end"},
        {replaced("end 5000 exit 1", "end 5000 exit 1\nend 6000 off"), lineOf("end") + 1, "a second end"},
        {replaced("end 5000 exit 1", "end 5000 exit"), lineOf("end"), "expected: end TIME off"},
        {replaced("end 5000 exit 1", "end 100 off"), lineOf("end"), "the time goes back"},
        {replaced("end 5000 exit 1\n", ""), lineOf("left") - 1, "belongs after the end"},
        {replaced("left CHAIN.DAT", "left ../CHAIN.DAT"), lineOf("left CHAIN.DAT"), "not one of the files"},
        {replaced("screen ffffffffffffffff", "screen ffffffffffffffff\nscreen 0000000000000000"), lineOf("screen") + 1,
         "a second screen"},
        {good + "jump 1 2 3\n", total + 1, "unknown item \"jump\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        auto result = host::parseReplay(c.text);
        const auto* error = std::get_if<host::ReplayError>(&result);
        // The pointer is used right below, so a text that was wrongly accepted has to end the test
        // here; the trace tells which case it was.
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->line, c.line) << error->message;
        EXPECT_NE(error->message.find(c.says), std::string::npos) << error->message;
    }
}

TEST(ReplayFile, TheFilesItCarriesAreBounded) {
    // Only the start of the replay is needed, since the reader should give up while it is still
    // reading the file lines. The loop adds exactly the permitted number of names, so the limit is
    // passed only together with the sample's own files.
    std::string text = host::replayStartText(sampleReplay());
    for (std::size_t i = 0; i < host::kReplayMaxFiles; ++i) text += "file P" + std::to_string(i) + ".SCR 0\n";
    auto result = host::parseReplay(text);
    const auto* error = std::get_if<host::ReplayError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->message.find("more than 128 files"), std::string::npos) << error->message;

    // Large files are refused by their size, before their bytes are decoded.
    host::Replay big = sampleReplay();
    // These replace the sample's small files. Four files of the largest permitted size are still
    // accepted, which puts the limit for all files together at exactly four times the limit for
    // one.
    big.files = {{"A.SCR", std::string(host::kReplayMaxFileBytes, 'a')},
                 {"B.SCR", std::string(host::kReplayMaxFileBytes, 'b')},
                 {"C.SCR", std::string(host::kReplayMaxFileBytes, 'c')},
                 {"D.SCR", std::string(host::kReplayMaxFileBytes, 'd')}};
    EXPECT_TRUE(std::holds_alternative<host::Replay>(host::parseReplay(host::formatReplay(big))));
    // A single byte more goes over the sum, although this file is far below the limit for one file
    // and the number of files is small.
    big.files.push_back({"E.SCR", "e"});
    result = host::parseReplay(host::formatReplay(big));
    // The pointer has to be fetched again, because the assignment to result replaced the value
    // that the earlier one pointed into.
    error = std::get_if<host::ReplayError>(&result);
    ASSERT_NE(error, nullptr);
    EXPECT_NE(error->message.find("the files together are larger"), std::string::npos) << error->message;
}

// ---- The recorder -----------------------------------------------------------------------------

TEST(ReplayRecorder, TakesDownEveryKeyAndEveryChangeOfTheSticksAndButtons) {
    // The replay is written to a folder of its own, so that the play folder stays empty and the
    // list of programs in the replay has to come out empty too.
    host::ScratchFolder folder, out;
    pc::Machine machine;
    machine.files.setFolder(folder.path());
    machine.setProgramFolder(folder.path().string());
    const fs::path path = out.path() / "run.replay";
    host::ReplayRecorder recorder(path.string(), machine, "PRZR");
    {
        // Recording lasts as long as this object lives. The inner block ends it before the last
        // key press, which therefore must not appear in the replay.
        const pc::Attachment listening = recorder.listen(machine);
        // Inputs are stamped with the machine's own time, not the wall clock: after this charge
        // they carry 1000, and after the further 500 they carry 1500.
        machine.charge(1000);
        machine.input.hostKeyPress(28, 13);
        machine.input.hostKeyPress(28, 13);  // a second press of the same key is a press
        machine.input.hostAxis(1, 300);      // the port keeps 255
        machine.input.hostAxis(1, 255);      // no change
        machine.input.hostAxis(7, 10);       // no such axis
        machine.input.hostButton(pc::JoyButton::B1, true);
        machine.charge(500);
        machine.input.hostButton(pc::JoyButton::B1, true);  // no change
        machine.input.hostButton(pc::JoyButton::B1, false);
    }
    machine.input.hostKeyPress(1, 27);  // no longer listening
    std::string message;
    // The run result carries status 0 and switched off, which become the end of the replay. Its
    // time, 1500, is where the machine's clock stands when finish is called.
    ASSERT_TRUE(recorder.finish(pc::RunResult{0, true, "PRZR"}, machine, message)) << message;
    const host::Replay replay = parsed(readBytes(path));
    std::string inputs;
    for (const pc::HostInput& in : replay.inputs) inputs += host::replayInputLine(in);
    // Nine calls leave five lines. Key presses are taken down even when they repeat, while sticks
    // and buttons count only when the value kept by the port changes: 300 is kept as 255, so the
    // 255 that follows is no change.
    EXPECT_EQ(inputs, "key 1000 28 13\nkey 1000 28 13\nstick 1000 1 255\nbutton 1000 B1 down\nbutton 1500 B1 up\n");
    ASSERT_TRUE(replay.end.has_value());
    EXPECT_EQ(*replay.end, (host::ReplayEnd{1500, true, 0}));
    EXPECT_TRUE(replay.programs.empty()) << "the folder holds no programs";
}

// ---- Whole runs ---------------------------------------------------------------------------------

const pc::ProgramTable& programs() {
    // Built once, on the first call, and handed out by reference for the rest of the process, so
    // all sessions here share one table. The names are those of the files a hand-off looks for.
    static const pc::ProgramTable table = [] {
        pc::ProgramTable t;
        t.add("PRZR", loader::makeLoader);
        t.add("bik1", game::makeGame);
        return t;
    }();
    return table;
}

// A play folder as the build lays one out: the data files, the two programs (stand-ins: a
// hand-off only looks for the file) and the monitor marker RGB.
class PlayFolder {
public:
    PlayFolder() {
        // The data files are copied because a recorded run writes into its play folder, and the
        // folder laid out by the build is shared by several tests. A data file that is not there
        // makes the copy throw.
        for (const std::string_view name : host::dataFileNames())
            fs::copy_file(fs::path(PRISM_PLAY_DIR) / name, path() / name);
        for (const char* program : {"PRZR", "bik1"}) writeBytes(path() / program, "");
        writeBytes(path() / "RGB", "\x1A");
    }
    const fs::path& path() const { return scratch_.path(); }
    // Maps each name to its whole content, so comparing two of these maps finds missing,
    // additional and changed files alike, whatever order the directory gives.
    std::map<std::string, std::string> playersFiles() const {
        std::map<std::string, std::string> files;
        for (const std::string& name : host::playersFileNames(path())) files[name] = readBytes(path() / name);
        return files;
    }

private:
    host::ScratchFolder scratch_;
};

std::string scriptPath(const std::string& name) { return std::string(PRISM_SOURCE_DIR) + "/tests/scripts/replay/" + name; }

struct Outcome {
    // Stays -1 only until the run returns a status or the set-up is refused; a test that sees it
    // knows that neither happened.
    int status = -1;
    std::vector<std::string> messages;
    std::string allMessages() const { return testing_support::joined(messages); }
};

// A headless run through the session, as the executable makes it, in `folder` (the programs in
// `programFolder`, or in `folder` as on the desktop).
Outcome runSession(host::Options options, const fs::path& folder, const fs::path& programFolder = {}) {
    // The options are the function's own copy, so forcing a run without a window and without
    // real-time pacing does not reach the caller.
    options.headless = true;
    options.realTime = false;
    Outcome outcome;
    // The sink writes into outcome by reference, so outcome is declared before the session and the
    // host that report through it.
    const host::MessageSink sink = [&outcome](const std::string& m) { outcome.messages.push_back(m); };
    // A refused set-up becomes a status and a message like the result of a run, so tests can check
    // both in the same way. Other exceptions are not caught and fail the test.
    try {
        host::Session session(options, "PRZR", folder, programFolder);
        const auto headless = host::makeHeadlessHost(options, sink);
        outcome.status = session.run(*headless, programs(), sink);
    } catch (const host::SetupError& error) {
        outcome.status = host::kExitBadOptions;
        outcome.messages.push_back(error.what());
    }
    return outcome;
}

// A run recorded from a script: its play folder afterwards, its replay and final screen.
struct Recorded {
    PlayFolder folder;
    // Kept apart from the play folder, so that the replay and the screen dump do not turn up among
    // the files the game left.
    host::ScratchFolder out;
    fs::path replay() const { return out.path() / "run.replay"; }
    std::string screen;
};

// Fills an object passed in instead of returning one, because ASSERT_EQ needs a function that
// returns void. A failure there leaves this function only; the calling test goes on.
void record(Recorded& r, const std::string& script, const fs::path& programFolder = {}) {
    host::Options options;
    // The machine's clock starts at a fixed moment, so that recording the same script does not
    // depend on when the test runs.
    options.clock = pc::CalendarTime{1986, 5, 17, 9, 30, 0};
    options.script = scriptPath(script);
    options.record = r.replay().string();
    options.finalScreen = (r.out.path() / "recorded.txt").string();
    const Outcome outcome = runSession(options, r.folder.path(), programFolder);
    ASSERT_EQ(outcome.status, 0) << outcome.allMessages();
    r.screen = readBytes(options.finalScreen);
}

// Plays `replay` back with the data files of `folder`.
Outcome replay(const fs::path& replay, const fs::path& folder, host::Options options = {}) {
    options.replay = replay.string();
    return runSession(options, folder);
}

TEST(ReplayRoundTrip, AWholeGameEndsWithTheSameFilesAndScreenAndRecordsTheSameReplay) {
    Recorded r;
    record(r, "whole_game.script");
    // Taken before the playback, because it is compared twice: with the files the playback leaves
    // and with the play folder afterwards.
    const auto recordedFiles = r.folder.playersFiles();
    EXPECT_TRUE(recordedFiles.contains("USER.DAT") && recordedFiles.contains("RED3.SCR"))
        << "the game ran to its top-ten table";
    const host::Replay recorded = parsed(readBytes(r.replay()));
    ASSERT_TRUE(recorded.end.has_value());
    // The time is compared with itself on purpose, since it is not known beforehand; what this
    // checks is that the run was not switched off and ended with status 0.
    EXPECT_EQ(*recorded.end, (host::ReplayEnd{recorded.end->atUs, false, 0})) << "the loader's F6 ended it";
    // At least thirty seconds of machine time. A run that stopped early could also play back
    // identically and would prove little.
    EXPECT_GT(recorded.end->atUs, 30'000'000) << "a whole game";

    host::Options options;
    options.replayOut = (r.out.path() / "left").string();
    options.finalScreen = (r.out.path() / "replayed.txt").string();
    // The playback is recorded in its turn, which shows that each input arrives at the very time
    // it had in the first run.
    options.record = (r.out.path() / "again.replay").string();
    const Outcome outcome = replay(r.replay(), r.folder.path(), options);
    EXPECT_EQ(outcome.status, 0) << outcome.allMessages();
    // An exact playback says nothing, so a message of any kind counts as a failure here.
    EXPECT_TRUE(outcome.messages.empty()) << outcome.allMessages();
    EXPECT_EQ(readBytes(options.finalScreen), r.screen);
    std::map<std::string, std::string> left;
    for (const auto& entry : fs::directory_iterator(options.replayOut))
        left[entry.path().filename().string()] = readBytes(entry.path());
    EXPECT_EQ(left, recordedFiles);
    EXPECT_EQ(readBytes(options.record), readBytes(r.replay())) << "recorded again, the replay is the same";
    EXPECT_EQ(r.folder.playersFiles(), recordedFiles) << "watching never touches the play folder";
}

// The browser edition keeps the programs' executables apart from the play folder: the recorded
// run hands off to the game there, the replay names both programs, and it plays back in a
// desktop play folder.
TEST(ReplayRoundTrip, AProgramFolderApartFromThePlayFolderIsWhereAHandOffLooksAndWhatIsRecorded) {
    Recorded r;
    host::ScratchFolder programFolder;
    for (const char* program : {"PRZR", "bik1"}) {
        // Moved, not copied: with the programs gone from the play folder, the hand-off can succeed
        // only by looking in the program folder.
        fs::rename(r.folder.path() / program, programFolder.path() / program);
    }
    record(r, "whole_game.script", programFolder.path());
    const host::Replay recorded = parsed(readBytes(r.replay()));
    EXPECT_EQ(recorded.programs, (std::vector<std::string>{"PRZR", "bik1"}));
    ASSERT_TRUE(recorded.end.has_value());
    EXPECT_GT(recorded.end->atUs, 30'000'000) << "a whole game, past the hand-off";

    // A fresh folder with the programs inside it, and no separate program folder is passed for the
    // playback. Where the programs lay during the recording must not matter.
    PlayFolder desktop;
    const Outcome outcome = replay(r.replay(), desktop.path());
    EXPECT_EQ(outcome.status, 0) << outcome.allMessages();
}

// The soak's random players record every session: played back, each ends as it did, whatever
// the players' files the session began with, the clock, the game port and the bound that
// switched the last one off.
TEST(ReplayRoundTrip, TheSoakPlayersSessionsPlayBackExactly) {
    host::ScratchFolder replays;
    soak::RunOptions run;
    // A fixed seed keeps the random players' choices the same from run to run, so a failure can be
    // repeated.
    run.seed = 20261217;
    run.minutes = 3;
    run.playFolder = PRISM_PLAY_DIR;
    run.replayFolder = replays.path();
    const soak::RunReport report = soak::runSoak(run);
    EXPECT_TRUE(report.problems.empty());
    // Together with the count at the end, this keeps the test from passing on an empty folder and
    // finds a session that left no replay.
    ASSERT_GE(report.sessions, 2);
    int played = 0;
    for (const auto& entry : fs::directory_iterator(replays.path())) {
        SCOPED_TRACE(entry.path().filename().string());
        const host::Replay recorded = parsed(readBytes(entry.path()));
        ASSERT_TRUE(recorded.end.has_value());
        const Outcome outcome = replay(entry.path(), PRISM_PLAY_DIR);
        // A session that was switched off has no exit status to repeat, so its playback has to
        // return 0; otherwise the recorded status itself is expected.
        EXPECT_EQ(outcome.status, recorded.end->switchedOff ? 0 : recorded.end->status) << outcome.allMessages();
        EXPECT_EQ(outcome.allMessages().find("went another way"), std::string::npos) << outcome.allMessages();
        ++played;
    }
    EXPECT_EQ(played, report.sessions);
}

// Replays recorded from the real window under Xvfb, the keys given by xdotool
// (scripts/record-replay-fixtures.sh), each with the players' files the run left and its final
// screen as the window showed it: played back headless, each ends with the very same.
TEST(ReplayFixtures, RecordedInTheWindowPlayBackHeadlessWithTheSameFilesAndScreen) {
    const fs::path fixtures = fs::path(PRISM_FIXTURES_DIR) / "replays";
    int played = 0;
    for (const auto& fixture : fs::directory_iterator(fixtures)) {
        SCOPED_TRACE(fixture.path().filename().string());
        const host::Replay recorded = parsed(readBytes(fixture.path() / "run.replay"));
        ASSERT_TRUE(recorded.end.has_value());
        // A new folder for each fixture, since --replay-out takes only a new or empty one.
        host::ScratchFolder out;
        host::Options options;
        options.replayOut = (out.path() / "left").string();
        options.finalScreen = (out.path() / "end.png").string();
        const Outcome outcome = replay(fixture.path() / "run.replay", PRISM_PLAY_DIR, options);
        ASSERT_EQ(outcome.status, recorded.end->switchedOff ? 0 : recorded.end->status)
            << outcome.allMessages()
            << "(when the data files, the timing table or the programs changed, scripts/record-replay-fixtures.sh "
               "records the fixtures again)";
        EXPECT_TRUE(outcome.messages.empty()) << outcome.allMessages();

        // Both sides are read completely before comparing, so a file that exists on one side only
        // is reported as well as one with other bytes.
        std::map<std::string, std::string> left, kept;
        for (const auto& entry : fs::directory_iterator(options.replayOut))
            left[entry.path().filename().string()] = readBytes(entry.path());
        for (const auto& entry : fs::directory_iterator(fixture.path() / "files"))
            kept[entry.path().filename().string()] = readBytes(entry.path());
        EXPECT_EQ(left, kept);
        // The pictures are compared as decoded pixels, so two PNG files that pack the same picture
        // differently still count as equal.
        const auto screen = testing_support::readPng(options.finalScreen);
        const auto shown = testing_support::readPng((fixture.path() / "end.png").string());
        ASSERT_TRUE(screen && shown);
        // Equal pixel bytes alone would not do: pictures of 320 by 200 and 200 by 320 hold equally
        // many. With the same width and the same bytes, the height is the same too.
        EXPECT_EQ(screen->width, shown->width);
        EXPECT_TRUE(screen->rgb == shown->rgb) << "the final screen differs from the window's";
        ++played;
    }
    // Without this, an empty fixture folder would let the loop run zero times and the test pass.
    EXPECT_GE(played, 2);
}

TEST(ReplayCheck, AReplayThatGoesAnotherWayEndsWithStatus3AndSaysHow) {
    Recorded r;
    record(r, "whole_game.script");
    const std::string good = readBytes(r.replay());
    const host::Replay recorded = parsed(good);
    // The end line exactly as the recorder wrote it, so that the cases can exchange its time or
    // its status.
    const std::string end = "end " + std::to_string(recorded.end->atUs) + " exit 0";
    auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // The recorded fingerprints, each changed in its last bit.
    auto other = [](std::uint64_t fingerprint) { return host::fingerprintText(fingerprint ^ 1); };
    const host::FileIdentity& userDat = *std::find_if(recorded.left.begin(), recorded.left.end(),
                                                      [](const host::FileIdentity& f) { return f.name == "USER.DAT"; });
    const std::string userDatLine = "left USER.DAT 64 " + host::fingerprintText(userDat.fingerprint);
    // An end moved to this time lies before the real one, so the playback is still running when
    // the replay says it is over.
    const pc::Micros lastInputUs = recorded.inputs.back().atUs;
    // Spells a time the way the message does: 1500000 microseconds become "1.500000 s".
    auto seconds = [](pc::Micros us) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6f s", static_cast<double>(us) / 1e6);
        return std::string(text);
    };
    struct Case {
        std::string text;
        std::string says;
    };
    // Each case alters one recorded result and leaves the inputs alone, so the run itself is the
    // same each time and only the comparison fails. An added CHAIN.DAT is a file the playback does
    // not leave, and with RED3 renamed to RED2 the playback leaves one the replay does not know.
    // The last three end too early, 1000 microseconds too late, and with status 1 instead of 0.
    const Case cases[] = {
        {changed(userDatLine, "left USER.DAT 64 " + other(userDat.fingerprint)), "USER.DAT differs"},
        {changed(userDatLine, "left CHAIN.DAT 1 0000000000000000\n" + userDatLine), "CHAIN.DAT is missing"},
        {changed("left RED3.SCR", "left RED2.SCR"), "RED3.SCR was not left by the recorded run"},
        {changed("screen " + host::fingerprintText(*recorded.screen), "screen " + other(*recorded.screen)),
         "the final screen differs"},
        {changed(end, "end " + std::to_string(lastInputUs) + " exit 0"),
         "ended at " + seconds(lastInputUs) + " with status 0; the replay was still running"},
        {changed(end, "end " + std::to_string(recorded.end->atUs + 1000) + " exit 0"), "; the replay ended at"},
        {changed(end, end.substr(0, end.size() - 1) + "1"), "with status 1; the replay ended at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const fs::path path = r.out.path() / "changed.replay";
        writeBytes(path, c.text);
        const Outcome outcome = replay(path, r.folder.path());
        EXPECT_EQ(outcome.status, host::kExitCheckFailed);
        EXPECT_NE(outcome.allMessages().find("went another way than the recorded run"), std::string::npos);
        EXPECT_NE(outcome.allMessages().find(c.says), std::string::npos) << outcome.allMessages();
    }
}

TEST(ReplayCheck, AReplayCutShortRunsOnAfterItsLastInputAndSaysSo) {
    Recorded r;
    record(r, "whole_game.script");
    std::string text = readBytes(r.replay());
    // Cuts everything from the end line on. The left and screen lines go too, as the reader
    // refuses those when there is no end before them.
    text.erase(text.find("end "));
    // The end menu's answer "2" is the last input that came.
    const std::size_t answer = text.find(" 3 50\n");
    ASSERT_NE(answer, std::string::npos);
    // The 6 is the length of the pattern with its line feed, so the text stops after a whole input
    // line and remains a readable replay.
    text.erase(answer + 6);
    writeBytes(r.out.path() / "cut.replay", text);
    host::Options options;
    options.finalScreen = (r.out.path() / "cut.txt").string();
    const Outcome outcome = replay(r.out.path() / "cut.replay", r.folder.path(), options);
    // With no recorded end there is nothing the run could differ from, so a replay that was cut
    // short is no failure; the message tells of it instead.
    EXPECT_EQ(outcome.status, 0) << outcome.allMessages();
    EXPECT_NE(outcome.allMessages().find("has no end (the recorded run was cut short); it ran on 10 s"), std::string::npos)
        << outcome.allMessages();
    EXPECT_NE(readBytes(options.finalScreen).find("Input Player's name"), std::string::npos)
        << "the answer was the last input: the loader asks for the name again";
}

TEST(ReplaySetup, AReplayThatCannotRunExactlyHereIsRefusedBeforeItRuns) {
    Recorded r;
    record(r, "whole_game.script");
    // Two things are wrong with this folder at once, a changed file and a missing one, and the
    // message has to name both.
    PlayFolder otherData;
    writeBytes(otherData.path() / "GAME1.GME", "another level table");
    fs::remove(otherData.path() / "COMP.SAV");
    fs::create_directories(r.out.path() / "full");
    writeBytes(r.out.path() / "full" / "NOTES.TXT", "mine");
    // The cut after 300 characters can fall anywhere in a line, and the key line added after it
    // lacks its character. The case therefore expects a line to be named but not which one.
    writeBytes(r.out.path() / "damaged.replay", readBytes(r.replay()).substr(0, 300) + "\nkey 1 2\n");
    struct Case {
        fs::path replay;
        fs::path dataFolder;
        std::string replayOut;
        const char* says;
    };
    const Case cases[] = {
        {r.replay(), otherData.path(), "",
         "was made with other data files or another timing table, so it cannot run exactly here: the data file "
         "GAME1.GME differs; the data file COMP.SAV is missing from"},
        {r.out.path() / "damaged.replay", r.folder.path(), "", "damaged.replay line "},
        {r.out.path() / "missing.replay", r.folder.path(), "", "cannot read the replay"},
        {r.replay(), r.folder.path(), (r.out.path() / "full").string(), "--replay-out wants a new or empty folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        host::Options options;
        options.replayOut = c.replayOut;
        const Outcome outcome = replay(c.replay, c.dataFolder, options);
        // A refusal has a different status from a playback that ran and went another way, which
        // returns kExitCheckFailed.
        EXPECT_EQ(outcome.status, host::kExitBadOptions);
        EXPECT_NE(outcome.allMessages().find(c.says), std::string::npos) << outcome.allMessages();
    }
    // The folder that was refused for not being empty still has its file with the same content.
    EXPECT_EQ(readBytes(r.out.path() / "full" / "NOTES.TXT"), "mine");

    pc::MachineTiming slower;
    // One step in a single value of the table is enough. The function is called directly with the
    // changed table, and since the data files match, the timing must be the only difference
    // reported.
    slower.pollPoint += 1;
    EXPECT_EQ(host::replayMismatches(parsed(readBytes(r.replay())), r.folder.path(), slower),
              std::vector<std::string>{"the timing table differs"});
}

TEST(ReplayOptions, TheReplayDecidesHowTheMachineStartsAndIsDriven) {
    struct Case {
        std::vector<const char*> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--headless", "--replay", "r", "--script", "s"}, "--script does not go with --replay"},
        {{"--replay", "r", "--clock", "1986-05-17 09:30:00"}, "--clock does not go with --replay"},
        {{"--replay", "r", "--joystick"}, "--joystick does not go with --replay"},
        {{"--replay", "r", "--no-colour-adapter"}, "--no-colour-adapter does not go with --replay"},
        {{"--headless", "--replay-out", "d"}, "--replay-out goes with --replay"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> args = c.args;
        // The parser expects the program's name as the first argument, as main receives it, so
        // each case lists only what follows.
        args.insert(args.begin(), "PRZR");
        const auto result = host::parseOptions(static_cast<int>(args.size()), args.data());
        const auto* message = std::get_if<std::string>(&result);
        ASSERT_NE(message, nullptr) << c.says;
        EXPECT_NE(message->find(c.says), std::string::npos) << *message;
    }
}

TEST(PlayFolderFiles, TheBuildLaysOutTheDataFilesAReplayFingerprints) {
    std::vector<std::string> built;
    // Keeps plain files with DOS names that are neither programs nor players' files. A data file
    // added to the build but not to the host's list therefore fails here, before a replay could
    // miss a change in it.
    for (const auto& entry : fs::directory_iterator(PRISM_PLAY_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && pc::isPlainDosName(name) && !host::isProgramName(name) &&
            !host::isPlayersFileName(name))
            built.push_back(name);
    }
    std::vector<std::string> listed(host::dataFileNames().begin(), host::dataFileNames().end());
    // The tests lay out their play folders from a list of their own.
    std::vector<std::string> tests(testing_support::kDataFiles.begin(), testing_support::kDataFiles.end());
    // A directory is read in no particular order, so all three lists are sorted before they are
    // compared.
    std::sort(built.begin(), built.end());
    std::sort(listed.begin(), listed.end());
    std::sort(tests.begin(), tests.end());
    EXPECT_EQ(built, listed);
    EXPECT_EQ(tests, listed);
}

}  // namespace
