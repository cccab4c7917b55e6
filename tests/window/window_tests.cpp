// Window host parts that run without a screen: the audio queue, the window's own drawing, and game
// controllers through virtual devices (SDL's dummy video driver, set by the test's environment).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/common/composite_decoder.h"
#include "host/common/host.h"
#include "host/common/keyboard.h"
#include "host/sdl/audio_queue.h"
#include "host/sdl/game_controllers.h"
#include "host/sdl/keyboard.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/surface_presenter.h"
#include "host/sdl/virtual_joystick.h"
#include "host/sdl/window.h"
#include "support/png_pixels.h"
#include "services/machine.h"
#include "support/scratch_folder.h"

namespace {

// ---- Audio queue ------------------------------------------------------------------------------

std::vector<std::int16_t> ramp(int from, int count) {
    std::vector<std::int16_t> v;
    for (int i = 0; i < count; ++i) v.push_back(static_cast<std::int16_t>(from + i));
    return v;
}

TEST(AudioQueue, AnUnderrunHoldsTheLastLevelAndLetsTheQueueRefill) {
    host::AudioQueue q(1000, 600, 300, 0);
    std::vector<std::int16_t> out(4);
    // Before the first samples arrive the device only waits: no underrun counted.
    EXPECT_FALSE(q.pop(out.data(), 4));
    EXPECT_EQ(q.underruns(), 0);
    EXPECT_EQ(out, std::vector<std::int16_t>(4, 0));

    auto first = ramp(1, 6);
    q.push(first.data(), first.size());
    EXPECT_TRUE(q.pop(out.data(), 4));
    EXPECT_EQ(out, ramp(1, 4));
    // Two samples left, four wanted: the last level is held and nothing is consumed.
    EXPECT_FALSE(q.pop(out.data(), 4));
    EXPECT_EQ(out, std::vector<std::int16_t>(4, 4));
    EXPECT_EQ(q.underruns(), 1);
    EXPECT_EQ(q.level(), 2u);
    auto more = ramp(7, 2);
    q.push(more.data(), more.size());
    EXPECT_TRUE(q.pop(out.data(), 4));
    EXPECT_EQ(out, ramp(5, 4));
}

TEST(AudioQueue, KeepsTheDelayBounded) {
    host::AudioQueue q(1000, 600, 300, 0);
    auto burst = ramp(0, 900);
    q.push(burst.data(), burst.size());
    std::vector<std::int16_t> out(100);
    // Past the high-water mark the oldest samples go: the card plays the newest.
    EXPECT_TRUE(q.pop(out.data(), 100));
    EXPECT_EQ(out.front(), 600);
    EXPECT_EQ(q.level(), 200u);
    EXPECT_EQ(q.droppedSamples(), 600);
    // The producer never blocks: what does not fit is dropped.
    auto flood = ramp(0, 2000);
    q.push(flood.data(), flood.size());
    EXPECT_EQ(q.level(), 1000u);
    EXPECT_EQ(q.droppedSamples(), 600 + 1200);
}

// The pacer pushes 96 samples every 2 ms; the card takes 256 every 256/48000 s on its own
// clock. Simulated time in microseconds, from a queue that starts with too much in it.
struct QueueRun {
    std::size_t highestLevel = 0;  // when the card takes a buffer, in the last `watchUs`
    long long underruns = 0;       // in the last `watchUs`
};
QueueRun runQueue(bool flat, double cardSpeed, long long runUs, long long watchUs) {
    constexpr std::size_t kBuffer = 256, kStep = 96, kMargin = 48;
    host::AudioQueue q(4800, 2 * kBuffer + 4 * kStep, kBuffer + kStep, kMargin);
    std::vector<std::int16_t> backlog(kBuffer + kStep, 0), step(kStep), out(kBuffer);
    q.push(backlog.data(), backlog.size());
    const double cardPeriodUs = kBuffer * 1e6 / 48000 / cardSpeed;
    double nextCardUs = 0;
    QueueRun run;
    long long sample = 0;
    for (long long stepUs = 0; stepUs < runUs; stepUs += 2000) {
        for (auto& v : step) v = static_cast<std::int16_t>(flat ? 0 : (sample++ / 55) % 2 == 0 ? 8000 : -8000);
        q.push(step.data(), step.size());
        while (nextCardUs < stepUs + 2000) {
            const std::size_t level = q.level();
            const bool played = q.pop(out.data(), out.size());
            if (stepUs >= runUs - watchUs) {
                run.highestLevel = std::max(run.highestLevel, level);
                if (!played) ++run.underruns;
            }
            nextCardUs += cardPeriodUs;
        }
    }
    return run;
}

TEST(AudioQueue, SettlesAtOneBufferAndItsMargin) {
    constexpr std::size_t kSettled = 256 + 48 + 96;  // a buffer, the margin, one step
    // A tone: slack goes a few samples per buffer, fast enough for a card 0.1% slow (the drift
    // adds up to 32 samples while the lowest level is watched).
    QueueRun tone = runQueue(false, 0.999, 20000000, 10000000);
    EXPECT_EQ(tone.underruns, 0);
    EXPECT_LE(tone.highestLevel, kSettled + 32);
    // Silence: the slack goes at once, within the first watch of 64 buffers.
    QueueRun silence = runQueue(true, 1.0, 400000, 40000);
    EXPECT_EQ(silence.underruns, 0);
    EXPECT_LE(silence.highestLevel, kSettled);
}

// The program thread pushing and the sound card's callback popping at the same time, as they
// run: what comes out went in, in order and once; an underrun holds the last sample played; and
// every sample pushed is played, dropped or still queued. Under ThreadSanitizer (the tsan preset)
// it also shows that the two sides share nothing but the queue's atomics.
TEST(AudioQueue, AProducerAndAConsumerThreadLoseNothingAndReorderNothing) {
    constexpr int kSamples = 30000;  // the values 1..kSamples, each pushed once
    constexpr std::size_t kChunk = 37, kBuffer = 64;
    host::AudioQueue q(512, 384, 256, 32);
    std::atomic<bool> produced{false};
    std::thread producer([&] {
        std::vector<std::int16_t> chunk;
        for (int next = 1; next <= kSamples;) {
            chunk.clear();
            while (chunk.size() < kChunk && next <= kSamples) chunk.push_back(static_cast<std::int16_t>(next++));
            q.push(chunk.data(), chunk.size());
            std::this_thread::yield();
        }
        produced.store(true, std::memory_order_release);
    });
    std::vector<std::int16_t> out(kBuffer);
    std::int16_t last = 0;
    long long played = 0, reordered = 0, wrongHolds = 0;
    while (!produced.load(std::memory_order_acquire) || q.level() >= kBuffer) {
        if (q.pop(out.data(), out.size())) {
            for (const std::int16_t v : out) {
                if (v <= last) ++reordered;
                last = v;
            }
            played += static_cast<long long>(out.size());
        } else {
            wrongHolds += std::count_if(out.begin(), out.end(), [last](std::int16_t v) { return v != last; });
        }
    }
    producer.join();
    EXPECT_EQ(reordered, 0);
    EXPECT_EQ(wrongHolds, 0);
    EXPECT_GT(played, 0);
    EXPECT_EQ(played + q.droppedSamples() + static_cast<long long>(q.level()), kSamples);
}

// ---- Game controllers -------------------------------------------------------------------------

// The window host on SDL's dummy video driver, with a machine attached.
struct HostedMachine {
    std::unique_ptr<host::Host> host;
    std::unique_ptr<pc::Machine> machine;
    std::optional<host::HostedRun> run;
    explicit HostedMachine(const host::Options& options = {}) : host(host::makeSdlHost(options)) {
        pc::MachineConfig config;
        host->adjustConfig(config);
        gamePort = config.gamePort;
        machine = std::make_unique<pc::Machine>(config);
        run.emplace(*host, *machine);
        machine->input.setButtonPolling(true);
    }
    ~HostedMachine() { run->finish({}); }
    // Lets a few pacer steps run (each pumps the host's events).
    void settle() { machine->advanceTo(machine->now() + 50000); }
    std::vector<int> sticks() {
        std::vector<int> v{machine->input.readStick(0)};
        for (int axis = 1; axis < 4; ++axis) v.push_back(machine->input.readStick(axis));
        return v;
    }
    std::vector<int> buttons() {
        std::vector<int> v;
        for (int n : {1, 5, 3, 7}) v.push_back(machine->input.readButton(n));  // A1 A2 B1 B2 held
        return v;
    }
    bool gamePort = false;
};

TEST(GameControllers, AStickNeverConnectedReadsZero) {
    HostedMachine m;
    m.settle();
    EXPECT_EQ(m.sticks(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(m.buttons(), (std::vector<int>{0, 0, 0, 0}));
}

TEST(GameControllers, AGameAdapterIsPresentWithAControllerOrWhenAskedFor) {
    {
        HostedMachine m;
        EXPECT_FALSE(m.gamePort);
    }
    {
        host::Options options;
        options.joystick = true;
        HostedMachine m(options);
        EXPECT_TRUE(m.gamePort);
    }
    host::VirtualJoystick pad(host::VirtualJoystick::Kind::Gamepad);
    HostedMachine m;
    EXPECT_TRUE(m.gamePort);
}

TEST(GameControllers, OneGamepadIsBothJoysticks) {
    HostedMachine m;
    {
        host::VirtualJoystick pad(host::VirtualJoystick::Kind::Gamepad);
        pad.setAxis(0, -32768);  // left x
        pad.setAxis(1, 32767);   // left y
        pad.setAxis(2, 0);       // right x
        pad.setAxis(3, 16384);   // right y
        pad.setButton(0, true);  // A: A1
        pad.setButton(3, true);  // Y: B2
        m.settle();
        EXPECT_EQ(m.sticks(), (std::vector<int>{0, 255, 127, 191}));
        EXPECT_EQ(m.buttons(), (std::vector<int>{-1, 0, 0, -1}));
    }
    // Unplugged: the axes no longer answer (the game port keeps their last reading, which may
    // be the centre SDL reports as a device goes); the buttons are up.
    m.settle();
    EXPECT_EQ(m.buttons(), (std::vector<int>{0, 0, 0, 0}));
}

TEST(GameControllers, TwoDevicesAreJoysticksAAndBInTheOrderTheyCame) {
    HostedMachine m;
    host::VirtualJoystick first(host::VirtualJoystick::Kind::Joystick);
    first.setAxis(0, 32767);
    first.setAxis(1, -32768);
    first.setButton(1, true);
    m.settle();
    // One plain joystick: A only; B never answered and reads 0.
    EXPECT_EQ(m.sticks(), (std::vector<int>{255, 0, 0, 0}));
    EXPECT_EQ(m.buttons(), (std::vector<int>{0, -1, 0, 0}));
    {
        host::VirtualJoystick second(host::VirtualJoystick::Kind::Gamepad);
        second.setAxis(0, 0);
        second.setAxis(1, 32767);
        second.setAxis(2, 32767);  // its right stick belongs to nobody now
        second.setButton(0, true);
        m.settle();
        EXPECT_EQ(m.sticks(), (std::vector<int>{255, 0, 127, 255}));
        EXPECT_EQ(m.buttons(), (std::vector<int>{0, -1, -1, 0}));
    }
    // B unplugged: its buttons are up; A goes on as joystick A.
    first.setAxis(0, -32768);
    m.settle();
    EXPECT_EQ(m.sticks()[0], 0);
    EXPECT_EQ(m.buttons(), (std::vector<int>{0, -1, 0, 0}));
}

// The window is the monitor on the adapter. Left at auto it follows the marker file RGB at once
// as the loader's F8 writes and deletes it: the next update presents the other monitor's
// picture, and F12's screenshots show the same.
TEST(Window, FollowsTheMonitorMarkerAtOnce) {
    testing_support::ScratchFolder play;
    // Screenshots are saved in the current folder.
    const std::filesystem::path kept = std::filesystem::current_path();
    std::filesystem::current_path(play.path());
    pc::Machine machine;
    machine.files.setFolder(play.path());
    const host::Console console(machine);
    machine.display.setColour(15, 1);  // a blue screen of colour text
    machine.display.clearScreen();
    auto writeMarker = [&] {
        machine.files.open("RGB", 1, pc::FileMode::Output);
        machine.files.close(1);
    };
    // The centre of a screenshot as 0xRRGGBB, and the picture's width.
    auto shot = [&](host::Window& window) -> std::pair<std::uint32_t, int> {
        const auto picture = testing_support::readPng(window.saveScreenshot(console));
        if (!picture) return {0xFFFFFFFF, 0};
        return {picture->at(picture->width / 2, 100), picture->width};
    };
    host::CompositeDecoder decoder;
    const std::uint32_t compositeBlue = decoder.decode(machine.adapter.frame(machine.now())).pixels[100 * 640 + 320];
    ASSERT_NE(compositeBlue, 0x0000AAu);

    writeMarker();
    host::Window window(host::Options{});
    EXPECT_TRUE(window.update(console, /*force=*/true));
    EXPECT_EQ(shot(window), std::make_pair(std::uint32_t{0x0000AA}, 640));
    EXPECT_FALSE(window.update(console, true)) << "nothing changed";

    machine.files.deleteFile("RGB");  // F8: composite
    EXPECT_TRUE(window.update(console, true)) << "the marker went";
    EXPECT_EQ(shot(window), std::make_pair(compositeBlue, 640));
    EXPECT_FALSE(window.update(console, true));

    writeMarker();  // F8 again: RGB
    EXPECT_TRUE(window.update(console, true)) << "the marker came back";
    EXPECT_EQ(shot(window), std::make_pair(std::uint32_t{0x0000AA}, 640));

    // Chosen outright, the monitor stays whatever the marker says.
    host::Options composite;
    composite.monitor = host::MonitorChoice::Composite;
    host::Window fixed(composite);
    EXPECT_EQ(shot(fixed), std::make_pair(compositeBlue, 640));
    std::filesystem::current_path(kept);
}

TEST(SdlHost, ClosingTheWindowSwitchesThePcOff) {
    HostedMachine m;
    // A termination signal and a window close both arrive as a quit request.
    std::raise(SIGTERM);
    EXPECT_THROW(m.settle(), pc::PowerOff);
}

// The window's own drawing sends only the rows that changed: after any change the window must hold
// what drawing the new frame whole would give, in every pixel (windows whose size is a whole
// multiple of the frame's, and one that is not).
TEST(SurfacePresenter, AChangedFrameLooksAsIfDrawnWhole) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    host::RgbImage first{320, 200, std::vector<std::uint32_t>(320 * 200)};
    for (std::size_t i = 0; i < first.pixels.size(); ++i)
        first.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    host::RgbImage second = first;
    for (int y : {0, 57, 58, 120, 199}) {
        for (int x = 0; x < 320; x += 7) second.pixels[static_cast<std::size_t>(y * 320 + x)] ^= 0x00FF00;
    }
    const std::uint32_t centre = 0x12AB34;
    second.pixels[100 * 320 + 160] = centre;
    for (const auto& [width, height] : {std::pair{960, 720}, std::pair{1000, 700}, std::pair{333, 251}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        SDL_Window* changed = SDL_CreateWindow("changed", 0, 0, width, height, 0);
        SDL_Window* whole = SDL_CreateWindow("whole", 0, 0, width, height, 0);
        ASSERT_TRUE(changed != nullptr && whole != nullptr) << SDL_GetError();
        ASSERT_TRUE(host::SurfacePresenter::usable(changed));
        host::SurfacePresenter a(changed), b(whole);
        // There and back again: the second change must compare with what the first one sent.
        a.present(second, true);
        a.present(first, false);
        a.present(second, false);
        b.present(second, true);
        const SDL_Surface* sa = SDL_GetWindowSurface(changed);
        const SDL_Surface* sb = SDL_GetWindowSurface(whole);
        int differing = 0;
        for (int y = 0; y < height; ++y) {
            differing += std::memcmp(static_cast<const std::uint8_t*>(sa->pixels) + y * sa->pitch,
                                     static_cast<const std::uint8_t*>(sb->pixels) + y * sb->pitch,
                                     static_cast<std::size_t>(width) * 4) != 0;
        }
        EXPECT_EQ(differing, 0);
        // The frame's centre pixel shows at the window's centre, in the surface's own format.
        const std::uint32_t shown = *reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(sa->pixels) +
                                                                            (height / 2) * sa->pitch + (width / 2) * 4);
        Uint8 r = 0, g = 0, bl = 0;
        SDL_GetRGB(shown, sa->format, &r, &g, &bl);
        EXPECT_EQ((std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | bl, centre);
        SDL_DestroyWindow(changed);
        SDL_DestroyWindow(whole);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

namespace {

TEST(SdlHost, WatchingAReplayTheKeysAndControllersStayOutAndAKeyEndsIt) {
    host::Options options;
    options.replay = "run.replay";  // the session gives the machine the replay's inputs
    HostedMachine m(options);
    std::vector<pc::HostInput> reached;
    const pc::Attachment listening = m.machine->input.onHostInput([&](const pc::HostInput& in) { reached.push_back(in); });
    {
        host::VirtualJoystick pad(host::VirtualJoystick::Kind::Gamepad);
        pad.setAxis(0, 32767);
        pad.setButton(0, true);
        m.settle();
    }
    EXPECT_TRUE(reached.empty()) << "the controllers reached the machine";
    host::queueKeyPress(host::usb::kF11);  // the host's own keys stay the host's
    host::queueKeyPress(host::usb::kF11);
    m.settle();
    host::queueKeyPress(host::usb::kA);
    EXPECT_THROW(m.settle(), pc::PowerOff);
    EXPECT_TRUE(reached.empty()) << "the key reached the machine";
}

}  // namespace
