#pragma once
#include <string>
#include <vector>

#include "anim/animation_model.h"
#include "geometry/model.h"
#include "mex/mex_file.h"

namespace skelvar {

// The other documents of the sample family, made to fit a sample model
// (buildSampleShip or buildLargeSampleShip): they name its objects and sit
// on its parts. Text files use Windows line ends, as the game's own do.

// Extension chunks of every kind in the root object's frame: collision
// spheres (one of level 1 round the whole ship, two of level 2), a bounding
// box, guns Gun0 to Gun3 (Gun0 at the barrel's muzzle, the others on the
// hull), damage points, an engine at the stern of each nacelle, a docking
// point, a salvage point and navigation lights, with the tree that lists
// them in that order.
MexDocument buildSampleMex(const ShipModel& model, bool riftfall);

// Two animations, "Sweep" (the turret turns left and right, looping) and
// "Elevate" (the barrel lifts and comes down), with one track each for the
// turret and the barrel; links those objects to their tracks
// (animationIndex). Objects the model lacks get no track.
AnimationSet buildSampleAnimations(ShipModel& model);

// The ship definition: "LODFile" names lodFileName, "pMexData" mexFileName,
// and four guns of the four types: Gun0 turreted with turning limits and
// bound to the barrel (the hull when the model has none), Gun1 fixed and
// Gun2 a missile launcher bound to the hull, Gun3 a mine launcher slaved to
// Gun2. The gun lines are in the form the ship definition writer writes, so
// rewriting the file changes nothing.
std::string sampleShpText(const ShipModel& model, const std::string& lodFileName, const std::string& mexFileName);

// A level-of-detail file naming the geometry files in level order.
std::string sampleLodText(const std::vector<std::string>& levelFiles);

// A skeletal sequence with one bone per object (the root first, parents as
// in the model, positions the objects' translations) and five frames one
// second apart in which the turret turns about the vertical axis and the
// barrel about its own x axis, each about one axis only.
std::string sampleSmdText(const ShipModel& model);

} // namespace skelvar
