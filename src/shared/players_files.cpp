#include "shared/players_files.h"

#include <cctype>
#include <string>

#include "shared/handoff_file.h"
#include "shared/player_records.h"

namespace shared {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace

std::optional<int> checkSharedFile(std::string_view name, std::string_view bytes) {
    if (sameName(name, kPlayerRecordsFileName)) return parseLookUpPlayer(bytes, paddedPlayerName("")).error;
    if (sameName(name, kHandOffFileName)) return parseGameHandOff(bytes).error;
    if (sameName(name, kStickFileName)) return parseCalibrationLine(bytes).error;
    if (sameName(name, kMonitorMarkerName)) return 0;
    return std::nullopt;
}

}  // namespace shared
