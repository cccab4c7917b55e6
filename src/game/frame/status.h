// The helpers between and around the ticks: the status line, the wait-for-start prompt, the
// steering and action event switches, the promotion and the champion finale.
#pragma once

#include "game/program.h"

namespace game {

void ShowStatus(Game& g);
void WaitForStart(Game& g);
void PlayEventsOn(Game& g);
void PlayEventsOff(Game& g);
void PromotionCheck(Game& g);
void ChampionFinale(Game& g);

}  // namespace game
