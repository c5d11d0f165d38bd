#pragma once
// The project's sample ship family (`skelvar-cli make-sample`) written into a
// fresh folder, removed at the end.
#include <filesystem>
#include <map>
#include <string>

#include "base/event_log.h"
#include "support/temp_dir.h"
#include "tools/sample_ship.h"

namespace skelvar::test {

struct SampleFolder {
    TempDir dir;

    SampleFolder()
    {
        EventLog log;
        writeSampleFamily(dir.path().string(), SampleOptions{}, log);
    }

    std::string file(const std::string& name) const { return dir.file(name); }

    // Every file's name and bytes, to show that nothing changed.
    std::map<std::string, std::string> contents() const
    {
        std::map<std::string, std::string> all;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            all[entry.path().filename().string()] = readText(entry.path().string());
        return all;
    }
};

} // namespace skelvar::test
