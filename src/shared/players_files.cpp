/*
 * Checks a player's file by running on it the same reading code the programs use: the name picks
 * the reader, and readerError turns the way it ends into a number.
 */
#include "shared/players_files.h"

#include "services/ascii.h"
#include "services/errors.h"
#include "shared/handoff_file.h"
#include "shared/player_records.h"

namespace shared {

int readerError(pc::Machine& machine, const std::function<void()>& step) {
    int error = 0;
    try {
        error = machine.trapErrors(step);
    } catch (const pc::ProgramExit&) {
        // When one of these three throws leaves trapErrors, error is still 0, so the number is
        // taken from the machine.
        error = machine.errorNumber();
    } catch (const pc::HandOff&) {
        error = machine.errorNumber();
    } catch (const pc::PowerOff&) {
        error = machine.errorNumber();
    }
    // Reached after a throw too, so a step may leave its file open, as lookUpPlayer does.
    machine.files.closeAll();
    return error;
}

std::optional<int> checkSharedFile(pc::Machine& machine, std::string_view name) {
    pc::Files& files = machine.files;
    if (pc::equalIgnoringCase(name, kPlayerRecordsFileName)) {
        // Unless a record's name is ten blanks, the scan reads every counted record: a count of 3
        // reads records 2 to 4.
        return readerError(machine, [&] { lookUpPlayer(machine, paddedPlayerName("")); });
    }
    if (pc::equalIgnoringCase(name, kHandOffFileName)) {
        return readerError(machine, [&] {
            // Both are dropped after the read; only whether it gets through matters.
            GameHandOff handOff;
            JoystickCalibration calibration;
            files.open(kHandOffFileName, 1, pc::FileMode::Input);
            readGameLines(files, 1, handOff, calibration);
        });
    }
    if (pc::equalIgnoringCase(name, kStickFileName)) {
        return readerError(machine, [&] {
            JoystickCalibration calibration;
            files.open(kStickFileName, 1, pc::FileMode::Input);
            readCalibrationLine(files, 1, calibration);
        });
    }
    if (pc::equalIgnoringCase(name, kMonitorMarkerName)) return 0;
    return std::nullopt;
}

}  // namespace shared
