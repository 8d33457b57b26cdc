// Level 6: a face treatment in a spa. Eighteen tools rise one at a time on the table at
// the bottom of the screen, always in the same order; the child picks the one that is up,
// works with it on the girl's face until its job is done, and the next one rises. Three
// mask cycles (soap, cream, green mask, each followed by a shower and a towel), the
// eyebrow clipper, cucumber slices, pimples, nose strip, steam, dark circles, powder and
// spray. After the last tool a full-screen burst ends the level.
//
// The masks are revealed by rubbing: the face is photographed onto a canvas lying over the
// mask, and every stroke erases the photograph under the tool. Whether enough was rubbed is
// decided by 32 hidden points on the face, never by reading the canvas back.
//
// Counters live in node tags and opacities (see the members below). Arrays are used from
// index 1, as the tool numbers are; element 0 stays empty.
#pragma once
#include <vector>

#include "common/skeleton.h"
#include "engine/engine.h"

class KOV_Spa_View : public eng::Layer {
  SCENE_SKELETON_MEMBERS(KOV_Spa_View, true)

 public:
  static eng::Ptr<KOV_Spa_View> create() { return eng::createNode<KOV_Spa_View>(); }
  bool init() override;

  // Layout.
  void All_Position();
  void Character_Create();
  void Create_MainPanal();
  void View_Scale();
  void EyeBlink();

  // The tool panel and the pick-work-drop cycle.
  void Panal_Tool_Come();
  void Panal_Tool_Out();
  void Tool_Pick_Indication(int tool);
  void BeganTool();
  void EndTool();
  void Progres_BarCome();
  void Progres_BarOut();
  void Clock_Entry_Exit();

  // The work of each tool while it is moved.
  void ResetAll();
  void RenderTexture_Read();
  void Tool_1_Soap(eng::Touch* touch);
  void Tool_2_Shower();
  void Tool_3_Towel();
  void Tool_4_EyeCliper();
  void Tool_11_Cacumber();
  void Tool_12_PimpleRemover();
  void Tool_13_Cotton();
  void Tool_14_NoseMask();
  void Tool_15_Steam();
  void Tool_16_Eyescricls();
  void Tool_17_Powder();
  void Tool_18_Sprey();

  // Where the collider of `tool` sits relative to the finger (design units).
  static eng::Vec2 colliderOffset(int tool);

  // The scene's state, in the order the level builds it; read by the tests.
  int Tool_Step = 1;
  bool Is_Tool_Picked = false;
  eng::Sprite* BG = nullptr;  // its running actions are the rubbing sounds' gate
  eng::Vec2 Touch_Location;
  eng::Layer* Character_Layer = nullptr;
  eng::Sprite* Char_Body = nullptr;
  eng::Sprite* Char_WhitePart = nullptr;
  eng::Sprite* Char_EyeBall = nullptr;
  eng::Sprite* Char_EyeLash = nullptr;
  eng::Sprite* Char_EyeBro = nullptr;
  eng::Sprite* Char_EyeBlink = nullptr;
  eng::Sprite* Char_Dirty = nullptr;    // tag: steam, powder and spray progress
  eng::Sprite* Char_EyeCircle[3] = {};  // tag of [1]: circles removed
  eng::Sprite* Char_NoseDirty = nullptr;
  eng::Sprite* Char_Pimple[5] = {};       // tag of [1]: pimples removed, then cleaned
  eng::Sprite* Char_EyeBro_Hair[9] = {};  // tag of [1]: hairs plucked
  eng::Sprite* Mask_Sprite = nullptr;
  eng::Sprite* Cucumber_Slice[3] = {};  // tag of [1]: slices on the eyes
  eng::Sprite* Water_Drop[11] = {};     // tag of [1]: drops wiped off
  eng::Vec2 Water_Drop_Pos[15];
  eng::Sprite* Panel_Table = nullptr;  // its running actions lock input
  eng::Sprite* Panel_Tool[19] = {};
  eng::Sprite* Panel_Slice[3] = {};
  eng::Vec2 Panel_Tool_Pos[25];
  eng::Sprite* Picked_Object = nullptr;
  eng::Sprite* Tool_Collider = nullptr;
  eng::Sprite* Check_Point[33] = {};  // tag of [1]: points reached this cycle
  eng::Vec2 Check_Point_Pos[60];
  eng::RenderTexture* Mask_Canvas = nullptr;
  std::vector<eng::Ptr<eng::Sprite>> Brush_Stamps;
  eng::ParticleSystem* Shower_Particle = nullptr;
  eng::ParticleSystem* Pimple_Particle = nullptr;
  eng::ParticleSystem* Steam_Particle = nullptr;
  eng::ParticleSystem* Magic_Particle = nullptr;
  eng::ParticleSystem* Powder_Particle = nullptr;
  eng::Sprite* Progress_Back = nullptr;  // name "IN" or "OUT"
  eng::ProgressTimer* Progress_Bar = nullptr;
  eng::Sprite* Clock = nullptr;
  eng::Sprite* Clock_Yellow = nullptr;
  eng::Sprite* Clock_Green = nullptr;
  eng::Sprite* Clock_Dot = nullptr;
  eng::Sprite* Clock_Overlay = nullptr;  // while visible, nothing can be picked or moved

 private:
  // Any of the input locks: a tool coming up, the held tool busy, the clock running.
  bool inputLocked() const;
  void closeEyes();
  // Puts the held tool and its collider at the finger.
  void moveTool(int tool);
  // The rubbing sound of a tool, at most once per `gate` seconds.
  void gatedSound(const char* file, float gate);
  // Closed while the progress bar is still filling from the previous step.
  bool barBusy() const;
  void barGain(float percent, float seconds);
  void finishTool(int tool);
  void particleAt(int hand, eng::Vec2 position, float delay, bool fullScreen);
  void steamLike();
  void restart(eng::ParticleSystem* particles);
};
