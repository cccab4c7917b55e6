#include "host/common/run_report.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "host/common/png_writer.h"
#include "services/codepage.h"

namespace host {

namespace {

std::string number(double value) {
    // JSON has no NaN or infinity.
    if (!std::isfinite(value)) value = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace

std::string screenTextUtf8(const std::array<std::string, 25>& rows) {
    std::string text;
    for (const std::string& row : rows) {
        text += pc::cp437ToUtf8(row);
        text += '\n';
    }
    return text;
}

bool writeScreenText(const std::string& path, const Console& console) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << screenTextUtf8(console.screenText());
    out.close();
    return static_cast<bool>(out);
}

bool writeScreenFile(const std::string& path, const Console& console, Monitor& monitor) {
    return isPngPath(path) ? writePng(path, monitor.picture(console)) : writeScreenText(path, console);
}

std::string statsJson(const RunStats& stats) {
    const RunningStats& period = stats.tickPeriodsMs;
    const RunningStats& present = stats.presentIntervalsMs;
    std::string json = "{\n";
    json += "  \"emulatedSeconds\": " + number(stats.emulatedSeconds) + ",\n";
    json += "  \"wallSeconds\": " + number(stats.wallSeconds) + ",\n";
    json += "  \"cpuSeconds\": " + number(stats.cpuSeconds) + ",\n";
    json += "  \"clockTicks\": " + std::to_string(stats.clockTicks) + ",\n";
    json += "  \"gameTicks\": " + std::to_string(stats.gameTicks) + ",\n";
    json += "  \"tickPeriodMs\": {\"mean\": " + number(period.mean()) + ", \"stdev\": " + number(period.stdev()) +
            ", \"min\": " + number(period.min()) + ", \"max\": " + number(period.max()) + "},\n";
    json += "  \"framesPresented\": " + std::to_string(stats.framesPresented) + ",\n";
    json += "  \"presentIntervalMs\": {\"mean\": " + number(present.mean()) + ", \"stdev\": " +
            number(present.stdev()) + ", \"max\": " + number(present.max()) + "},\n";
    json += "  \"audioUnderruns\": " + std::to_string(stats.audioUnderruns) + ",\n";
    json += "  \"audioLatencyMs\": " + number(stats.audioLatencyMs) + "\n";
    json += "}\n";
    return json;
}

int finishRun(const Console& console, const pc::RunResult& result, const Options& options, const RunStats& stats,
              const MessageSink& messages) {
    int status = result.exitStatus;
    auto failed = [&](const std::string& what, const std::string& path) {
        if (messages) messages("cannot write " + what + " " + path);
        // A run whose requested output is missing must not look like a success.
        if (status == kExitNormal) status = kExitBadOptions;
    };
    if (!options.finalScreen.empty()) {
        Monitor monitor(options.monitor);
        if (!writeScreenFile(options.finalScreen, console, monitor)) failed("the final screen to", options.finalScreen);
    }
    if (!options.statsFile.empty()) {
        std::ofstream out(options.statsFile, std::ios::binary | std::ios::trunc);
        out << statsJson(stats);
        out.close();
        if (!out) failed("the statistics to", options.statsFile);
    }
    return status;
}

}  // namespace host
