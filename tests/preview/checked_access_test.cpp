#include <gtest/gtest.h>

#include <utility>

#include "geometry/model.h"
#include "mex/mex_file.h"
#include "preview/preview_scene.h"

namespace skelvar {
namespace {

// Objects, chunks and their scene records are reached by index from clicks,
// tree nodes and scripts; an index the documents do not have is refused.
TEST(CheckedAccess, ObjectsChunksAndTheirItemsRefuseIndicesTheyDoNotHave)
{
    ShipModel model;
    model.objects.resize(2);
    model.objects[1].name = "Gun";
    EXPECT_EQ(model.object(1).name, "Gun");
    EXPECT_EQ(&std::as_const(model).object(0), &model.objects[0]);

    MexDocument mex;
    mex.chunks.resize(1);
    mex.chunks[0].name = "Col0";
    EXPECT_EQ(mex.chunk(0).name, "Col0");

    PreviewScene preview;
    preview.objectItems.resize(2);
    preview.chunkItems.resize(1);
    EXPECT_EQ(&preview.objectItem(1), &preview.objectItems[1]);
    EXPECT_EQ(preview.findChunkItem(0), &preview.chunkItems[0]);

    for (const int bad : {-1, 2, 99}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(model.object(bad), std::out_of_range);
        EXPECT_THROW(mex.chunk(bad - 1), std::out_of_range);
        EXPECT_THROW(preview.objectItem(bad), std::out_of_range);
        EXPECT_THROW(preview.chunkItem(bad - 1), std::out_of_range);
        EXPECT_EQ(preview.findObjectItem(bad), nullptr);
        EXPECT_EQ(preview.findChunkItem(bad - 1), nullptr);
    }
}

} // namespace
} // namespace skelvar
