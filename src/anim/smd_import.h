#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "anim/animation_model.h"
#include "anim/smd_file.h"
#include "geometry/model.h"

namespace skelvar {

// The title of every message of the sequence import.
inline constexpr const char* kSequenceImportTitle = "Milkshape SMD sequence file import";
inline constexpr const char* kRotationOrderQuestion =
    "Skelvar detected an inappropriate rotation order (i.e. \xC3\xB2ther than Z -> Y -> X).\r\n"
    "Your animation will probably be disrupted. Continue?";
inline constexpr const char* kBoneNamesQuestion = "Not all bone names match! Do you wish to continue? ";
inline constexpr const char* kSequencePreviewQuestion =
    "Do you wish to see a preview of the anim, straight from the file?";

// The Yes / No questions of the import; the window shows them as message
// boxes, the command line answers them from its options.
class SmdQuestions {
public:
    virtual ~SmdQuestions() = default;
    // True for Yes.
    virtual bool ask(const std::string& text) = 0;
};

enum class SequenceImportOutcome {
    Imported,
    FileMissing, // nothing happens
    Declined,    // a question was answered No: nothing changes
};

// What an import makes, before anything in the workspace changes.
struct SequenceImport {
    SequenceImportOutcome outcome = SequenceImportOutcome::FileMissing;
    // The file with its converted bones; nodes carry their object and track
    // (the preview plays fileQuat and the positions of the matched nodes).
    SequenceFile sequence;
    // The replacement animation document: one animation, one track per
    // matched node.
    AnimationSet animations;
    // The new animationIndex of every geometry object, in object order.
    std::vector<std::int16_t> animationIndices;
};

// Converts a parsed sequence and matches its bones to the model's objects,
// asking the questions on the way. Changes neither the model nor any
// document.
SequenceImport importSequence(SequenceFile sequence, const ShipModel& model, SmdQuestions& questions);

// The same from a file: FileMissing when it does not exist; a malformed file
// throws FormatError.
SequenceImport importSequenceFile(const std::string& path, const ShipModel& model, SmdQuestions& questions);

// Replaces the animation document and the objects' links by an Imported
// result; anything else changes nothing.
void applySequenceImport(const SequenceImport& import, AnimationSet& set, ShipModel& model);

} // namespace skelvar
