/*
 * Moves the game settings and joystick calibration between records in memory and sequential files,
 * item by item through the machine's file services. Nothing in a line names its fields, so the
 * order of the calls is the format, and each reader must mirror its writer. The line functions
 * work on a file number that is already open, while the whole steps open and close the file around
 * them. A joystickOn value other than 0 decides, on both sides, whether a calibration line follows
 * the settings.
 */
#include "shared/handoff_file.h"

#include "services/files.h"
#include "services/machine.h"

#include <vector>

namespace shared {

namespace {

std::int16_t readInt(pc::Files& files, int number) { return static_cast<std::int16_t>(files.readInteger(number)); }

// The four direction tests in file order: axis, comparison, limit each.
template <class Calibration, class F>
void forEachDirection(Calibration& c, F&& f) {
    // Writer and reader both walk the directions through this list, so a change of order here
    // changes both alike. Calibration deduces as const for the writer and non-const for the
    // reader, which assigns through the references.
    f(c.rightAxis, c.rightOp, c.rightLimit);
    f(c.leftAxis, c.leftOp, c.leftLimit);
    f(c.upAxis, c.upOp, c.upLimit);
    f(c.downAxis, c.downOp, c.downLimit);
}

}  // namespace

// ---- Lines -------------------------------------------------------------------------------------

void writeSettingsLine(pc::Files& files, int number, const HandOffSettings& s) {
    files.writeItems(number, {s.soundOn, s.joystickOn, s.challengeLevel, s.skillLevel, s.playerName, s.recordNumber});
}

void writeCalibrationLine(pc::Files& files, int number, const JoystickCalibration& c) {
    // Four single items plus 4 directions of 3 items make 16, gathered first so that one
    // writeItems call puts them on one line.
    std::vector<pc::FileItem> items = {c.stickAxisX, c.stickAxisY, c.barrierButton, c.boostButton};
    forEachDirection(c, [&](std::int16_t axis, const std::string& op, std::int16_t limit) {
        items.insert(items.end(), {axis, op, limit});
    });
    files.writeItems(number, items);
}

void readSettingsLine(pc::Files& files, int number, HandOffSettings& into) {
    into.soundOn = readInt(files, number);
    into.joystickOn = readInt(files, number);
    into.challengeLevel = readInt(files, number);
    into.skillLevel = readInt(files, number);
    into.playerName = files.readString(number);
    into.recordNumber = readInt(files, number);
}

void readGameLines(pc::Files& files, int number, GameHandOff& into, JoystickCalibration& calibration) {
    into.soundOn = readInt(files, number);
    into.joystickOn = readInt(files, number);
    into.challengeLevel = files.readString(number);
    into.skillLevel = readInt(files, number);
    into.playerName = files.readString(number);
    into.recordNumber = readInt(files, number);
    // Tests the value read a few lines above, so it must come after that read. With 0 the writer
    // left out the second line, and there would be nothing to read.
    if (into.joystickOn != 0) readCalibrationLine(files, number, calibration);
}

void readCalibrationLine(pc::Files& files, int number, JoystickCalibration& c) {
    c.stickAxisX = readInt(files, number);
    c.stickAxisY = readInt(files, number);
    c.barrierButton = readInt(files, number);
    c.boostButton = readInt(files, number);
    forEachDirection(c, [&](std::int16_t& axis, std::string& op, std::int16_t& limit) {
        axis = readInt(files, number);
        op = files.readString(number);
        limit = readInt(files, number);
    });
}

// ---- Whole steps -------------------------------------------------------------------------------

void writeHandOffFile(pc::Machine& machine, const HandOffSettings& settings, const JoystickCalibration& calibration,
                      int number) {
    pc::Files& files = machine.files;
    files.open(kHandOffFileName, number, pc::FileMode::Output);
    writeSettingsLine(files, number, settings);
    if (settings.joystickOn != 0) writeCalibrationLine(files, number, calibration);
    files.close(number);
}

bool readHandOffAtLoaderStart(pc::Machine& machine, HandOffSettings& into, int number) {
    pc::Files& files = machine.files;
    if (files.tryOpen("chain.dat", number, pc::FileMode::Input) != 0) return false;
    // Trapping turns a failed read into a code, so the close below runs either way and the file
    // number is free again.
    const int error = machine.trapErrors([&] { readSettingsLine(files, number, into); });
    files.close(number);
    if (error != 0) return false;
    files.deleteFile("chain.dat");
    return true;
}

bool monitorMarkerPresent(pc::Machine& machine, int number) {
    // A failed open comes back as a nonzero code, so a missing marker is an ordinary answer here.
    if (machine.files.tryOpen(kMonitorMarkerName, number, pc::FileMode::Input) != 0) return false;
    machine.files.close(number);  // an input file closes without writing
    return true;
}

void writeMonitorMarker(pc::Machine& machine, int number) {
    machine.files.open(kMonitorMarkerName, number, pc::FileMode::Output);
    machine.files.close(number);
}

void deleteMonitorMarker(pc::Machine& machine) { machine.files.deleteFile(kMonitorMarkerName); }

}  // namespace shared
