/*
 * Writes 16-bit mono samples to a WAV file through C stdio. The constructor puts down a header
 * with zero sizes, append adds samples behind it and counts their bytes, and finish goes back to
 * overwrite the header with the real sizes. One ok flag runs through all three: once a write fails
 * it stays false and later samples are ignored.
 */
#include "host/common/wav_writer.h"

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

constexpr std::uint32_t kHeaderBytes = 44;
// The RIFF size field counts everything after itself.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

// Low byte first, as RIFF wants: 0x1234 goes out as 34 12.
void put16(std::vector<unsigned char>& b, std::uint32_t v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void putTag(std::vector<unsigned char>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

std::vector<unsigned char> header(int sampleRateHz, std::uint32_t dataBytes) {
    std::vector<unsigned char> b;
    b.reserve(kHeaderBytes);
    putTag(b, "RIFF");
    // 36 header bytes follow this field, so 1000 data bytes give 1036.
    put32(b, dataBytes + kHeaderBytes - 8);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);  // format chunk size
    put16(b, 1);   // PCM
    put16(b, 1);   // mono
    put32(b, static_cast<std::uint32_t>(sampleRateHz));
    put32(b, static_cast<std::uint32_t>(sampleRateHz) * 2);  // bytes per second
    put16(b, 2);                                             // bytes per frame
    put16(b, 16);                                            // bits per sample
    putTag(b, "data");
    put32(b, dataBytes);
    return b;
}

}  // namespace

struct WavWriter::Impl {
    std::FILE* file = nullptr;
    int sampleRateHz = 0;
    std::uint64_t dataBytes = 0;
    bool ok = false;
    std::vector<unsigned char> buffer;

    bool write(const std::vector<unsigned char>& bytes) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
};

WavWriter::WavWriter(std::string path, int sampleRateHz) : impl_(std::make_unique<Impl>()) {
    impl_->sampleRateHz = sampleRateHz;
    // Leaves ok false and creates no file.
    if (sampleRateHz <= 0) return;
    impl_->file = std::fopen(path.c_str(), "wb");
    if (impl_->file == nullptr) return;
    impl_->ok = impl_->write(header(sampleRateHz, 0));
}

WavWriter::~WavWriter() { finish(); }

void WavWriter::append(const std::vector<std::int16_t>& samples) {
    Impl& w = *impl_;
    if (w.file == nullptr || !w.ok) return;
    // Whole samples that still fit. Once full, count is 0 and the empty write still succeeds, so
    // ok holds.
    const std::uint64_t room = (kMaxDataBytes - w.dataBytes) / 2;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(room, samples.size()));
    w.buffer.clear();
    w.buffer.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) put16(w.buffer, static_cast<std::uint16_t>(samples[i]));
    w.ok = w.write(w.buffer);
    if (w.ok) w.dataBytes += count * 2;
}

bool WavWriter::finish() {
    Impl& w = *impl_;
    // Already finished or never opened, which lets the destructor call this again.
    if (w.file == nullptr) return w.ok;
    if (w.ok) {
        w.ok = std::fseek(w.file, 0, SEEK_SET) == 0 &&
               w.write(header(w.sampleRateHz, static_cast<std::uint32_t>(w.dataBytes)));
    }
    // fclose stands first so that the file is closed even after a failed write; its result counts
    // because buffered bytes may reach the disk only here.
    w.ok = std::fclose(w.file) == 0 && w.ok;
    w.file = nullptr;
    return w.ok;
}

bool WavWriter::ok() const { return impl_->ok; }

}  // namespace host
