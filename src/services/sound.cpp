// Placeholder: the note services are being written; this keeps the tree building.
#include "services/sound.h"

#include "services/machine.h"

namespace pc {

Sound::Sound(Machine& machine) : machine_(machine) {}
Sound::~Sound() = default;
void Sound::playMusic(std::string_view) { machine_.poll(); }
void Sound::playTone(double, double) { machine_.poll(); }
void Sound::beep() { machine_.poll(); }
void Sound::stopAll() { speaker_.silence(machine_.now()); }
void Sound::resetForProgram() {}

}  // namespace pc
