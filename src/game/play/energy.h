// Energy actions (boost and barrier) and power pods.
#pragma once

#include "game/program.h"

namespace game {

constexpr Int kEnergyUnit = 5;  // energy at every life start, and per pod picked up

void BoostAction(Game& g);
void BarrierAction(Game& g);
void Countdowns(Game& g);  // tick step 14: barrier, then boost
void PodTimer(Game& g);    // tick step 6
void PodPickUp(Game& g);   // tick step 10, only while a pod is present
void PlacePod(Game& g);
void RemovePod(Game& g);

}  // namespace game
