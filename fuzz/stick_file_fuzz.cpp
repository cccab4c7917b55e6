// The joystick settings file STICK.DAT as the loader reads it at its start: sixteen items on
// one line. Whatever the bytes, the reader ends with one of the machine's errors and holds no
// string longer than the machine's strings; a calibration it read whole comes back unchanged
// once written again (the loader writes the file from what it holds).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_rig.h"
#include "services/files.h"
#include "services/machine.h"
#include "shared/handoff_file.h"
#include "support/scratch_folder.h"
#include "support/file_readers.h"

namespace {

using fuzzrig::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const testing_support::CalibrationParse parsed = testing_support::parseCalibrationLine(bytes);
    check(fuzzrig::isMachineError(parsed.error), "unknown error " + std::to_string(parsed.error));
    const shared::JoystickCalibration& c = parsed.calibration;
    for (const std::string* op : {&c.rightOp, &c.leftOp, &c.upOp, &c.downOp}) {
        fuzzrig::checkStringLength(*op, "a test");
        if (!fuzzrig::quotableText(*op)) return 0;  // no test the calibration could have made
    }
    if (parsed.error != 0) return 0;

    std::string written;
    const int error = testing_support::runOnScratchFile(
        shared::kStickFileName, "",
        [&](pc::Machine& m) {
            m.files.open(shared::kStickFileName, 1, pc::FileMode::Output);
            shared::writeCalibrationLine(m.files, 1, c);
            m.files.close(1);
        },
        &written);
    check(error == 0, "writing the calibration failed with error " + std::to_string(error));
    const testing_support::CalibrationParse again = testing_support::parseCalibrationLine(written);
    check(again.error == 0 && again.calibration == c, "the calibration does not read back: " + written);
    return 0;
}
