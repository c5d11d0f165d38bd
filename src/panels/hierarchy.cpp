/*
 * Keeps a model's object links and a keyed tree in step: buildHierarchyTree nests nodes by each
 * object's 1-based mother, and calcHeirachy writes mother, daughter and sister back from each
 * node's parent, first child and next sibling. Nodes are keyed "o" plus the 0-based object index,
 * while objects find their node by name. The name helpers split a text at its last digit run, so a
 * copy gets a fresh number and the highest numbered namesake or key index can be found.
 */
#include "panels/hierarchy.h"

#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "base/event_log.h"

namespace skelvar {

int objectIndexOfKey(const std::string& key)
{
    // At least one character must follow the first, so "" and "o" give -1; the first character
    // itself is never checked.
    if (key.size() < 2)
        return -1;
    int value = 0;
    for (std::size_t i = 1; i < key.size(); ++i) {
        const char c = key[i];
        if (c < '0' || c > '9')
            return -1;
        // Checked before the step so the int never overflows: the largest result reachable is
        // 1000000009.
        if (value > 100000000)
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string objectKey(int objectIndex) { return "o" + std::to_string(objectIndex); }

void buildHierarchyTree(KeyedTree& tree, const ShipModel& model)
{
    tree.clear();
    const int count = static_cast<int>(model.objects.size());
    // Positions of the added nodes by object index (kNone for deleted objects).
    std::vector<KeyedTree::Position> positionOf(static_cast<std::size_t>(count), KeyedTree::kNone);
    const KeyedTree::Position root = KeyedTree::kNone;
    KeyedTree::Position rootNode = KeyedTree::kNone;
    for (int i = 0; i < count; ++i) {
        const PolygonObject& o = model.objects[static_cast<std::size_t>(i)];
        if (o.isDeleted())
            continue;
        KeyedTree::Position p;
        // Object 0's node is the provisional parent of every object with a mother; before it
        // exists, or when object 0 is deleted, such objects start at top level until the second
        // pass moves them.
        if (o.mother != 0 && rootNode != KeyedTree::kNone)
            p = tree.addChild(rootNode, objectKey(i), o.name);
        else
            p = tree.addRoot(objectKey(i), o.name);
        if (i == 0)
            rootNode = p;
        positionOf[static_cast<std::size_t>(i)] = p;
    }
    (void)root;
    // Links name objects by number; nodes are addressed by their position,
    // which equals the object number only while no object is deleted, so the
    // number is turned into the position of that object's node.
    for (int i = count - 1; i >= 0; --i) {
        const PolygonObject& o = model.objects[static_cast<std::size_t>(i)];
        const KeyedTree::Position p = positionOf[static_cast<std::size_t>(i)];
        // mother is 1-based, so mother 3 means object index 2; 0 or a value beyond count leaves
        // the node where the first pass put it.
        if (p == KeyedTree::kNone || o.mother <= 0 || o.mother > count)
            continue;
        const KeyedTree::Position parent = positionOf[static_cast<std::size_t>(o.mother - 1)];
        if (parent != KeyedTree::kNone && parent != p)
            tree.move(p, parent); // a cycle in the file's links is refused by the tree
    }
    for (KeyedTree::Position p : tree.collectionOrder()) {
        tree.setExpanded(p, true);
        tree.setTick(p, true);
    }
}

void calcHeirachy(const KeyedTree& tree, ShipModel& model, EventLog& log)
{
    log.logLine(2, "Calculating object heirachy:");
    // An object takes its links from the node showing its name; when several
    // nodes show the same name the last one in collection order counts. One
    // pass over the nodes finds that node for every name, so the rebuild
    // stays linear in the objects however many share a name.
    std::unordered_map<std::string_view, KeyedTree::Position> nodeOfName;
    const auto nodes = tree.collectionOrder();
    nodeOfName.reserve(nodes.size());
    for (KeyedTree::Position p : nodes)
        nodeOfName[tree.text(p)] = p;
    // With one node or none, no object gets a mother or sister, only a daughter from its first
    // child.
    const bool onlyNode = tree.size() <= 1;
    for (PolygonObject& o : model.objects) {
        const auto found = nodeOfName.find(o.name);
        if (found == nodeOfName.end())
            continue;
        const KeyedTree::Position p = found->second;
        int mother = 0, daughter = 0, sister = 0;
        // The node keyed "o0" never gets a mother or sister, wherever it sits in the tree.
        if (tree.key(p) != "o0" && !onlyNode) {
            const KeyedTree::Position parent = tree.parent(p);
            // Keys hold 0-based indices and links are 1-based: a parent keyed "o1" gives mother 2,
            // and a parent key naming no object gives 0.
            mother = parent != KeyedTree::kNone ? objectIndexOfKey(tree.key(parent)) + 1 : 0;
            const KeyedTree::Position next = tree.nextSibling(p);
            sister = next != KeyedTree::kNone ? objectIndexOfKey(tree.key(next)) : 0;
        }
        const KeyedTree::Position first = tree.firstChild(p);
        daughter = first != KeyedTree::kNone ? objectIndexOfKey(tree.key(first)) : 0;
        // The same shift applies only above 0: first child "o9" and next sibling "o6" give
        // daughter 10 and sister 7, while one keyed "o0" gives 0.
        if (daughter > 0)
            daughter += 1;
        if (sister > 0)
            sister += 1;
        // The line holds the node's 1-based number, the name, then the new and the old links; it
        // is built only when level 3 is logged.
        if (log.wants(3))
            log.logLine(3, "  -> " + std::to_string(objectIndexOfKey(tree.key(p)) + 1) + " " + o.name + ": " +
                               std::to_string(mother) + "/" + std::to_string(daughter) + "/" +
                               std::to_string(sister) + " " + std::to_string(o.mother) + "/" +
                               std::to_string(o.daughter) + "/" + std::to_string(o.sister));
        o.mother = mother;
        o.daughter = daughter;
        o.sister = sister;
    }
}

namespace {

// "Gun012x" gives prefix "Gun", digits "012", suffix "x", base "Gunx" and number 12; a text
// without digits is all suffix with number 0.
struct SplitName {
    std::string prefix, digits, suffix;
    std::string base() const { return prefix + suffix; }
    long long number() const
    {
        if (digits.empty())
            return 0;
        // Long digit runs are capped rather than overflowing.
        const std::string d = digits.size() > 15 ? digits.substr(digits.size() - 15) : digits;
        return std::atoll(d.c_str());
    }
};

SplitName splitAtLastDigits(const std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && !(text[end - 1] >= '0' && text[end - 1] <= '9'))
        --end;
    if (end == 0)
        return {"", "", text};
    std::size_t start = end;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    return {text.substr(0, start), text.substr(start, end - start), text.substr(end)};
}

} // namespace

std::string checkName(const KeyedTree& tree, KeyedTree::Position p, EventLog& log)
{
    const std::string t = tree.text(p);
    const SplitName split = splitAtLastDigits(t);
    log.logLine(2, "  Checking: " + t);
    long long maxNum = 0;
    // The scan includes the node at p, so its own number counts toward maxNum.
    for (KeyedTree::Position n : tree.collectionOrder()) {
        const SplitName other = splitAtLastDigits(tree.text(n));
        if (other.base() == split.base() && other.number() > maxNum)
            maxNum = other.number();
    }
    std::string result;
    // No namesake numbered above 0, so 2 is appended: "Hull" becomes "Hull2".
    if (maxNum == 0) {
        result = t + std::to_string(maxNum + 2);
    } else if (split.digits.empty()) {
        result = t + std::to_string(maxNum + 1);
    } else {
        int zeros = 0;
        while (static_cast<std::size_t>(zeros) < split.digits.size() && split.digits[static_cast<std::size_t>(zeros)] == '0')
            ++zeros;
        int kept = 0;
        // How many leading zeros survive depends on maxNum: "Gun007" with a highest namesake of 12
        // has two zeros, keeps one and becomes "Gun013"; from 1000 up none are kept.
        if (maxNum <= 9)
            kept = zeros;
        else if (maxNum <= 99 && zeros > 1)
            kept = zeros - 1;
        else if (maxNum >= 100 && maxNum <= 999 && zeros > 2)
            kept = zeros - 2;
        log.logLine(3, "  numOfZeros: " + std::to_string(zeros) + " leadZero: " + std::to_string(kept));
        result = split.prefix + std::string(static_cast<std::size_t>(kept), '0') + std::to_string(maxNum + 1) + split.suffix;
    }
    log.logLine(2, "  -> " + result);
    return result;
}

KeyedTree::Position checkParent(const KeyedTree& tree, KeyedTree::Position q)
{
    const std::string base = splitAtLastDigits(tree.text(q)).base();
    long long best = 0;
    KeyedTree::Position found = KeyedTree::kNone;
    for (KeyedTree::Position n : tree.collectionOrder()) {
        const SplitName other = splitAtLastDigits(tree.text(n));
        if (other.base() == base && other.number() > best) {
            best = other.number();
            found = n;
        }
    }
    return found;
}

int checkKey(const KeyedTree& tree, int objectCount)
{
    // With 5 objects and a node "o7" the result is 7; keys naming no object give -1 and never
    // raise it.
    int largest = objectCount - 1;
    for (KeyedTree::Position n : tree.collectionOrder()) {
        const int index = objectIndexOfKey(tree.key(n));
        if (index > largest)
            largest = index;
    }
    return largest;
}

KeyedTree::Position nodeIndexOfObject(const KeyedTree& tree, int objectIndex)
{
    return tree.find(objectKey(objectIndex));
}

} // namespace skelvar
