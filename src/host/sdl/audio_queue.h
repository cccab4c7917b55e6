// AudioQueue: rendered samples on their way from the program thread to the audio callback.
//
// One producer (the pacer step, which renders the speaker up to the current emulated time) and
// one consumer (the sound card's callback). Neither side ever blocks or allocates. The queue is
// kept short, because everything in it is delay between a port write and the sound:
// - when it runs dry the callback plays the last level and counts an underrun, consuming
//   nothing, so the queue refills by one buffer;
// - while the fullest it ever gets low stays above one buffer plus a margin (after an underrun,
//   or because the card's clock runs slower than the wall clock), the callback takes the slack
//   out: all at once where the sound is flat (the speaker is silent), otherwise a few samples per
//   buffer. A skipped sample here and there is inaudible, the delay it removes is not;
// - past its high-water mark (emulated time ran ahead in a burst) the callback drops the oldest
//   samples down to the target at once.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class AudioQueue {
public:
    // Sizes in samples. `capacity` bounds what the producer can put in; `highWaterSamples` and
    // `targetSamples` bound what the consumer lets accumulate.
    // `marginSamples` is the slack kept above one buffer against late pacer steps.
    AudioQueue(std::size_t capacity, std::size_t highWaterSamples, std::size_t targetSamples, std::size_t marginSamples)
        : ring_(capacity + 1), highWater_(highWaterSamples), target_(targetSamples), margin_(marginSamples) {}

    // Buffers over which the lowest level is watched before slack is taken out.
    static constexpr int kWatchBuffers = 64;
    // Samples skipped per buffer while taking slack out of sound that is not flat.
    static constexpr std::size_t kSkipPerBuffer = 2;
    // Samples within this distance of the last one played count as flat.
    static constexpr int kFlatDistance = 4;

    // ---- Producer side ---------------------------------------------------------------------------
    // Appends what fits; the rest is dropped (and counted).
    void push(const std::int16_t* samples, std::size_t count) {
        const std::size_t write = write_.load(std::memory_order_relaxed);
        const std::size_t read = read_.load(std::memory_order_acquire);
        const std::size_t free = ring_.size() - 1 - used(write, read);
        const std::size_t n = std::min(count, free);
        for (std::size_t i = 0; i < n; ++i) ring_[(write + i) % ring_.size()] = samples[i];
        write_.store((write + n) % ring_.size(), std::memory_order_release);
        if (n < count) dropped_.fetch_add(static_cast<long long>(count - n), std::memory_order_relaxed);
        started_.store(true, std::memory_order_relaxed);
    }

    // ---- Consumer side ---------------------------------------------------------------------------
    // Fills `out` with `count` samples. Returns false on an underrun: `out` then holds the last
    // sample played and nothing is consumed.
    bool pop(std::int16_t* out, std::size_t count) {
        const std::size_t write = write_.load(std::memory_order_acquire);
        std::size_t read = read_.load(std::memory_order_relaxed);
        std::size_t level = used(write, read);
        if (level > highWater_ && level > target_) {
            const std::size_t skip = level - std::max(target_, count);
            read = (read + skip) % ring_.size();
            level -= skip;
            dropped_.fetch_add(static_cast<long long>(skip), std::memory_order_relaxed);
        }
        if (level < count) {
            std::fill(out, out + count, last_);
            if (started_.load(std::memory_order_relaxed)) underruns_.fetch_add(1, std::memory_order_relaxed);
            read_.store(read, std::memory_order_release);
            lowest_ = 0;
            return false;
        }
        takeOutSlack(read, level, count);
        for (std::size_t i = 0; i < count; ++i) out[i] = ring_[(read + i) % ring_.size()];
        last_ = out[count - 1];
        read_.store((read + count) % ring_.size(), std::memory_order_release);
        // What the newest sample waits before it is handed to the sound card.
        levelSum_.fetch_add(static_cast<long long>(level), std::memory_order_relaxed);
        pops_.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    // ---- Figures (any thread) ----------------------------------------------------------------------
    std::size_t level() const {
        return used(write_.load(std::memory_order_acquire), read_.load(std::memory_order_acquire));
    }
    // Underruns after the first samples arrived (the wait for the program's start is not one).
    long long underruns() const { return underruns_.load(std::memory_order_relaxed); }
    long long droppedSamples() const { return dropped_.load(std::memory_order_relaxed); }
    // The mean number of samples queued when a buffer was taken.
    double meanLevel() const {
        const long long pops = pops_.load(std::memory_order_relaxed);
        return pops == 0 ? 0.0 : static_cast<double>(levelSum_.load(std::memory_order_relaxed)) / static_cast<double>(pops);
    }

private:
    void takeOutSlack(std::size_t& read, std::size_t& level, std::size_t count) {
        lowest_ = std::min(lowest_, level);
        if (++watched_ >= kWatchBuffers) {
            const std::size_t keep = count + margin_;
            slack_ = lowest_ > keep ? lowest_ - keep : 0;
            lowest_ = SIZE_MAX;
            watched_ = 0;
        }
        std::size_t skip = std::min(slack_, level - count);
        if (skip == 0) return;
        for (std::size_t i = 0; i < skip; ++i) {
            if (std::abs(ring_[(read + i) % ring_.size()] - last_) > kFlatDistance) {
                skip = std::min(skip, kSkipPerBuffer);
                break;
            }
        }
        read = (read + skip) % ring_.size();
        level -= skip;
        slack_ -= skip;
        dropped_.fetch_add(static_cast<long long>(skip), std::memory_order_relaxed);
    }

    std::size_t used(std::size_t write, std::size_t read) const { return (write + ring_.size() - read) % ring_.size(); }

    std::vector<std::int16_t> ring_;
    std::size_t highWater_;
    std::size_t target_;
    std::atomic<std::size_t> write_{0};
    std::atomic<std::size_t> read_{0};
    std::atomic<bool> started_{false};
    std::size_t margin_;
    // Consumer only: the last sample played, and the slack watch.
    std::int16_t last_ = 0;
    std::size_t lowest_ = SIZE_MAX;
    int watched_ = 0;
    std::size_t slack_ = 0;
    std::atomic<long long> underruns_{0};
    std::atomic<long long> dropped_{0};
    std::atomic<long long> levelSum_{0};
    std::atomic<long long> pops_{0};
};

}  // namespace host
