// "Save all" under injected write faults: whichever file fails at whichever
// step, every file of the ship stays byte for byte what it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "base/atomic_file.h"
#include "base/byte_io.h"
#include "edit_fixture.h"

namespace skelvar {
namespace {

using test::EditFixture;
using ::testing::HasSubstr;

// The ship's files in the folder (the log, which every step writes, left out).
std::map<std::string, Bytes> shipFiles(const test::TempDir& dir)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().extension() != ".log")
            files[entry.path().filename().string()] = readWholeFile(entry.path().string());
    return files;
}

TEST(SaveFaults, AFailedSaveAllLeavesEveryFileAsItWas)
{
    EditFixture f;
    writeFileAtomically(f.dir.file("ship.shp"), std::string("[Guns]\n"));
    ASSERT_TRUE(f.ws->saveAll());
    const auto before = shipFiles(f.dir);
    for (const char* name : {"ship.peo", "ship.mex", "ship.shp"})
        ASSERT_EQ(before.count(name), 1u) << name;

    // An edit, so a geometry file replaced against the rule shows in its bytes
    // (a temporary left behind shows as a file of its own).
    f.object(0).vertices.at(0).x += 1.0f;
    const WriteStep steps[] = {WriteStep::Open, WriteStep::Write, WriteStep::Flush, WriteStep::Sync,
                               WriteStep::Rename};
    int cases = 0;
    for (const auto& [name, bytes] : before) {
        for (const WriteStep failing : steps) {
            const std::string failingPath = f.dir.file(name);
            ScopedWriteFault fault([&](WriteStep step, const std::string& target) {
                return step == failing && target == failingPath ? EIO : 0;
            });
            f.host.messages.clear();
            EXPECT_FALSE(f.ws->saveAll()) << name << " step " << static_cast<int>(failing);
            EXPECT_EQ(shipFiles(f.dir), before) << name << " step " << static_cast<int>(failing);
            ASSERT_FALSE(f.host.messages.empty());
            EXPECT_THAT(f.host.messages.back(), HasSubstr(failingPath));
            ++cases;
        }
    }
    EXPECT_GE(cases, 15);
    // Without faults the same save goes through.
    EXPECT_TRUE(f.ws->saveAll());
    EXPECT_NE(shipFiles(f.dir).at("ship.peo"), before.at("ship.peo"));
}

} // namespace
} // namespace skelvar
