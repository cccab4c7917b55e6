// Rigs for the loader's title screen, intro and joystick calibration:
//   LoaderRig   an in-process loader on a fresh folder holding the loader's pictures, with a
//               clock-driven player (scheduled actions, answers to texts on the screen), a
//               deadline and a speaker recorder;
//   runScripted the whole system (PRZR and bik1) on the headless host with a script from this
//               folder, in a fresh folder holding every data file of the play folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/game.h"
#include "host/common/host.h"
#include "host/common/run_report.h"
#include "host/common/screen_reader.h"
#include "loader/loader.h"
#include "loader/program.h"
#include "services/files.h"
#include "services/machine.h"
#include "services/runner.h"
#include "support/file_bytes.h"
#include "support/headless_run.h"
#include "support/keys.h"
#include "support/lines.h"
#include "support/play_folder.h"
#include "support/scratch_folder.h"
#include "support/screen.h"
#include "support/speaker_recorder.h"
#include "support/time_sources.h"

namespace presentation {

namespace fs = std::filesystem;

using testing_support::readBytes;
using testing_support::writeBytes;

// Copies every data file of the play folder (the programs and their own files excepted).
inline void copyDataFiles(const fs::path& to) { testing_support::copyFiles(testing_support::kDataFiles, to); }

// Scan codes and characters of the keys the tests press.
inline constexpr testing_support::Key kKeyF1{59, 0}, kKeyF3{61, 0}, kKeyF6{64, 0}, kKeyF7{65, 0}, kKeyF10{68, 0},
    kKeyEnter{28, 13};

// How a loader routine that never returns ended.
struct Ending {
    // Escaped: something no program may throw left the routine (a fault).
    enum Kind { Returned, HandOff, Exit, PowerOff, Escaped } kind = Returned;
    std::string program;  // HandOff
    int status = 0;       // Exit, PowerOff
};

class LoaderRig {
public:
    static constexpr pc::Micros kDeadlineUs = 600'000'000;  // ten minutes of emulated time

    explicit LoaderRig(pc::MachineConfig config = {}) : m(config), l(m), responder_(m), deadline_(kDeadlineUs) {
        m.files.setFolder(folder_.path());
        m.acceptEveryProgram();
        copyDataFiles(folder_.path());
        attached_.push_back(m.attach(scheduler_));
        attached_.push_back(m.attach(responder_));
        attached_.push_back(m.attach(deadline_));
        attached_.push_back(m.sound.speaker().attach(speaker));
        m.setNoticeSink([this](const std::string& notice) { notices.push_back(notice); });
        m.beginProgram();
        // The loader's screen before its title, intro and menu: 40-column colour text.
        m.display.setScreenMode(0, 1, 0, 0);
        m.display.setTextWidth(40);
        m.display.clearScreen();
    }
    LoaderRig(const LoaderRig&) = delete;
    LoaderRig& operator=(const LoaderRig&) = delete;

    fs::path file(const std::string& name) const { return folder_.path() / name; }

    // Runs `action` `afterUs` of emulated time from now.
    void later(pc::Micros afterUs, std::function<void()> action) { scheduler_.at(m.now() + afterUs, std::move(action)); }
    void press(testing_support::Key key) { testing_support::press(m, key); }
    // Holds a joystick button for a fifth of a second, from `afterUs` on.
    void click(pc::JoyButton button, pc::Micros afterUs = 0) {
        later(afterUs, [this, button] { m.input.hostButton(button, true); });
        later(afterUs + 200'000, [this, button] { m.input.hostButton(button, false); });
    }
    // Does `action` whenever `text` newly shows at (row, column).
    void answer(int row, int column, std::string text, std::function<void()> action) {
        responder_.answer(row, column, std::move(text), std::move(action));
    }
    // Row r (1-25) as shown.
    std::string row(int r) const { return host::screenText(m)[static_cast<std::size_t>(r - 1)]; }
    // The text at (row, column), `length` characters long.
    std::string textAt(int r, int column, std::size_t length) const {
        return testing_support::textAt(m, r, column, length);
    }

    // Runs a loader routine that is meant to end the program (or return).
    template <class Routine>
    Ending run(Routine routine) {
        try {
            routine();
        } catch (const pc::HandOff& handOff) {
            return {Ending::HandOff, handOff.program, 0};
        } catch (const pc::ProgramExit& exit) {
            return {Ending::Exit, {}, exit.status};
        } catch (const pc::PowerOff& off) {
            return {Ending::PowerOff, {}, off.exitStatus};
        } catch (...) {
            return {Ending::Escaped, {}, 0};
        }
        return {};
    }

private:
    testing_support::ScratchFolder folder_;

public:
    pc::Machine m;
    loader::Loader l;
    testing_support::SpeakerRecorder speaker;
    std::vector<std::string> notices;

private:
    testing_support::Scheduler scheduler_;
    testing_support::Responder responder_;
    testing_support::Deadline deadline_;
    std::vector<pc::Attachment> attached_;
};

// ---- Whole-system runs on the headless host -------------------------------------------------------

inline fs::path scriptPath(const std::string& name) {
    return fs::path(PRISM_SOURCE_DIR) / "tests" / "scripts" / "presentation" / name;
}

// How often a scripted run looks for its watched texts, in emulated time.
inline constexpr pc::Micros kWatchEveryUs = 50'000;

struct ScriptedRun {
    static constexpr int kEscaped = testing_support::HeadlessRun::kEscaped;
    int status = -1;
    std::vector<std::string> messages;
    std::vector<std::optional<pc::Micros>> seenAt;  // of the watched texts
    pc::Micros endUs = 0;
};

// A fresh folder with the data files, in which the whole system runs from PRZR.
class PlayFolder {
public:
    PlayFolder() { copyDataFiles(folder_.path()); }
    fs::path file(const std::string& name) const { return folder_.path() / name; }
    const fs::path& path() const { return folder_.path(); }

    // Runs PRZR with the script `scriptName` of tests/scripts/presentation, in which ${FOLDER}
    // stands for this folder and each ${NAME} of `values` for its value; `watched` texts are
    // timed as they first show.
    ScriptedRun run(const std::string& scriptName, host::Options options = {}, const std::vector<std::string>& watched = {},
                    const std::map<std::string, std::string>& values = {}) const {
        options.headless = true;
        options.realTime = false;
        options.clock = pc::CalendarTime{1986, 5, 17, 9, 30, 0};
        // The script's own files go to this folder.
        std::map<std::string, std::string> placeholders = {{"${FOLDER}", folder_.path().string()}};
        for (const auto& [name, value] : values) placeholders["${" + name + "}"] = value;
        options.script = file(scriptName).string();
        testing_support::copyScript(scriptPath(scriptName), options.script, placeholders);
        ScriptedRun run;
        testing_support::HeadlessRun system(options, folder_.path());
        pc::Machine& machine = system.machine();
        machine.acceptEveryProgram();
        system.startHost();
        // When each watched text first shows anywhere in a row (the scripts cannot say that
        // something never showed).
        run.seenAt.resize(watched.size());
        testing_support::Looker watch(kWatchEveryUs, [&](pc::Micros now) {
            for (std::size_t i = 0; i < watched.size(); ++i) {
                if (!run.seenAt[i] && testing_support::shows(machine, watched[i])) run.seenAt[i] = now;
            }
        });
        const pc::Attachment watching = machine.attach(watch);
        pc::ProgramTable programs;
        programs.add("PRZR", loader::makeLoader);
        programs.add("bik1", game::makeGame);
        run.status = system.run(programs, "PRZR").status;
        run.messages = system.messages;
        run.endUs = machine.now();
        return run;
    }

private:
    testing_support::ScratchFolder folder_;
};

// Golden files live beside the scripts; PRISM_UPDATE_GOLDEN=1 writes them from the run.
inline void expectGolden(const std::string& name, const std::string& actual) {
    if (testing_support::updatingGolden()) {
        writeBytes(scriptPath(name), actual);
        return;
    }
    EXPECT_EQ(actual, readBytes(scriptPath(name))) << "golden file " << name << " (PRISM_UPDATE_GOLDEN=1 rewrites it)";
}

// The samples of a 16-bit mono WAV file and its rate.
struct Wav {
    int rateHz = 0;
    std::vector<std::int16_t> samples;
    // The largest magnitude from `fromUs` to `toUs` of the recording.
    int peak(pc::Micros fromUs, pc::Micros toUs) const {
        const auto index = [this](pc::Micros us) {
            return std::min(samples.size(), static_cast<std::size_t>(us * rateHz / 1'000'000));
        };
        int most = 0;
        for (std::size_t i = index(fromUs); i < index(toUs); ++i) most = std::max(most, std::abs(int{samples[i]}));
        return most;
    }
};

inline Wav readWav(const fs::path& path) {
    const std::string bytes = readBytes(path);
    auto u32 = [&bytes](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    Wav wav;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return wav;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = u32(at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && body + 8 <= bytes.size()) wav.rateHz = static_cast<int>(u32(body + 4));
        if (id == "data") {
            for (std::size_t i = body; i + 1 < std::min(bytes.size(), body + size); i += 2) {
                wav.samples.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                                static_cast<unsigned char>(bytes[i + 1]) << 8));
            }
        }
        at = body + size + (size % 2);
    }
    return wav;
}

using testing_support::joined;

}  // namespace presentation
