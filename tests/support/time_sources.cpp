/*
 * Plays the part of a user on emulated time: each class tells the machine when it wants to be
 * called next, and its onTime() records the time for the following call before it looks at the
 * screen or sends input. The functions after them build the steps and actions that a Steps player
 * is given.
 */
#include "support/time_sources.h"

#include <algorithm>
#include <memory>

#include "host/common/screen_reader.h"
#include "support/screen.h"

namespace testing_support {

void Responder::answer(int row, int column, std::string text, std::function<void()> action) {
    rules_.push_back({row, column, std::move(text), std::move(action), false});
    // An idle player starts here, so the first look comes 100 ms after the first rule is added.
    if (next_ == pc::kNever) next_ = m_.now() + kLookEveryUs;
}

void Responder::onTime(pc::Micros now) {
    next_ = now + kLookEveryUs;
    const auto screen = host::screenText(m_);
    for (Rule& rule : rules_) {
        const std::string& row = screen[static_cast<std::size_t>(rule.row - 1)];
        const auto at = static_cast<std::size_t>(rule.column - 1);
        const bool shown = row.size() >= at + rule.text.size() && row.compare(at, rule.text.size(), rule.text) == 0;
        // Acts only when the text turns from absent to present; one that stays up triggers nothing
        // more.
        if (shown && !rule.shown) rule.action();
        rule.shown = shown;
    }
}

void Typist::onTime(pc::Micros now) {
    next_ = now + periodUs_;
    press(m_, keys_[index_++ % keys_.size()]);
    if (!buttons_) return;
    buttonsHeld_ = !buttonsHeld_;
    for (const pc::JoyButton b : {pc::JoyButton::A1, pc::JoyButton::A2, pc::JoyButton::B1, pc::JoyButton::B2}) {
        m_.input.hostButton(b, buttonsHeld_);
    }
}

pc::Micros Steps::nextEventUs() const {
    // A period of 0 becomes 1, so the next check is later than the last.
    return next_ < steps_.size() ? lastUs_ + std::max<pc::Micros>(steps_[next_].periodUs, 1) : pc::kNever;
}

void Steps::onTime(pc::Micros now) {
    lastUs_ = now;
    Step& step = steps_[next_];
    if (!step.when(m_)) return;
    ++next_;
    step.act(m_);
}

Steps::Step onScreen(const std::string& text, std::function<void(pc::Machine&)> act) {
    return {[text](pc::Machine& m) { return shows(m, text); }, std::move(act)};
}

Steps::Step after(pc::Micros delayUs, std::function<void(pc::Machine&)> act) {
    // -1 means not yet checked; the shared pointer lets copies of the function use one start.
    auto start = std::make_shared<pc::Micros>(-1);
    return {[start, delayUs](pc::Machine& m) {
                if (*start < 0) *start = m.now();
                return m.now() >= *start + delayUs;
            },
            std::move(act)};
}

std::function<void(pc::Machine&)> pressing(Key key) {
    return [key](pc::Machine& m) { press(m, key); };
}

std::function<void(pc::Machine&)> typing(const std::string& text) {
    return [text](pc::Machine& m) {
        for (char c : text) m.input.hostKeyPress(0, static_cast<std::uint8_t>(c));
        press(m, kEnter);
    };
}

}  // namespace testing_support
