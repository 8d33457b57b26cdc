// Feedback helpers shared by every scene: one-shot sounds, the praise voice, pulses and the
// market's shopkeeper character.
#pragma once
#include "engine/engine.h"

void TAP_SOUND();
void BUTTON_TAPSOUND();
void PICK_SOUND();
void PanalCome_SOUND();
void PanalOut_SOUND();
// The praise voice: a random one of seven; a new praise cuts the previous one short.
void Appriciation();
// Endless pulse of a node whose normal scale is `scale` (0.2 s down by 0.1, 0.2 s back).
void Scale_In_Out(eng::Node* node, float scale);
// One such pulse.
void Tap_Effect(eng::Node* node, float scale);
void Character_Create(eng::Layer* layer, eng::Vec2 position);
void Character_Entry_Exit(int mode, float delay, eng::Layer* layer, float dx, float dy,
                          float duration);
