#pragma once
#include <cstddef>

namespace skelvar {

// Asks for the element `ahead` places after index i of an array of count
// elements to be fetched into the cache, when there is one. A loop that
// walks a large array calls it each step: on some machines the processor's
// own look-ahead leaves such a walk waiting on memory at every line.
template <typename T>
inline void prefetchAhead(const T* array, std::size_t i, std::size_t count, std::size_t ahead)
{
    if (i + ahead < count)
        __builtin_prefetch(array + i + ahead);
}

} // namespace skelvar
