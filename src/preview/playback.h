#pragma once
#include <cstdint>
#include <string>

#include "anim/animation_model.h"
#include "geometry/model.h"
#include "preview/preview_scene.h"

namespace skelvar {

// What is being played, shared by the two "Play" buttons, the sequence-import
// preview and the spin preview. Every stop resets all fields.
struct PlaybackState {
    bool playing = false;
    // -1 all tracks of playAnimation; 0 or more that track alone; -2 the spin.
    std::int16_t playTrack = -1;
    // The animation played; -1 none; -2 the spin.
    std::int16_t playAnimation = -1;
    // Clock reading at the start, in seconds. Kept in double precision: a
    // monotonic clock's reading soon outgrows what a float resolves to a
    // millisecond.
    double playStartTime = 0;
    // Time after the start at which playback ends.
    float playLength = 0;
};

inline constexpr const char* kPlayCaption = "Play";
inline constexpr const char* kStopCaption = "Stop";
inline constexpr const char* kSpinObjectCaption = "Spin Object";
inline constexpr const char* kStopSpinCaption = "Stop Spin";

// The captions of the two play buttons: the animation list's
// (cmdPlayAnimation) and the Keyframes tab's (cmdObjectPlay).
struct PlaybackCaptions {
    std::string animationPlay = kPlayCaption;
    std::string objectPlay = kPlayCaption;
};

enum class PlayButton { AnimationList, ObjectKeys };

// A half-angle change of this much or more between two keys is fed to the
// interpolator in pieces of at most a quarter turn.
inline constexpr float kAngleSplitThreshold = 3.1415927f;
inline constexpr double kQuarterTurn = 1.570796326795;

// Places the object's frame from one key: position and angles relative to
// the parent frame.
void poseObjectFromKey(PreviewScene& preview, int objectIndex, const Keyframe& key);

// Records the keys of track t for animation a into keys as the preview plays
// them: times from the animation's start, a change of an angle by half a turn
// or more split into pieces of at most a quarter turn, and the key after the
// range two seconds on. Returns the time of the last key of the range (the
// length the playback runs); 0 when the range holds no key.
float recordTrackKeys(FrameKeySet& keys, const FrameHandle& reference, const AnimationSet& set, int track,
                      int animation);
// Builds the interpolator of track t's object for animation a and attaches
// it to the object's frame (see the spin and playback notes in the header).
void buildTrackInterpolator(PreviewScene& preview, PlaybackState& playback, const ShipModel& model,
                            const AnimationSet& set, int track, int animation);

// "Play" of the animation list: starts when the caption is "Play", else
// stops. selectedAnimation -1 means no selection. Returns true when a
// playback started.
bool animationPlayClicked(PreviewScene& preview, PlaybackState& playback, PlaybackCaptions& captions,
                          const ShipModel& model, const AnimationSet& set, int selectedAnimation, double now);
// "Play" of the Keyframes tab for the current object's track.
bool objectPlayClicked(PreviewScene& preview, PlaybackState& playback, PlaybackCaptions& captions,
                       const ShipModel& model, const AnimationSet& set, int currentObject, int selectedAnimation,
                       double now);
// Stops through one button: resets the state and gives the button back "Play".
void stopPlayback(PlaybackState& playback, PlaybackCaptions& captions, PlayButton button);
// The captions as the state is: "Stop" on the button whose playback runs,
// "Play" on the other. A playback that replaces another (the other button,
// the spin, the sequence preview) thus never leaves a stale "Stop" behind.
void followPlayback(const PlaybackState& playback, PlaybackCaptions& captions);

// One timer tick at clock reading now. Returns true when it rendered.
bool playbackTick(PreviewScene& preview, PlaybackState& playback, PlaybackCaptions& captions,
                  const ShipModel& model, const AnimationSet& set, bool shipLoaded, double now);

// The spin preview: nine half-turn keys about X of the root object's parent
// frame, one a second, looping, driving the root object's frame (the whole
// ship spins whichever object is selected). Nothing happens without a
// selection. The menu caption follows the real state: "Stop Spin" while the
// spin runs, so it cannot go stale when another playback replaces the spin.
void toggleSpin(PreviewScene& preview, PlaybackState& playback, int selectedObject, double now);
std::string spinCaption(const PlaybackState& playback);

} // namespace skelvar
