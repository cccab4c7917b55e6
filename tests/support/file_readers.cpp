/*
 * Runs each shared reader through runOnScratchFile, which gets the file name, the bytes and a
 * lambda that calls the reader on the machine. The lambdas write into a local result by reference,
 * so fields set before an error are still returned beside its number. Readers that take the
 * machine open the file themselves; for the other two the lambda opens and closes it.
 */
#include "support/file_readers.h"

#include "services/files.h"
#include "services/machine.h"
#include "support/scratch_folder.h"

namespace testing_support {

GameHandOffParse parseGameHandOff(std::string_view bytes) {
    GameHandOffParse result;
    result.error = runOnScratchFile(shared::kHandOffFileName, bytes, [&](pc::Machine& machine) {
        // The file number must be the same in open, read and close.
        machine.files.open(shared::kHandOffFileName, 1, pc::FileMode::Input);
        shared::readGameLines(machine.files, 1, result.handOff, result.calibration);
        machine.files.close(1);
    });
    return result;
}

LoaderHandOffParse parseLoaderHandOff(std::string_view bytes) {
    LoaderHandOffParse result;
    result.error = runOnScratchFile(shared::kHandOffFileName, bytes, [&](pc::Machine& machine) {
        result.read = shared::readHandOffAtLoaderStart(machine, result.settings);
        // Skipped when the reader throws, which leaves `deleted` false.
        result.deleted = !machine.files.exists(shared::kHandOffFileName);
    });
    return result;
}

CalibrationParse parseCalibrationLine(std::string_view bytes) {
    CalibrationParse result;
    result.error = runOnScratchFile(shared::kStickFileName, bytes, [&](pc::Machine& machine) {
        machine.files.open(shared::kStickFileName, 1, pc::FileMode::Input);
        shared::readCalibrationLine(machine.files, 1, result.calibration);
        machine.files.close(1);
    });
    return result;
}

LookupParse parseLookUpPlayer(std::string_view bytes, std::string_view paddedName) {
    LookupParse result;
    result.error = runOnScratchFile(shared::kPlayerRecordsFileName, bytes, [&](pc::Machine& machine) {
        result.lookup = shared::lookUpPlayer(machine, paddedName);
    });
    return result;
}

BestScoreParse parseBestScoreUpdate(std::string_view bytes, int recordNumber, float score) {
    BestScoreParse result;
    // The last argument receives the file's bytes after the run, so callers can check what the
    // update changed.
    result.error = runOnScratchFile(
        shared::kPlayerRecordsFileName, bytes,
        [&](pc::Machine& machine) { result.written = shared::updateBestScore(machine, recordNumber, score); },
        &result.bytesAfter);
    return result;
}

}  // namespace testing_support
