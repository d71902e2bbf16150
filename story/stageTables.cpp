// The values and pictures of the six story stages.
#include "story/stageTables.h"

namespace {

// clang-format off
const stageTable tables[stageCount] = {
    {1, {60, 180, 118}, 6, "p1/robot.png", "p1_text_k.png", "p1_text_e.png", false, true, "p1/result.png",
     {-3, -102}, 5,
     {{
         piece("p1/left_leg.png", fromBottom(-350, 290), {-126, -336}),
         piece("p1/right_leg.png", fromBottom(-180, 280), {128, -336}),
         piece("p1/middle_leg.png", fromBottom(50, 260), {0, -192}),
         piece("p1/backbone.png", fromCentre(-450, 270), {3, 51}),
         piece("p1/left_arm.png", fromCentre(365, 320), {-168, -15}),
         piece("p1/right_arm.png", fromBottom(355, 330), {167, -15}),
     }}},
    {2, {204, 82, 43}, 6, "p2/robot.png", "p2_text_k.png", "p2_text_e.png", false, true, "p2/result.png",
     {-6, -102}, 4,
     {{
          piece("p2/left_arm.png", fromBottom(-350, 350), {-174, 92}),
          piece("p2/right_hand.png", fromBottom(-140, 300), {257, -72}),
          fixedPart("p2/right_arm.png", {179, 92}),
          fixedPart("p2/left_hand.png", {-255, -72}),
          piece("p2/middle.png", fromBottom(90, 300), {-3, -213}),
          piece("p2/neck.png", fromBottom(330, 310), {3, 155}),
          piece("p2/left_foot.png", fromCentre(-388, 410), {-120, -405}),
          piece("p2/right_foot.png", fromCentre(378, 380), {135, -440}),
      },
      {
          piece("p2/right_arm.png", fromBottom(-350, 310), {179, 92}),
          piece("p2/left_hand.png", fromBottom(-140, 310), {-255, -72}),
          fixedPart("p2/left_arm.png", {-174, 92}),
          fixedPart("p2/right_hand.png", {257, -72}),
          piece("p2/middle.png", fromBottom(90, 300), {-3, -213}),
          piece("p2/neck.png", fromBottom(330, 310), {3, 155}),
          piece("p2/left_foot.png", fromCentre(-388, 410), {-120, -405}),
          piece("p2/right_foot.png", fromCentre(378, 380), {135, -440}),
      }}},
    {3, {255, 193, 12}, 3, "p3/robot.png", "p3_text_k.png", "p3_text_e.png", false, false, "p3/result.png",
     {-6, -102}, 4,
     {{
         piece("p3/box.png", fromBottom(-170, 290), {116, -84}),
         piece("p3/b2.png", fromBottom(0, 310), {155, -84}),
         piece("p3/b1.png", fromBottom(170, 300), {74, -84}),
     }}},
    {4, {45, 207, 254}, 5, "p4/robot.png", "p4_text_k.png", "p4_text_e.png", true, true, "p4/result.png",
     {-6, -102}, 4,
     {{
         piece("p4/left_foot.png", fromBottom(-380, 320), {-129, -438}),
         piece("p4/back.png", fromBottom(-190, 315), {-3, -117}),
         piece("p4/right_hand.png", fromBottom(5, 300), {-174, -153}),
         piece("p4/right_foot.png", fromBottom(200, 320), {125, -438}),
         piece("p4/left_hand.png", fromBottom(380, 330), {170, -156}),
     }}},
    {5, {254, 237, 145}, 3, "p5/robot.png", "p5_text_k.png", "p5_text_e.png", true, true, "p5/result.png",
     {0, 128}, 4,
     {{
         fixedPart("p5/eye.png", {-156, 146}),
         piece("p5/eye.png", fromBottom(-380, 380), {156, 146}),
         piece("p5/head.png", fromBottom(100, 550), {12, 305.5f}),
         piece("p5/mouth.png", fromBottom(100, 350), {0, -39}),
     }}},
    {6, {217, 111, 247}, 5, "p6/robot.png", "p6_text_k.png", "p6_text_e.png", true, false, "p6/result.png",
     {0, 5}, 4,
     {{
         piece("p6/left_arm.png", fromCentre(380, 360), {-237, -9}),
         piece("p6/right_arm.png", fromCentre(-60, -640), {233, -9}),
         fixedPart("p6/result_body.png", {-20, -30}),
         piece("p6/face.png", fromCentre(-330, -590), {0, 275}),
         piece("p6/head.png", fromCentre(-400, 390), {0, 400}),
         piece("p6/leg.png", fromCentre(270, -600), {0, -360}),
     }}},
};
// clang-format on

}  // namespace

// Stage n is row n - 1, so 6 gives tables[5], while 0 or 7 falls back to stage one. The row's own
// number field is not consulted, so rows must stay in stage order. Order inside a row matters too:
// stage one takes its last piece for the tutorial, stage two takes pieces 4 and 5 as the feet, and
// stage five turns its first fixed part. endingCount equals the number of draggable pieces in each
// set, fixed parts left out. The rows hold vectors filled at start-up, so static initialisers in
// other files must not rely on them.
const stageTable& stageTableOf(int number) { return tables[(number >= 1 && number <= stageCount ? number : 1) - 1]; }
