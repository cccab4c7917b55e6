#include "host/common/run_report.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "host/common/png_writer.h"
#include "services/codepage.h"

namespace host {

namespace {

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool endsWithPng(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

std::string number(double value) {
    // JSON has no NaN or infinity.
    if (!std::isfinite(value)) value = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

struct Spread {
    double mean = 0, stdev = 0;
};

Spread spreadOf(double count, double sum, double sumSquares) {
    if (count <= 0) return {};
    Spread s;
    s.mean = sum / count;
    const double variance = sumSquares / count - s.mean * s.mean;
    s.stdev = variance > 0 ? std::sqrt(variance) : 0;
    return s;
}

}  // namespace

RunClock::RunClock() : wallStart_(std::chrono::steady_clock::now()), cpuStart_(processCpuSeconds()) {}

double RunClock::wallSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart_).count();
}

double RunClock::cpuSeconds() const { return processCpuSeconds() - cpuStart_; }

void WallTickMeter::mark() { mark(std::chrono::steady_clock::now()); }

void WallTickMeter::mark(std::chrono::steady_clock::time_point at) {
    ++stats_.ticks;
    if (started_) {
        const double ms = std::chrono::duration<double, std::milli>(at - last_).count();
        if (ms < 1000.0) {
            if (stats_.intervals == 0 || ms < stats_.minMs) stats_.minMs = ms;
            if (stats_.intervals == 0 || ms > stats_.maxMs) stats_.maxMs = ms;
            ++stats_.intervals;
            stats_.sumMs += ms;
            stats_.sumSquaresMs += ms * ms;
        }
    }
    started_ = true;
    last_ = at;
}

std::string screenTextUtf8(const pc::Display& display) {
    std::string text;
    for (const std::string& row : display.screenText()) {
        text += pc::cp437ToUtf8(row);
        text += '\n';
    }
    return text;
}

bool writeScreenText(const std::string& path, const pc::Display& display) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << screenTextUtf8(display);
    out.close();
    return static_cast<bool>(out);
}

bool writeScreenFile(const std::string& path, const pc::Machine& machine, Monitor& monitor) {
    return endsWithPng(path) ? writePng(path, monitor.picture(machine)) : writeScreenText(path, machine.display);
}

std::string statsJson(const pc::Machine& machine, const RunStats& stats) {
    const pc::Machine::TickStats& ticks = stats.wallTickStats ? *stats.wallTickStats : machine.programTickStats();
    const Spread period = spreadOf(static_cast<double>(ticks.intervals), ticks.sumMs, ticks.sumSquaresMs);
    std::string json = "{\n";
    json += "  \"emulatedSeconds\": " + number(static_cast<double>(machine.now()) / 1e6) + ",\n";
    json += "  \"wallSeconds\": " + number(stats.wallSeconds) + ",\n";
    json += "  \"cpuSeconds\": " + number(stats.cpuSeconds) + ",\n";
    json += "  \"clockTicks\": " + std::to_string(machine.clockTicks()) + ",\n";
    json += "  \"gameTicks\": " + std::to_string(machine.programTickStats().ticks) + ",\n";
    json += "  \"tickPeriodMs\": {\"mean\": " + number(period.mean) + ", \"stdev\": " + number(period.stdev) +
            ", \"min\": " + number(ticks.minMs) + ", \"max\": " + number(ticks.maxMs) + "},\n";
    json += "  \"framesPresented\": " + std::to_string(stats.framesPresented) + ",\n";
    json += "  \"presentIntervalMs\": {\"mean\": " + number(stats.presentIntervalMeanMs) +
            ", \"stdev\": " + number(stats.presentIntervalStdevMs) +
            ", \"max\": " + number(stats.presentIntervalMaxMs) + "},\n";
    json += "  \"audioUnderruns\": " + std::to_string(stats.audioUnderruns) + ",\n";
    json += "  \"audioLatencyMs\": " + number(stats.audioLatencyMs) + "\n";
    json += "}\n";
    return json;
}

int finishRun(const pc::Machine& machine, const pc::RunResult& result, const Options& options,
              const RunStats& stats, const MessageSink& messages) {
    int status = result.exitStatus;
    auto failed = [&](const std::string& what, const std::string& path) {
        if (messages) messages("cannot write " + what + " " + path);
        // A run whose requested output is missing must not look like a success.
        if (status == kExitNormal) status = kExitBadOptions;
    };
    if (!options.finalScreen.empty()) {
        Monitor monitor(options.monitor);
        if (!writeScreenFile(options.finalScreen, machine, monitor)) failed("the final screen to", options.finalScreen);
    }
    if (!options.statsFile.empty()) {
        std::ofstream out(options.statsFile, std::ios::binary | std::ios::trunc);
        out << statsJson(machine, stats);
        out.close();
        if (!out) failed("the statistics to", options.statsFile);
    }
    return status;
}

}  // namespace host
