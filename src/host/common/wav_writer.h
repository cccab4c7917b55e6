// WavWriter: collects samples into a standard RIFF/WAVE file, 16-bit mono PCM.
//
// The header is written first with empty sizes and finished when the writer is finished or
// destroyed, so a capture cut short by a crash is the only way to get a file with a stale header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

class WavWriter {
public:
    WavWriter(std::string path, int sampleRateHz);
    ~WavWriter();  // finishes the file
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends samples. A WAV file holds at most 4 GiB of data (about 12 hours at 48 kHz):
    // samples past that are dropped and the file stays valid.
    void append(const std::vector<std::int16_t>& samples);
    // Writes the final sizes into the header and closes the file; later appends are ignored.
    // Returns ok().
    bool finish();
    // The file could be created and every write so far succeeded.
    bool ok() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
