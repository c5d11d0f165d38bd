/*
 * Keeps derived object and material values in step with the stored ones: an object's size from its
 * extents and material flags packed into or read from one word. Textures and objects are found by
 * exact name, and a texture name that is missing can be appended.
 */
#include "geometry/model.h"

namespace skelvar {

void refreshObjectSize(PolygonObject& o)
{
    o.size = Vector3{o.maxExtent.x - o.minExtent.x, o.maxExtent.y - o.minExtent.y, o.maxExtent.z - o.minExtent.z};
}

std::uint16_t ObjectMaterial::flagsWord() const
{
    // Each flag sets one bit, so bits 0 and 7 and above stay clear; smoothing with twoSided gives
    // 2 | 8 = 10.
    std::uint16_t w = 0;
    if (smoothing) w |= 2;
    if (flatShaded) w |= 4;
    if (twoSided) w |= 8;
    if (baseColour) w |= 16;
    if (stripeColour) w |= 32;
    if (selfIlluminated) w |= 64;
    return w;
}

// Bits outside 2..64 are dropped, so a word read back through flagsWord can lose them.
void ObjectMaterial::setFlagsWord(std::uint16_t w)
{
    smoothing = w & 2;
    flatShaded = w & 4;
    twoSided = w & 8;
    baseColour = w & 16;
    stripeColour = w & 32;
    selfIlluminated = w & 64;
}

void ShipModel::clearArrays()
{
    objects.clear();
    materials.clear();
    textures.clear();
}

int ShipModel::findTexture(const std::string& name) const
{
    for (std::size_t i = 0; i < textures.size(); ++i)
        if (textures[i].name == name)
            return static_cast<int>(i);
    return -1;
}

int ShipModel::findOrAddTexture(const std::string& name, bool* added)
{
    int index = findTexture(name);
    if (added)
        *added = index < 0;
    if (index < 0) {
        TextureEntry entry;
        entry.name = name;
        textures.push_back(entry);
        // The new entry sits last, so its index is the new size minus one.
        index = static_cast<int>(textures.size()) - 1;
    }
    return index;
}

int ShipModel::findObject(const std::string& name) const
{
    // The first match wins, so an object whose name repeats an earlier one is never returned.
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].name == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace skelvar
