#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace skelvar {

// Element i of a document's list, for callers that hold an index from
// somewhere else (a click, a tree node, a script): an index the list does not
// have throws std::out_of_range naming what was asked for, instead of
// reading past the list.
template <class T>
T& checkedElement(std::vector<T>& list, int i, const char* what)
{
    if (i < 0 || static_cast<std::size_t>(i) >= list.size())
        throw std::out_of_range(std::string(what) + " " + std::to_string(i) + " does not exist (there are " +
                                std::to_string(list.size()) + ")");
    return list[static_cast<std::size_t>(i)];
}

template <class T>
const T& checkedElement(const std::vector<T>& list, int i, const char* what)
{
    return checkedElement(const_cast<std::vector<T>&>(list), i, what);
}

// Element i, or null when the list has no such index: for callers to whom a
// missing element is an ordinary case.
template <class T>
T* elementOrNull(std::vector<T>& list, int i)
{
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}

} // namespace skelvar
