#include "sweep/session.h"

#include <algorithm>
#include <exception>
#include <map>

#include "game/game.h"
#include "host/common/run_report.h"
#include "host/common/screen_reader.h"
#include "loader/loader.h"
#include "soak/session.h"

namespace sweep {

namespace {

constexpr pc::Micros kButtonHeldUs = 200'000;

}  // namespace

// ---- Keys ------------------------------------------------------------------------------------------

Key functionKey(int n) { return {"F" + std::to_string(n), static_cast<std::uint8_t>(58 + n), 0}; }

Key trapKey(int key) {
    if (key >= 1 && key <= 10) return functionKey(key);
    static const Key kArrows[] = {{"Up", 72, 0}, {"Left", 75, 0}, {"Right", 77, 0}, {"Down", 80, 0}};
    return kArrows[key - 11];
}

Key buttonKey(int trigger) {
    static const char* const kNames[] = {"A1", "B1", "A2", "B2"};
    Key key;
    key.name = kNames[trigger / 2];
    key.button = trigger;
    return key;
}

const Key kEscape{"Escape", 1, 27}, kLetter{"x", 45, 'x'}, kEnter{"Enter", 28, 13}, kSpace{"Space", 57, ' '},
    kBackspace{"Backspace", 14, 8}, kDigit1{"1", 2, '1'}, kDigit2{"2", 3, '2'}, kDigit3{"3", 4, '3'};

Key keyNamed(const std::string& name) {
    for (int key = 1; key <= 14; ++key) {
        if (trapKey(key).name == name) return trapKey(key);
    }
    for (int trigger : {0, 2, 4, 6}) {
        if (buttonKey(trigger).name == name) return buttonKey(trigger);
    }
    for (const Key& key : {kEscape, kLetter, kEnter, kSpace, kBackspace, kDigit1, kDigit2, kDigit3}) {
        if (key.name == name) return key;
    }
    return {};
}

namespace {
pc::JoyButton joyButton(int trigger) {
    switch (trigger) {
        case 0: return pc::JoyButton::A1;
        case 2: return pc::JoyButton::B1;
        case 4: return pc::JoyButton::A2;
        default: return pc::JoyButton::B2;
    }
}
}  // namespace

// Holds each pressed button down for a fifth of a second and lets it go for as long again
// before it takes another press: a finger's click. Presses that came faster (a closer that
// answers a prompt every tenth of a second) once kept a button down for good, or let it go and
// pressed it in the same moment, and a prompt that waits for a release never saw one.
class Session::Buttons final : public pc::TimeSource {
public:
    explicit Buttons(pc::Machine& m) : m_(m) {}
    void press(int trigger) {
        const pc::Micros now = m_.now();
        if (const auto it = freeAtUs_.find(trigger); it != freeAtUs_.end() && now < it->second) return;
        m_.input.hostButton(joyButton(trigger), true);
        releases_.emplace(now + kButtonHeldUs, trigger);
        freeAtUs_[trigger] = now + 2 * kButtonHeldUs;
    }
    pc::Micros nextEventUs() const override { return releases_.empty() ? pc::kNever : releases_.begin()->first; }
    void onTime(pc::Micros) override {
        m_.input.hostButton(joyButton(releases_.begin()->second), false);
        releases_.erase(releases_.begin());
    }

private:
    pc::Machine& m_;
    std::multimap<pc::Micros, int> releases_;
    std::map<int, pc::Micros> freeAtUs_;
};

// ---- The session -------------------------------------------------------------------------------------

Session::Session(const std::filesystem::path& folder, const SessionSpec& spec) : spec_(spec) {
    pc::MachineConfig config;
    config.startTime = spec.clock;
    config.gamePort = spec.gamePort;
    machine_ = std::make_unique<pc::Machine>(config);
    machine_->files.setFolder(folder);
    machine_->setProgramFolder(folder.string());
    buttons_ = std::make_unique<Buttons>(*machine_);
    // A connected stick rests at its centre; without a game port no axis answers.
    if (spec.gamePort) {
        for (int axis = 0; axis < 4; ++axis) machine_->input.hostAxis(axis, 128);
    }
}

Session::~Session() = default;

bool Session::shows(const std::string& text) const {
    const auto rows = host::screenText(*machine_);
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

void Session::press(const Key& key) {
    if (key.button >= 0) {
        buttons_->press(key.button);
    } else {
        machine_->input.hostKeyPress(key.scanCode, key.character);
    }
}

SessionEnd Session::run() {
    SessionEnd end;
    pc::Machine& m = *machine_;
    m.setNoticeSink([&end](const std::string& notice) { end.notices.push_back(notice); });
    // No window, no sound, virtual time: the players, the buttons' release and the deadline are
    // all that drive the session.
    soak::Bound deadline(spec_.deadlineUs, kHungStatus);
    std::vector<pc::Attachment> attached;
    for (pc::TimeSource* source : sources_) attached.push_back(m.attach(*source));
    attached.push_back(m.attach(*buttons_));
    attached.push_back(m.attach(deadline));
    attached.push_back(m.onPollPoint([this] {
        const std::int64_t index = polls_++;
        if (pollHook_) pollHook_(index);
    }));
    attached.push_back(m.onProgramTick([this] {
        if (passHook_) passHook_();
    }));

    pc::ProgramTable programs;
    programs.add("PRZR", [this, &end](pc::Machine& machine) {
        program_ = "PRZR";
        end.started.push_back(program_);
        ++starts_;
        return loader::makeLoader(machine);
    });
    programs.add("bik1", [this, &end](pc::Machine& machine) -> std::unique_ptr<pc::Program> {
        program_ = "bik1";
        end.started.push_back(program_);
        ++starts_;
        game_ = std::make_unique<game::Game>(machine);
        return game::makeGameOn(*game_);
    });
    try {
        end.result = pc::runSystem(m, programs, spec_.first);
    } catch (const pc::MachineError& error) {
        end.escaped = "machine error " + std::to_string(error.number) + " at line " + std::to_string(error.line);
    } catch (const std::exception& error) {
        end.escaped = std::string("an exception: ") + error.what();
    } catch (...) {
        end.escaped = "an exception of the programs' own (a skip, a restart) thrown where nothing catches it";
    }
    if (!end.escaped.empty()) {
        // What the program left installed refers to it: release it, as a power-off does.
        m.endOfProgram(/*restoreDisplay=*/false, /*lineBreak=*/false);
        end.result.exitStatus = 134;
    }
    attached.clear();
    end.hung = end.result.poweredOff && end.result.exitStatus == kHungStatus;
    end.screen = host::screenTextUtf8(host::screenText(m));
    end.endUs = m.now();
    return end;
}

}  // namespace sweep
