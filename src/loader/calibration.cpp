#include "loader/calibration.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "loader/options_menu.h"
#include "services/machine.h"
#include "services/numbers.h"
#include "shared/handoff_file.h"

namespace loader {

namespace {

constexpr int kCalibrationLine = 8000;
constexpr int kStickFile = 2;       // file 1 holds the player records from the sign-in to the game
constexpr int kMinimumTravel = 40;  // a direction counts once the stick has left the centre by this
constexpr std::array<int, 4> kButtonTraps = {0, 2, 4, 6};

// What a button pressed on the first screen chooses: it becomes the barrier button and the
// other button of its stick the boost button.
struct ButtonChoice {
    Int barrierButton, boostButton, stickAxisX, stickAxisY;
    std::string_view message;
};
constexpr std::array<ButtonChoice, 4> kButtonChoices = {{
    {0, 4, 0, 1, "Joystick A in use"},  // A, button 1
    {2, 6, 2, 3, "Joystick B in use"},  // B, button 1
    {4, 0, 0, 1, "Joystick A in use"},  // A, button 2
    {6, 2, 2, 3, "Joystick B in use"},  // B, button 2
}};

using Field = Int shared::JoystickCalibration::*;
using OpField = std::string shared::JoystickCalibration::*;

// The four directions in the order they are asked for.
struct Direction {
    std::string_view prompt;  // before the centre reading
    bool showsCentreY;        // the reading named in the prompt: centreY, else centreX
    Field axis;
    OpField op;
    Field limit;
    int row, column;  // where the test is printed
};
constexpr std::array<Direction, 4> kDirections = {{
    {"Move Joystick to far -EAST-, keep Y as close to", true, &shared::JoystickCalibration::rightAxis,
     &shared::JoystickCalibration::rightOp, &shared::JoystickCalibration::rightLimit, 16, 52},
    {"Move Joystick to far -WEST-, keep Y as close to", true, &shared::JoystickCalibration::leftAxis,
     &shared::JoystickCalibration::leftOp, &shared::JoystickCalibration::leftLimit, 16, 28},
    {"Move Joystick to far -NORTH-, keep X as close to", false, &shared::JoystickCalibration::upAxis,
     &shared::JoystickCalibration::upOp, &shared::JoystickCalibration::upLimit, 12, 40},
    {"Move Joystick to far -SOUTH-, keep X as close to", false, &shared::JoystickCalibration::downAxis,
     &shared::JoystickCalibration::downOp, &shared::JoystickCalibration::downLimit, 19, 40},
}};

struct StickReading {
    Int x = 0, y = 0;
};

// The calibration's own working values.
struct Calibration {
    explicit Calibration(Loader& loader) : l(loader) {}
    Loader& l;
    bool buttonChosen = false;
    Int centreX = 0, centreY = 0;
};

// A number as it is printed, without the trailing blank (" 105", "-3").
std::string numberText(int value) {
    std::string text = pc::screenIntegerText(value);
    text.pop_back();
    return text;
}

void drawCompass(Loader& l) {
    auto& t = l.m.text;
    auto& g = l.m.graphics;
    l.step(kCalibrationLine + 500);
    pc::ImageArray compass(452);
    g.loadImageFile("comp.sav", compass);
    g.putImage(305, 104, compass, pc::PutAction::Copy);
    l.step(kCalibrationLine + 510);
    t.moveCursor(13, 40);
    t.print("North");
    t.moveCursor(18, 40);
    t.print("South");
    // The side labels are printed in the corner, captured as pictures and put beside the rose.
    l.step(kCalibrationLine + 520);
    pc::ImageArray east(102);
    pc::ImageArray west(102);
    t.moveCursor(1, 1);
    t.print("East");
    g.captureImage(0, 0, 32, 7, east);
    t.moveCursor(1, 1);
    t.print("West");
    g.captureImage(0, 0, 32, 7, west);
    t.moveCursor(1, 1);
    t.print(pc::Text::blanks(4));
    l.step(kCalibrationLine + 530);
    g.putImage(270, 117, west, pc::PutAction::Copy);
    g.putImage(367, 117, east, pc::PutAction::Copy);
}

// Samples the stick and shows the chosen stick's two readings.
StickReading showStickPosition(Loader& l) {
    const shared::JoystickCalibration& c = l.state.calibration;
    l.step(kCalibrationLine + 600);
    l.m.text.moveCursor(25, 50);
    l.m.input.readStick(0);
    const auto x = static_cast<Int>(l.m.input.readStick(c.stickAxisX));
    const auto y = static_cast<Int>(l.m.input.readStick(c.stickAxisY));
    l.m.text.printFormatted("X = ####   Y = ####", {static_cast<double>(x), static_cast<double>(y)});
    return {x, y};
}

// Shows the prompt and follows the stick until either button of the chosen stick is held;
// returns the readings taken just after that.
StickReading readStickPosition(Loader& l, const std::string& prompt) {
    auto& t = l.m.text;
    const shared::JoystickCalibration& c = l.state.calibration;
    l.step(kCalibrationLine + 700);
    t.moveCursor(3, 1);
    t.print(pc::Text::blanks(159));  // row 3 and all but the last column of row 4
    l.step(kCalibrationLine + 710);
    l.m.input.setButtonPolling(true);
    l.step(kCalibrationLine + 720);
    t.moveCursor(3, 1);
    t.print(prompt);
    t.moveCursor(4, 1);
    t.printLine("Press either joystick button when the joystick is in position.");
    // A button still held from the last position counts at once: only the travel test of the
    // caller makes the player move on.
    StickReading reading;
    for (;;) {
        l.step(kCalibrationLine + 730);
        const int barrier = l.m.input.readButton(c.barrierButton + 1);
        const int boost = l.m.input.readButton(c.boostButton + 1);
        reading = showStickPosition(l);
        if (barrier != 0 || boost != 0) break;
    }
    l.step(kCalibrationLine + 740);
    l.m.input.setButtonPolling(false);
    t.moveCursor(7, 1);
    return reading;
}

void chooseButton(Calibration& cal) {
    Loader& l = cal.l;
    l.step(kCalibrationLine + 40);
    for (const ButtonChoice& choice : kButtonChoices) {
        l.m.input.setButtonHandler(choice.barrierButton, [&cal, &choice] {
            Loader& loader = cal.l;
            loader.step(kCalibrationLine + 800);
            shared::JoystickCalibration& c = loader.state.calibration;
            c.barrierButton = choice.barrierButton;
            c.boostButton = choice.boostButton;
            cal.buttonChosen = true;
            c.stickAxisX = choice.stickAxisX;
            c.stickAxisY = choice.stickAxisY;
            loader.m.text.moveCursor(25, 1);
            loader.m.text.print(choice.message);
        });
    }
    cal.buttonChosen = false;
    l.step(kCalibrationLine + 50);
    l.m.text.moveCursor(3, 1);
    l.m.text.print("Press the button you wish to use for the energy barrier");
    l.step(kCalibrationLine + 60);
    for (int button : kButtonTraps) l.m.input.setButtonTrap(button, pc::TrapMode::On);
    while (!cal.buttonChosen) l.step(kCalibrationLine + 61);
    l.step(kCalibrationLine + 62);
    for (int button : kButtonTraps) {
        l.m.input.setButtonTrap(button, pc::TrapMode::Off);
        // The handlers refer to this calibration's working values, which end with it.
        l.m.input.setButtonHandler(button, {});
    }
}

void calibrateDirection(Calibration& cal, const Direction& dir) {
    Loader& l = cal.l;
    shared::JoystickCalibration& c = l.state.calibration;
    for (;;) {
        l.step(kCalibrationLine + 200);
        const std::string prompt =
            std::string(dir.prompt) + numberText(dir.showsCentreY ? cal.centreY : cal.centreX) + " as possible.";
        const StickReading r = readStickPosition(l, prompt);
        l.step(kCalibrationLine + 210);
        const int dx = std::abs(r.x - cal.centreX);
        const int dy = std::abs(r.y - cal.centreY);
        if (dx < kMinimumTravel && dy < kMinimumTravel) continue;
        l.step(kCalibrationLine + 220);
        // A tie goes to the vertical axis.
        const bool horizontal = dx > dy;
        const Int axis = horizontal ? c.stickAxisX : c.stickAxisY;
        const int extreme = horizontal ? r.x : r.y;
        const int centre = horizontal ? cal.centreX : cal.centreY;
        l.step(kCalibrationLine + 230);
        l.m.text.moveCursor(dir.row, dir.column);
        DirectionTest test = makeDirectionTest(l, extreme, centre);
        c.*dir.axis = axis;
        c.*dir.op = std::move(test.op);
        c.*dir.limit = test.limit;
        return;
    }
}

}  // namespace

DirectionTest makeDirectionTest(Loader& l, int extreme, int centre) {
    l.step(kCalibrationLine + 900);
    DirectionTest test;
    test.op = centre > extreme ? "<" : ">";
    // Single precision, as the comparison limits always were.
    const float limit = static_cast<float>(centre) - static_cast<float>(centre - extreme) * 0.6667f;
    test.limit = pc::roundToInteger(l.m, limit);
    l.m.text.print(test.op);
    l.m.text.printInteger(test.limit);
    l.m.text.newLine();
    return test;
}

void calibrateJoystick(Loader& l) {
    auto& d = l.m.display;
    auto& t = l.m.text;
    Calibration cal(l);

    l.step(kCalibrationLine);
    d.setScreenMode(2, 0);
    l.m.outPort(0x3D9, 0x0B);  // foreground light cyan on the two-colour screen
    d.clearScreen();
    t.setKeyLine(false);
    l.step(kCalibrationLine + 20);
    t.moveCursor(1, 25);
    t.print("PrismRacer Joystick Calibration");
    l.step(kCalibrationLine + 30);
    drawCompass(l);

    chooseButton(cal);

    l.step(kCalibrationLine + 70);
    t.moveCursor(24, 50);
    t.print("Current Joystick Position");
    l.step(kCalibrationLine + 80);
    const StickReading centre = readStickPosition(l, "Move the Joystick to -CENTER- position.");
    cal.centreX = centre.x;
    cal.centreY = centre.y;

    for (const Direction& dir : kDirections) calibrateDirection(cal, dir);

    l.step(kCalibrationLine + 100);
    holdQuitKey(l, true);
    l.m.files.open(shared::kStickFileName, kStickFile, pc::FileMode::Output);
    shared::writeCalibrationLine(l.m.files, kStickFile, l.state.calibration);
    l.m.files.close(kStickFile);
    holdQuitKey(l, false);

    l.step(kCalibrationLine + 110);
    d.setScreenMode(0, 0);
    d.setColour(15, 8);
    d.setTextWidth(40);
    d.clearScreen();
    l.step(kCalibrationLine + 120);
    l.state.skipNameEntry = kTrue;
    l.state.menuEvents = static_cast<Int>(l.state.menuEvents + 1);
}

}  // namespace loader
