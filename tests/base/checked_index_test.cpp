/*
 * Tests checkedElement, which gives a reference to a list element or throws std::out_of_range with
 * a message naming the kind asked for, the index and the list's size, and elementOrNull, which
 * gives a pointer or null instead of throwing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/checked_index.h"

namespace skelvar {
namespace {

TEST(CheckedIndex, IndicesInsideTheListReachTheirElement)
{
    std::vector<std::string> list{"a", "b", "c"};
    EXPECT_EQ(checkedElement(list, 0, "name"), "a");
    // The result is a reference into the list, so assigning through it changes list[2].
    checkedElement(list, 2, "name") = "z";
    EXPECT_EQ(list[2], "z");
    const auto& constList = list;
    // The addresses match, so the const overload also refers to the element itself and not to a
    // copy.
    EXPECT_EQ(&checkedElement(constList, 1, "name"), &list[1]);
    EXPECT_EQ(elementOrNull(list, 1), &list[1]);
}

TEST(CheckedIndex, IndicesOutsideTheListThrowNamingWhatWasAskedFor)
{
    std::vector<int> list{7, 8};
    const struct {
        int index;
        const char* message;
    } cases[] = {{-1, "object -1 does not exist (there are 2)"},
                 {2, "object 2 does not exist (there are 2)"},
                 {1000, "object 1000 does not exist (there are 2)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        try {
            checkedElement(list, c.index, "object");
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(elementOrNull(list, c.index), nullptr);
    }
    std::vector<int> empty;
    EXPECT_THROW(checkedElement(empty, 0, "chunk"), std::out_of_range);
    EXPECT_EQ(elementOrNull(empty, 0), nullptr);
}

} // namespace
} // namespace skelvar
