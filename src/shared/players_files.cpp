#include "shared/players_files.h"

#include "services/ascii.h"
#include "shared/handoff_file.h"
#include "shared/player_records.h"

namespace shared {

std::optional<int> checkSharedFile(std::string_view name, std::string_view bytes) {
    if (pc::equalIgnoringCase(name, kPlayerRecordsFileName)) return parseLookUpPlayer(bytes, paddedPlayerName("")).error;
    if (pc::equalIgnoringCase(name, kHandOffFileName)) return parseGameHandOff(bytes).error;
    if (pc::equalIgnoringCase(name, kStickFileName)) return parseCalibrationLine(bytes).error;
    if (pc::equalIgnoringCase(name, kMonitorMarkerName)) return 0;
    return std::nullopt;
}

}  // namespace shared
