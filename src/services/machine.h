// Machine: the emulated PC both programs run on.
//
// One thread runs the program. Emulated time (`now`, microseconds since power-on) is the master
// clock: every service charges the time the original machine would have spent, and everything
// that happens "by itself" (the 18.2 Hz clock tick, the note queue, the host's input and frame
// presentation) is a TimeSource that fires when `now` crosses its next event time. Keys and
// buttons never run program code by themselves: they are queued and their handlers run at poll
// points, one event per poll point.
//
// The machine owns the device modules (the adapter with the screen services over it: display,
// text and graphics; sound, input, files) and the machine-wide services: error delivery,
// program control, random numbers, date and time, and the low-level port access that the
// programs' own routines use.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/adapter.h"
#include "services/attachment.h"
#include "services/display.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/graphics.h"
#include "services/input.h"
#include "services/sound.h"
#include "services/text.h"
#include "services/timing.h"

namespace pc {

constexpr Micros kNever = std::numeric_limits<Micros>::max();

// The clock tick: 65536 clocks of the 8253's input (kTimerInputHz), ~18.2065 Hz.
constexpr std::int64_t kClockTickDivisor = 65536;

// Emulated time at which clock tick number n (counting from 1) fires.
constexpr Micros clockTickTimeUs(std::int64_t n) { return n * kClockTickDivisor * 1000000 / kTimerInputHz; }

// Something that happens by itself at a given emulated time.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // The next emulated time at which onTime must run, or kNever.
    virtual Micros nextEventUs() const = 0;
    // Called with `now` equal to the requested time (never earlier).
    virtual void onTime(Micros now) = 0;
};

// The calendar date and time of day at emulated time 0.
struct CalendarTime {
    int year = 1984, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

struct MachineConfig {
    CalendarTime startTime;
    bool colourAdapter = true;  // false: only a monochrome adapter, colour memory keeps nothing
    bool gamePort = false;      // the BIOS reports a game adapter
    MachineTiming timing;
};

class Machine {
public:
    explicit Machine(MachineConfig config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return config_; }
    const MachineTiming& timing() const { return config_.timing; }

    // ---- Emulated time -----------------------------------------------------------------------
    Micros now() const { return now_; }
    // Lets `us` microseconds of emulated time pass, firing every time source on the way.
    void charge(Micros us);
    // Lets time pass until `t` (nothing happens if t is not in the future).
    void advanceTo(Micros t);
    // The poll point at the start of every program step and service call: charges one step and
    // delivers at most one trapped key or button event (none while the error handler runs).
    void poll();
    // One pass of an empty counting loop: a poll point plus the pass itself.
    void busyPass();
    // `passes` passes of an empty counting loop.
    void busyWait(int passes);

    // Hangs `source` on the machine until the handle is dropped.
    Attachment attach(TimeSource& source);

    // Number of 18.2 Hz clock ticks since power-on.
    std::int64_t clockTicks() const { return clockTicks_; }

    // ---- Clock-tick hooks --------------------------------------------------------------------
    // A hook runs inside the clock tick, between any two steps of the program, like a routine
    // hooked into the BIOS user timer interrupt. Program hooks are removed when a program ends
    // or hands over; machine hooks (button polling, ...) stay.
    using HookId = int;
    HookId addClockHook(std::function<void()> hook);
    void removeClockHook(HookId id);

    // ---- Errors --------------------------------------------------------------------------------
    // The program's numbered step: errors and stops report this line number.
    void setLine(int line) { line_ = line; }
    int line() const { return line_; }
    // Whether an error jumps to the program's handler (a try block of the program) or ends the
    // program with the standard notice. Switching it off inside the handler reports the error
    // being handled as unhandled.
    void setErrorHandler(bool set);
    bool errorHandlerSet() const { return handlerSet_; }
    // Delivers error `number`: throws MachineError to the handler, or ends the program.
    [[noreturn]] void raise(int number);
    // Leaves the error handler (the program continues where its catch block resumes).
    void resume();
    int errorNumber() const { return errorNumber_; }
    int errorLine() const { return errorLine_; }
    bool inHandler() const { return inHandler_; }
    // Runs `step` with errors trapped, as a program step does that catches its own failures ("if
    // the file can be read ..."): 0 when the step ran through, else the number of the error that
    // stopped it (errorNumber and errorLine record it as well). The program's own handler setting
    // is kept. Not for use inside the program's error handler, where every error ends the program.
    int trapErrors(const std::function<void()>& step);

    // ---- Program control -----------------------------------------------------------------------
    // Replaces the running program by `program` ("PRZR" or "bik1"). Error 53 when its
    // executable is not in the current folder.
    [[noreturn]] void handOff(std::string_view program);
    [[noreturn]] void endProgram();
    [[noreturn]] void stopProgram();
    // Resets the machine between two programs: files closed, sound off, traps and hooks
    // removed, error state cleared, and the display mode found at the program's start restored.
    // `lineBreak` writes a line break to the screen first, as a hand-off does.
    void endOfProgram(bool restoreDisplay, bool lineBreak);
    // Marks the start of a program run: remembers the display mode to restore at its end and
    // resets the per-run state (random seed, music settings, error state).
    void beginProgram();

    // Where the programs' executables live (default: the process's current folder); handOff
    // checks that the target exists there.
    void setProgramFolder(std::string folder) { programFolder_ = std::move(folder); }
    const std::string& programFolder() const { return programFolder_; }
    // Hand-offs skip that check: for tests whose folder does not hold the executables.
    void acceptEveryProgram() { acceptEveryProgram_ = true; }
    bool acceptsEveryProgram() const { return acceptEveryProgram_; }

    // ---- Other services ----------------------------------------------------------------------
    float randomReal();
    void seedRandom(int n);
    std::string dateText();  // "MM-DD-YYYY"
    std::string timeText();  // "HH:MM:SS", seconds rounded from hundredths

    // ---- Low-level access of the programs' own routines (no poll point) ---------------------
    std::uint8_t inPort(std::uint16_t port);
    void outPort(std::uint16_t port, std::uint8_t value);
    // One byte of the BIOS data area or of low memory (only 0:0411, the equipment byte, is
    // modelled; everything else reads 0).
    std::uint8_t peek(std::uint32_t address);

    // ---- Host side -----------------------------------------------------------------------------
    // Text written to standard error besides the screen: stop and error notices.
    void setNoticeSink(std::function<void(const std::string&)> sink) { noticeSink_ = std::move(sink); }
    // A program marks each pass of its main loop (the game's tick); whoever measures the
    // program's pace (the --stats figures, a test following the game) listens.
    void markProgramTick();
    Attachment onProgramTick(std::function<void()> listener);
    // Each program's start (the first, and every one a hand-off starts), for whoever times them.
    Attachment onProgramStart(std::function<void()> listener);
    // Told at every poll point (a program step, a pass of a counting loop), once its time has
    // passed and before a waiting key or button is delivered there: the sweeps press a key or
    // switch the machine off (throwing PowerOff) at chosen poll points.
    Attachment onPollPoint(std::function<void()> listener);

private:
    // Runs one pending key or button handler, unless an error is being handled.
    void deliverEvent();
    void tellPollPoint();
    class ClockTicker;
    [[noreturn]] void reportAndStop(const std::string& notice);
    void fireDueSources(Micros target);

    MachineConfig config_;
    Micros now_ = 0;
    std::int64_t clockTicks_ = 0;
    std::unique_ptr<ClockTicker> ticker_;
    AttachList<TimeSource*> sources_;
    Attachment tickerAttached_;
    struct Hook {
        HookId id;
        std::function<void()> fn;
    };
    std::vector<Hook> hooks_;
    HookId nextHookId_ = 1;
    bool firing_ = false;

    int line_ = 0;
    bool handlerSet_ = false;
    bool inHandler_ = false;
    int errorNumber_ = 0;
    int errorLine_ = 0;

    std::uint32_t seed_ = 5;
    std::string programFolder_ = ".";
    bool acceptEveryProgram_ = false;
    std::function<void(const std::string&)> noticeSink_;
    AttachList<std::function<void()>> tickListeners_;
    AttachList<std::function<void()>> pollListeners_;
    AttachList<std::function<void()>> startListeners_;
    int modeAtStart_ = 0;
    int columnsAtStart_ = 80;

public:
    // The device modules. Declared last: they are built after the machine's own state, which
    // their constructors may read.
    Adapter adapter;
    Display display;
    Text text;
    Graphics graphics;
    Sound sound;
    Input input;
    Files files;
};

}  // namespace pc
