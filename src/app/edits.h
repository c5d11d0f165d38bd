#pragma once
#include <array>
#include <optional>
#include <string>

#include "anim/animation_model.h"
#include "geometry/math_types.h"
#include "geometry/model.h"
#include "mex/mex_chunk.h"
#include "panels/page_input.h"

namespace skelvar {

class Workspace;

// The typed edits of the documents. Each one checks its target, changes the
// documents, announces the change and is one step of the undo history; none
// knows of a page or a text box. The pages (and scripts) read what the user
// typed into a typed value first (panels/page_input.h) and call these.
// Each returns false, changing nothing, when the target does not exist or
// the value cannot be taken.

// The object's local matrix.
bool setLocalMatrix(Workspace& ws, int object, const Matrix4& matrix);

// Moves the object (with its subtree) to be the last child of newMother.
enum class ReparentResult { Moved, OwnChild, Invalid };
ReparentResult reparentObject(Workspace& ws, int object, int newMother);

// Renames the object and whatever refers to it by name (its track, the gun
// bound to it, its tree node). The name must pass objectNameRefusal.
bool renameObject(Workspace& ws, int object, const std::string& name);

// Chunks of most kinds are drawn in their kind's colour, which the file
// keeps with them: sets it from the chunk's kind.
void setKindColour(MexChunk& chunk);

// Stores fields (everything but the kind) into the chunk; its tree node
// shows the new name. Names, levels and colours must fit the file.
bool setChunkFields(Workspace& ws, int chunk, const MexChunk& fields);

// The settings of gun number gun of the ship definition.
bool setGunSettings(Workspace& ws, int gun, const GunSettings& settings);

// Indices into a key mask (the "Use" boxes of the key page).
using KeyMask = std::array<bool, 9>;
// Copies the fields the mask selects from src into dst.
void copyKeyFields(const Keyframe& src, Keyframe& dst, const KeyMask& use);
// Key index of the track: the whole key, or only the fields the mask
// selects (position and rotation per axis, tension, continuity, bias, time).
bool setKey(Workspace& ws, int track, int index, const Keyframe& key, const std::optional<KeyMask>& mask = {});

// The material in memory and, when it is already in the loaded geometry
// file, its record there (the file is patched in place; a refusal or a
// failed write leaves both as they were and shows why).
bool setMaterial(Workspace& ws, int index, const ObjectMaterial& material);

} // namespace skelvar
