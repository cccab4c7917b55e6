#include "services/machine.h"

#include <algorithm>
#include <cstdio>

namespace pc {

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
std::int64_t daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = static_cast<int>(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = static_cast<int>(z - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400) + (m <= 2);
}

}  // namespace

// The 18.2 Hz clock tick: button polling, then the hooks installed by programs.
class Machine::ClockTicker final : public TimeSource {
public:
    explicit ClockTicker(Machine& m) : m_(m) {}
    Micros nextEventUs() const override { return clockTickTimeUs(m_.clockTicks_ + 1); }
    void onTime(Micros) override {
        ++m_.clockTicks_;
        m_.input.onClockTick();
        // A hook may remove hooks (the wall routine never does, but be safe): run a copy.
        const auto hooks = m_.hooks_;
        for (const auto& h : hooks) h.fn();
    }

private:
    Machine& m_;
};

Machine::Machine(MachineConfig config)
    : config_(std::move(config)),
      ticker_(std::make_unique<ClockTicker>(*this)),
      display(*this),
      text(*this),
      graphics(*this),
      sound(*this),
      input(*this),
      files(*this) {
    tickerAttached_ = attach(*ticker_);
}

Machine::~Machine() = default;

// ---- Time ------------------------------------------------------------------------------------

void Machine::charge(Micros us) {
    if (us > 0) advanceTo(now_ + us);
}

void Machine::advanceTo(Micros target) {
    if (target <= now_) return;
    if (firing_) {
        // Work done inside a time source (a clock hook's row copies) only moves time on; the
        // outer loop sees the sources again before it returns.
        now_ = target;
        return;
    }
    firing_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{firing_};
    for (;;) {
        TimeSource* due = nullptr;
        Micros when = kNever;
        sources_.forEach([&](TimeSource* s) {
            const Micros t = s->nextEventUs();
            if (t < when) {
                when = t;
                due = s;
            }
        });
        if (due == nullptr || when > target) break;
        if (when > now_) now_ = when;
        due->onTime(now_);
    }
    if (target > now_) now_ = target;
}

void Machine::poll() {
    charge(config_.timing.pollPoint);
    tellPollPoint();
    deliverEvent();
}

void Machine::busyPass() {
    charge(config_.timing.busyPass);
    tellPollPoint();
    deliverEvent();
}

void Machine::tellPollPoint() {
    if (!pollListeners_.empty()) pollListeners_.forEach([](const std::function<void()>& listener) { listener(); });
}

void Machine::deliverEvent() {
    if (inHandler_) return;
    // A handler numbers its own steps; when it returns, the interrupted step is the one running,
    // and an error from here on names its line.
    const int interrupted = line_;
    if (input.deliverOne()) line_ = interrupted;
}

void Machine::busyWait(int passes) {
    for (int i = 0; i < passes; ++i) busyPass();
}

Attachment Machine::attach(TimeSource& source) { return sources_.add(&source); }

Machine::HookId Machine::addClockHook(std::function<void()> hook) {
    const HookId id = nextHookId_++;
    hooks_.push_back({id, std::move(hook)});
    return id;
}

void Machine::removeClockHook(HookId id) {
    hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](const Hook& h) { return h.id == id; }), hooks_.end());
}

// ---- Errors ------------------------------------------------------------------------------------

void Machine::setErrorHandler(bool set) {
    if (!set && inHandler_) {
        // Switching the handler off while handling an error passes that error on.
        reportAndStop(std::string(errorText(errorNumber_)) + " in line " + std::to_string(errorLine_));
    }
    handlerSet_ = set;
}

void Machine::raise(int number) {
    errorNumber_ = number;
    errorLine_ = line_;
    if (handlerSet_ && !inHandler_) {
        inHandler_ = true;
        throw MachineError{number, line_};
    }
    reportAndStop(std::string(errorText(number)) + " in line " + std::to_string(line_));
}

void Machine::resume() { inHandler_ = false; }

int Machine::trapErrors(const std::function<void()>& step) {
    const bool handlerWasSet = handlerSet_;
    setErrorHandler(true);
    int number = 0;
    try {
        step();
    } catch (const MachineError& error) {
        resume();
        number = error.number;
    } catch (...) {
        // A hand-off, an end or a key's flow that never returns passes through: the setting
        // is still put back, so nothing after it runs with errors trapped by mistake.
        if (handlerWasSet || !inHandler_) setErrorHandler(handlerWasSet);
        throw;
    }
    setErrorHandler(handlerWasSet);
    return number;
}

// The notice of a stop or an unhandled error, on the screen and to the host; then the program
// ends without restoring the display, so the notice stays readable.
void Machine::reportAndStop(const std::string& notice) {
    text.emitLineBreak();
    text.emit(notice);
    text.emitLineBreak();
    if (noticeSink_) noticeSink_(notice);
    endOfProgram(/*restoreDisplay=*/false, /*lineBreak=*/false);
    throw ProgramExit{1};
}

// ---- Program control -------------------------------------------------------------------------

void Machine::beginProgram() {
    modeAtStart_ = adapter.screenMode();
    columnsAtStart_ = adapter.textColumns();
    seed_ = 5;
    line_ = 0;
    handlerSet_ = false;
    inHandler_ = false;
    errorNumber_ = 0;
    errorLine_ = 0;
    sound.resetForProgram();
    startListeners_.forEach([](const std::function<void()>& listener) { listener(); });
}

void Machine::endOfProgram(bool restoreDisplay, bool lineBreak) {
    files.shutdown();
    if (lineBreak) text.emitLineBreak();
    sound.stopAll();
    input.resetForProgram();
    hooks_.clear();
    handlerSet_ = false;
    inHandler_ = false;
    if (restoreDisplay) display.restoreMode(modeAtStart_, columnsAtStart_);
}

void Machine::handOff(std::string_view program) {
    poll();
    if (!acceptEveryProgram_ && !findFileIgnoringCase(programFolder_, program)) raise(kFileNotFound);
    endOfProgram(/*restoreDisplay=*/true, /*lineBreak=*/true);
    throw HandOff{std::string(program)};
}

void Machine::endProgram() {
    poll();
    endOfProgram(/*restoreDisplay=*/true, /*lineBreak=*/false);
    throw ProgramExit{0};
}

void Machine::stopProgram() {
    poll();
    reportAndStop("STOP in line " + std::to_string(line_));
}

// ---- Other services --------------------------------------------------------------------------

float Machine::randomReal() {
    poll();
    seed_ = (seed_ * 214013u + 1744579u) & 0xFFFFFFu;
    return static_cast<float>(seed_) / 16777216.0f;
}

void Machine::seedRandom(int n) {
    poll();
    seed_ = ((static_cast<std::uint32_t>(n) & 0xFFFFu) << 8) | (seed_ & 0xFFu);
}

namespace {
struct WallTime {
    int year, month, day, hour, minute, second, hundredths;
};

WallTime wallTimeAt(const CalendarTime& start, Micros now) {
    const std::int64_t startHundredths =
        (static_cast<std::int64_t>(start.hour) * 3600 + start.minute * 60 + start.second) * 100;
    const std::int64_t total = startHundredths + now / 10000;
    const std::int64_t perDay = 24LL * 3600 * 100;
    const std::int64_t days = daysFromCivil(start.year, start.month, start.day) + total / perDay;
    const std::int64_t inDay = total % perDay;
    WallTime w{};
    civilFromDays(days, w.year, w.month, w.day);
    w.hour = static_cast<int>(inDay / 360000);
    w.minute = static_cast<int>(inDay / 6000 % 60);
    w.second = static_cast<int>(inDay / 100 % 60);
    w.hundredths = static_cast<int>(inDay % 100);
    return w;
}
}  // namespace

std::string Machine::dateText() {
    poll();
    const WallTime w = wallTimeAt(config_.startTime, now_);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", w.month, w.day, w.year);
    return buf;
}

std::string Machine::timeText() {
    poll();
    WallTime w = wallTimeAt(config_.startTime, now_);
    // Seconds are rounded from hundredths, carrying into minutes and hours.
    if (w.hundredths >= 50 && ++w.second == 60) {
        w.second = 0;
        if (++w.minute == 60) {
            w.minute = 0;
            if (++w.hour == 24) w.hour = 0;
        }
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", w.hour, w.minute, w.second);
    return buf;
}

// ---- Low level -------------------------------------------------------------------------------

std::uint8_t Machine::inPort(std::uint16_t port) {
    charge(config_.timing.portAccess);
    switch (port) {
        case 0x61: return sound.speaker().readControl();
        default: return 0xFF;
    }
}

void Machine::outPort(std::uint16_t port, std::uint8_t value) {
    charge(config_.timing.portAccess);
    switch (port) {
        case 0x61: sound.speaker().writeControl(now_, value); break;
        case 0x43: sound.speaker().writeMode(now_, value); break;
        case 0x42: sound.speaker().writeData(now_, value); break;
        case 0x3D9: adapter.writeColourSelect(value); break;
        default: break;
    }
}

std::uint8_t Machine::peek(std::uint32_t address) {
    charge(config_.timing.portAccess);
    if (address == 0x411) return config_.gamePort ? 0x10 : 0x00;
    return 0;
}

void Machine::markProgramTick() {
    tickListeners_.forEach([](const std::function<void()>& listener) { listener(); });
}

Attachment Machine::onProgramTick(std::function<void()> listener) { return tickListeners_.add(std::move(listener)); }

Attachment Machine::onProgramStart(std::function<void()> listener) { return startListeners_.add(std::move(listener)); }

Attachment Machine::onPollPoint(std::function<void()> listener) { return pollListeners_.add(std::move(listener)); }

}  // namespace pc
