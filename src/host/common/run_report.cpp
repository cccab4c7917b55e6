/*
 * Writes the files a run was asked for, the screen as text or picture and the statistics, and
 * settles the exit status. A failed write doesn't stop finishRun: it is reported, and the
 * remaining file is still tried.
 */
#include "host/common/run_report.h"

#include <cstdio>
#include <fstream>

#include "host/common/png_writer.h"

namespace host {

bool writeScreenText(const std::string& path, const Console& console) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << screenTextUtf8(console.screenText());
    // Closing flushes what is buffered, so the stream is tested only afterwards; a full disk may
    // show up no sooner.
    out.close();
    return static_cast<bool>(out);
}

bool writeScreenFile(const std::string& path, const Console& console, Monitor& monitor) {
    return isPngPath(path) ? writePng(path, monitor.picture(console)) : writeScreenText(path, console);
}

int finishRun(const Console& console, const pc::RunResult& result, const Options& options, const RunStats& stats,
              const MessageSink& messages) {
    int status = result.exitStatus;
    // Only a normal status is replaced: a run that already failed keeps its own status, and a
    // second failed file adds a message but changes nothing more.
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
