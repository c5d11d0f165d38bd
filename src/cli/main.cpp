#include <iostream>
#include <string>

#include "base/atomic_file.h"
#include "base/memory_release.h"
#include "cli/commands.h"

int main(int argc, char** argv)
{
    skelvar::ignoreFileSizeSignal();
    skelvar::returnLargeBlocksToSystem();
    return skelvar::cli::run(argc, argv);
}
