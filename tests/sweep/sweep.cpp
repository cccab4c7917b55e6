#include "sweep/sweep.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>

#include "services/files.h"
#include "soak/file_checks.h"
#include "soak/soak_run.h"
#include "support/scratch_folder.h"
#include "sweep/catalogue.h"
#include "sweep/players.h"
#include "sweep/session.h"

namespace sweep {

namespace fs = std::filesystem;

namespace {

constexpr pc::Micros kSecond = 1'000'000;
// From the key to the closer's first look: time for the next state to show.
constexpr pc::Micros kSettleUs = 2 * kSecond;
// The session after a power cut: the restart route's own pace, then the closer.
constexpr pc::Micros kRestartCloserUs = 240 * kSecond;
// A trial that takes longer than this in wall time is stopped as hung.
constexpr unsigned kWallLimitSeconds = 120;
constexpr int kEndsEarly = 25;
constexpr std::size_t kProblemsShown = 4;  // the points near each end of a long span that are all tried
// The F3 quit path finds no hand-off file when the end menu's 3 has just deleted it: its
// standard notice is the end the system defines there.
constexpr const char* kQuitWithoutHandOff = "File not found in line 8140";

// ---- Traps ---------------------------------------------------------------------------------------

// Trap slots as bits: keys 1-14 are bits 0-13, buttons 0, 2, 4, 6 bits 14-17.
struct TrapBits {
    std::uint32_t taken = 0;  // a press is taken by the trap
    std::uint32_t armed = 0;  // ... and runs its handler at a coming poll point
};

TrapBits trapBits(const pc::Machine& m) {
    TrapBits bits;
    for (int key = 1; key <= 14; ++key) {
        const pc::Input::TrapView v = m.input.keyTrap(key);
        if (v.taken) bits.taken |= 1u << (key - 1);
        if (v.armed) bits.armed |= 1u << (key - 1);
    }
    for (int trigger : {0, 2, 4, 6}) {
        const pc::Input::TrapView v = m.input.buttonTrap(trigger);
        if (v.taken) bits.taken |= 1u << (14 + trigger / 2);
        if (v.armed) bits.armed |= 1u << (14 + trigger / 2);
    }
    return bits;
}

std::vector<Key> keysOf(std::uint32_t bits) {
    std::vector<Key> keys;
    for (int key = 1; key <= 14; ++key) {
        if (bits & (1u << (key - 1))) keys.push_back(trapKey(key));
    }
    for (int trigger : {0, 2, 4, 6}) {
        if (bits & (1u << (14 + trigger / 2))) keys.push_back(buttonKey(trigger));
    }
    return keys;
}

// Whether a press of `key` now runs a handler, at a coming poll point or once its program
// lets it (the loader holds its quit key while it writes a change of its files); keys that are
// no trap's never do.
bool armedNow(const pc::Machine& m, const Key& key) {
    const auto runs = [](const pc::Input::TrapView& v) { return v.armed || v.held; };
    if (key.button >= 0) return runs(m.input.buttonTrap(key.button));
    for (int k = 1; k <= 14; ++k) {
        if (trapKey(k) == key) return runs(m.input.keyTrap(k));
    }
    return false;
}

// ---- Spans ---------------------------------------------------------------------------------------

struct SpanRecord {
    bool reached = false;
    std::int64_t first = 0;  // the poll point that begins the span
    std::int64_t length = 0;
    std::uint32_t taken = 0;  // traps taken at some point of the span
};

SpanRecord recordSpan(const Scenario& sc, const Options& options) {
    testing_support::ScratchFolder scratch;
    layOut(sc.layout, scratch.path(), options.playFolder);
    Session s(scratch.path(), sc.session);
    Route route(s, sc.route());
    s.add(&route);
    SpanRecord rec;
    bool after = sc.span.afterLine < 0, inSpan = false;
    std::size_t stepsAtStart = 0;
    s.onPoll([&](std::int64_t index) {
        const int line = s.machine().line();
        if (!after && s.program() == sc.span.program && line == sc.span.afterLine) after = true;
        const bool holds = after && route.done() >= sc.span.afterSteps && sc.span.holds(s.program(), line);
        if (!inSpan && holds) {
            inSpan = rec.reached = true;
            rec.first = index;
            stepsAtStart = route.done();
        }
        if (!inSpan) return;
        // A key the route typed to leave the state and the program has not read yet would be
        // read before the sweep's own: from there on the state is already left.
        const bool routeKeyUnread = route.done() > stepsAtStart && !s.machine().input.keyBufferEmpty();
        if (!holds || routeKeyUnread) throw pc::PowerOff{kCutStatus};
        ++rec.length;
        rec.taken |= trapBits(s.machine()).taken;
    });
    s.run();
    return rec;
}

// The offsets into a span of `length` points that are tried: all of them, or, for a long span,
// every point near both ends and an even spread between.
std::vector<std::int64_t> offsetsOf(std::int64_t length, int points) {
    std::vector<std::int64_t> offsets;
    if (length <= points) {
        for (std::int64_t i = 0; i < length; ++i) offsets.push_back(i);
        return offsets;
    }
    const int ends = std::min(kEndsEarly, points / 4);
    for (int i = 0; i < ends; ++i) offsets.push_back(i);
    const int middle = points - 2 * ends;
    for (int i = 0; i < middle; ++i) {
        offsets.push_back(ends + (length - 2 * ends) * i / middle);
    }
    for (int i = ends; i > 0; --i) offsets.push_back(length - i);
    return offsets;
}

// ---- Trials --------------------------------------------------------------------------------------

struct Trial {
    bool cut = false;
    const Scenario* scenario = nullptr;
    Key key;
    std::int64_t poll = 0;
    std::string id() const {
        return cut ? "cut:" + scenario->name + ":" + std::to_string(poll)
                   : "key:" + scenario->name + ":" + key.name + ":" + std::to_string(poll);
    }
};

bool endsWith(const std::string& notice, const std::vector<std::string>& allowed) {
    return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& a) { return notice.rfind(a, 0) == 0; });
}

// The common checks of a session's end.
void checkEnd(const SessionEnd& end, const std::vector<std::string>& notices, const std::string& what,
              std::vector<std::string>& problems) {
    if (!end.escaped.empty()) problems.push_back(what + ": " + end.escaped);
    if (end.hung) problems.push_back(what + ": hung (nothing happened for the deadline's emulated time)");
    std::vector<std::string> allowed = notices;
    allowed.push_back(kQuitWithoutHandOff);
    for (const std::string& notice : end.notices) {
        if (!endsWith(notice, allowed)) problems.push_back(what + ": ended with the notice \"" + notice + "\"");
    }
}

// The files after a session: well formed (but for what the folder held at the start: a damaged
// table a state needs), nothing lost since `before`.
void checkFiles(const fs::path& folder, const soak::FolderCheck& before, bool cleanEnd, const std::string& what,
                std::vector<std::string>& problems) {
    const soak::FolderCheck check = soak::checkPlayFolder(folder, cleanEnd);
    for (const std::string& p : check.problems) {
        const bool atStart = std::find(before.problems.begin(), before.problems.end(), p) != before.problems.end();
        if (!atStart && soak::knownFaultOf(p) == nullptr) problems.push_back(what + ": " + p);
    }
    for (const std::string& p : soak::compareFacts(before.facts, check.facts)) problems.push_back(what + ": " + p);
}

std::vector<std::string> keyTrial(const Trial& t, const Options& options, std::string* details) {
    const Scenario& sc = *t.scenario;
    std::vector<std::string> problems;
    testing_support::ScratchFolder scratch;
    layOut(sc.layout, scratch.path(), options.playFolder);
    const soak::FolderCheck before = soak::checkPlayFolder(scratch.path(), true);

    Session s(scratch.path(), sc.session);
    Route route(s, sc.route());
    Closer closer(s);
    Watch watch(s, {"Input Player's name", "Monitor type", "Press the button you wish", "** Game Over **",
                    "1 - Restart game", "You are now a", "Hit Key", "Push A1"});
    s.add(&route);
    s.add(&watch);
    s.add(&closer);
    bool pressed = false, armed = false, joystick = false;
    std::size_t startsBefore = 0;
    s.onPoll([&](std::int64_t index) {
        if (index != t.poll) return;
        pressed = true;
        route.stop();
        armed = armedNow(s.machine(), t.key);
        joystick = s.game() != nullptr && s.game()->state.joystickOn != 0;
        startsBefore = s.starts();
        s.press(t.key);
        watch.start(s.machine().now());
        closer.start(s.machine().now() + kSettleUs);
    });
    const SessionEnd end = s.run();
    if (!pressed) {
        problems.push_back("the poll point never came: the route no longer reaches the state");
        return problems;
    }
    checkEnd(end, sc.notices, "the run", problems);

    const Expectation expect = expected(sc.group, t.key, armed, joystick);
    const std::vector<std::string> later(end.started.begin() + static_cast<std::ptrdiff_t>(startsBefore),
                                         end.started.end());
    const auto startedLater = [&later](const char* program) {
        return std::find(later.begin(), later.end(), program) != later.end();
    };
    const bool ended = !end.result.poweredOff && end.escaped.empty();
    const bool handOffGone = !fs::exists(scratch.path() / "CHAIN.DAT");
    bool met = true;
    switch (expect.kind) {
        case Expectation::Anything: break;
        case Expectation::GameStarts: met = startedLater("bik1"); break;
        case Expectation::LoaderStarts: met = startedLater("PRZR"); break;
        case Expectation::LoaderQuits:
            met = ended && end.result.exitStatus == 0 && !startedLater("bik1") && handOffGone;
            break;
        case Expectation::GameQuits:
            met = ended && handOffGone &&
                  (end.result.exitStatus == 0 || (end.notices.size() == 1 && end.notices[0] == kQuitWithoutHandOff));
            break;
        case Expectation::Shows: met = watch.saw(expect.text); break;
    }
    if (!met) problems.push_back("expected " + expect.describe() + (armed ? " (the key was armed)" : ""));
    checkFiles(scratch.path(), before, !end.result.poweredOff, "the files", problems);
    if (details != nullptr) {
        *details = "armed " + std::to_string(armed) + ", programs started after the key:";
        for (const std::string& p : later) *details += " " + p;
        *details += ", exit status " + std::to_string(end.result.exitStatus) + "\n" + end.screen;
    }
    return problems;
}

std::vector<std::string> cutTrial(const Trial& t, const Options& options, std::string* details) {
    const Scenario& sc = *t.scenario;
    std::vector<std::string> problems;
    testing_support::ScratchFolder scratch;
    const fs::path& folder = scratch.path();
    layOut(sc.layout, folder, options.playFolder);
    const soak::FolderCheck before = soak::checkPlayFolder(folder, true);

    {
        Session s(folder, sc.session);
        Route route(s, sc.route());
        s.add(&route);
        bool cut = false;
        s.onPoll([&](std::int64_t index) {
            if (index != t.poll) return;
            cut = true;
            throw pc::PowerOff{kCutStatus};
        });
        const SessionEnd end = s.run();
        if (!cut) {
            problems.push_back("the poll point never came: the route no longer reaches the sequence");
            return problems;
        }
        checkEnd(end, {}, "before the cut", problems);
        // What the cut left: the programs must be able to read every file as it is.
        for (const std::string& p : soak::checkPlayFolder(folder, false).problems) {
            if (std::find(before.problems.begin(), before.problems.end(), p) == before.problems.end()) {
                problems.push_back("left half-written by the cut: " + p);
            }
        }
    }

    // The user starts the system again and plays a game through.
    Session s(folder, SessionSpec{});
    Route route(s, restartRoute());
    Closer closer(s);
    s.add(&route);
    s.add(&closer);
    closer.start(kRestartCloserUs);
    const SessionEnd end = s.run();
    checkEnd(end, {}, "the next start", problems);
    if (end.result.poweredOff || end.result.exitStatus != 0) {
        problems.push_back("the next start did not end normally (status " + std::to_string(end.result.exitStatus) + ")");
    }
    checkFiles(folder, before, true, "after the next start", problems);
    if (details != nullptr) *details = end.screen;
    return problems;
}

std::vector<std::string> runOne(const Trial& t, const Options& options, std::string* details) {
    return t.cut ? cutTrial(t, options, details) : keyTrial(t, options, details);
}

// ---- Running trials in processes of their own -------------------------------------------------------

struct Running {
    Trial trial;
    int pipe = -1;
};

// Starts `t` in a child process that writes its problems, a line each, to a pipe. The pid, or
// -1 when no process could be started.
pid_t start(const Trial& t, const Options& options, int& pipeOut) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(kWallLimitSeconds);
        std::string out;
        for (const std::string& p : runOne(t, options, nullptr)) out += p + "\n";
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        // No exit handlers: the leak check of a sanitizer has nothing to say about a child
        // whose program objects were dropped half way.
        ::_exit(0);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return -1;
    }
    pipeOut = fds[0];
    return pid;
}

// The child's problems (read after it has ended: they fit the pipe), and how it ended.
std::vector<std::string> finish(int pipe, int status) {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipe, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(pipe);
    std::vector<std::string> problems;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        problems.push_back(out.substr(at, end - at));
        at = end == std::string::npos ? out.size() : end + 1;
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        problems.push_back(sig == SIGALRM
                               ? "hung: still running after " + std::to_string(kWallLimitSeconds) + " s of wall time"
                               : "the process died of signal " + std::to_string(sig) +
                                     (sig == SIGABRT ? " (an abort: an uncaught exception, a sanitizer)" : ""));
    } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        problems.push_back("the process ended with status " + std::to_string(WEXITSTATUS(status)) +
                           " (a sanitizer's report is above)");
    }
    return problems;
}

void runAll(const std::vector<Trial>& trials, const Options& options, Report& report) {
    std::map<pid_t, Running> running;
    std::size_t next = 0;
    const auto fail = [&report](const Trial& t, const std::string& problem) {
        report.failures.push_back(t.id() + ": " + problem);
        std::fprintf(stderr, "sweep: FAILED %s: %s\n", t.id().c_str(), problem.c_str());
    };
    const std::size_t jobs = static_cast<std::size_t>(std::max(1, options.jobs));
    while (next < trials.size() || !running.empty()) {
        while (next < trials.size() && running.size() < jobs) {
            int pipe = -1;
            const pid_t pid = start(trials[next], options, pipe);
            if (pid < 0) {
                fail(trials[next], "could not start its process");
            } else {
                running[pid] = {trials[next], pipe};
            }
            ++next;
        }
        if (running.empty()) continue;
        int status = 0;
        const pid_t pid = ::wait(&status);
        if (pid < 0) break;
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        // A damaged file shows in many lines: the first few tell the story.
        const std::vector<std::string> problems = finish(it->second.pipe, status);
        for (std::size_t i = 0; i < problems.size() && i < kProblemsShown; ++i) fail(it->second.trial, problems[i]);
        if (problems.size() > kProblemsShown) {
            fail(it->second.trial, "and " + std::to_string(problems.size() - kProblemsShown) + " problems more");
        }
        if (options.verbose) std::printf("  %s\n", it->second.trial.id().c_str());
        running.erase(it);
    }
}

std::vector<const Scenario*> chosen(const std::vector<Scenario>& all, const Options& options) {
    std::vector<const Scenario*> out;
    for (const Scenario& sc : all) {
        if (options.only.empty() || std::find(options.only.begin(), options.only.end(), sc.name) != options.only.end()) {
            out.push_back(&sc);
        }
    }
    return out;
}

// Records the span of each chosen scenario and hands on those that reach it, with their spans;
// the others are noted in the report as never reached.
void forEachReachedSpan(const std::vector<Scenario>& all, const Options& options, Report& report,
                        const std::function<void(const Scenario*, const SpanRecord&)>& reached) {
    for (const Scenario* sc : chosen(all, options)) {
        const SpanRecord rec = recordSpan(*sc, options);
        if (rec.reached) reached(sc, rec);
        else report.unreached.push_back(sc->name);
    }
}

// A seeded sample of `count` trials, in their order (all of them for -1).
std::vector<Trial> sample(std::vector<Trial> trials, long count, std::uint64_t seed) {
    if (count < 0 || static_cast<std::size_t>(count) >= trials.size()) return trials;
    std::mt19937_64 rng(seed);
    std::vector<std::size_t> index(trials.size());
    for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
    std::shuffle(index.begin(), index.end(), rng);
    index.resize(static_cast<std::size_t>(count));
    std::sort(index.begin(), index.end());
    std::vector<Trial> picked;
    for (const std::size_t i : index) picked.push_back(trials[i]);
    return picked;
}

const Scenario* scenarioNamed(const std::string& kind, const std::string& name) {
    for (const Scenario& sc : kind == "cut" ? writeSequences() : keyStates()) {
        if (sc.name == name) return &sc;
    }
    return nullptr;
}

}  // namespace

Report runSweep(const Options& options) {
    Report report;
    std::vector<Trial> keyTrials, cutTrials;
    std::set<std::pair<std::string, std::int64_t>> moments;
    forEachReachedSpan(keyStates(), options, report, [&](const Scenario* sc, const SpanRecord& rec) {
        ++report.states;
        std::vector<Key> keys = keysOf(rec.taken);
        for (const Key& k : {kEscape, kLetter}) keys.push_back(k);
        for (const Key& k : sc->extraKeys) keys.push_back(k);
        // A key asked for by name is pressed even where no trap takes it (a key that must be off).
        for (const std::string& name : options.keys) {
            const Key k = keyNamed(name);
            if (!k.name.empty() && std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
        }
        for (const Key& key : keys) {
            if (!options.keys.empty() &&
                std::find(options.keys.begin(), options.keys.end(), key.name) == options.keys.end()) {
                continue;
            }
            for (const std::int64_t offset : offsetsOf(rec.length, options.points)) {
                keyTrials.push_back({false, sc, key, rec.first + offset});
            }
        }
    });
    forEachReachedSpan(writeSequences(), options, report, [&](const Scenario* sc, const SpanRecord& rec) {
        ++report.sequences;
        for (std::int64_t offset = 0; offset < rec.length; ++offset)
            cutTrials.push_back({true, sc, {}, rec.first + offset});
    });
    keyTrials = sample(std::move(keyTrials), options.keyTrials, options.seed);
    cutTrials = sample(std::move(cutTrials), options.cutTrials, options.seed + 1);
    for (const Trial& t : keyTrials) {
        report.keys.insert(t.key.name);
        moments.insert({t.scenario->name, t.poll});
    }
    report.moments = static_cast<long>(moments.size());
    report.keyTrials = static_cast<long>(keyTrials.size());
    report.cuts = static_cast<long>(cutTrials.size());
    for (const std::string& name : report.unreached) report.failures.push_back(name + ": its span never came");
    if (options.countOnly) return report;
    runAll(keyTrials, options, report);
    runAll(cutTrials, options, report);
    return report;
}

std::vector<std::string> listSpans(const Options& options) {
    std::vector<std::string> lines;
    for (const auto* list : {&keyStates(), &writeSequences()}) {
        for (const Scenario* sc : chosen(*list, options)) {
            const SpanRecord rec = recordSpan(*sc, options);
            std::string line = (list == &keyStates() ? "key " : "cut ") + sc->name + ": ";
            if (!rec.reached) {
                lines.push_back(line + "never reached");
                continue;
            }
            line += std::to_string(rec.length) + " poll points from " + std::to_string(rec.first);
            if (list == &keyStates()) {
                line += ", keys armed:";
                for (const Key& k : keysOf(rec.taken)) line += " " + k.name;
            }
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> runTrial(const Options& options, const std::string& id, std::string* details) {
    // "key:STATE:KEY:POLL" or "cut:SEQUENCE:POLL".
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        const std::size_t colon = id.find(':', at);
        parts.push_back(id.substr(at, colon - at));
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    Trial t;
    t.cut = !parts.empty() && parts[0] == "cut";
    const std::size_t expectedParts = t.cut ? 3 : 4;
    if (parts.size() != expectedParts) return {"a trial is key:STATE:KEY:POLL or cut:SEQUENCE:POLL"};
    t.scenario = scenarioNamed(parts[0], parts[1]);
    if (t.scenario == nullptr) return {"no such state or sequence: " + parts[1]};
    if (!t.cut) {
        t.key = keyNamed(parts[2]);
        if (t.key.name.empty()) return {"no such key: " + parts[2]};
    }
    try {
        t.poll = std::stoll(parts.back());
    } catch (const std::exception&) {
        return {"the poll point is a number"};
    }
    return runOne(t, options, details);
}

}  // namespace sweep
