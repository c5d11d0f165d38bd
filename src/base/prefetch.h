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

// The same for an array being filled: the line that element `ahead` places
// on will take is asked for ahead of the write. Filling a large array the
// cache does not hold otherwise stops at each line until the processor has
// fetched it, as every write must. `count` is what the array has room for.
template <typename T>
inline void prefetchAheadForWriting(T* array, std::size_t i, std::size_t count, std::size_t ahead)
{
    if (i + ahead < count)
        __builtin_prefetch(array + i + ahead, 1);
}

} // namespace skelvar
