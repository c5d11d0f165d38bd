/*
 * Entry point: ignores the file-size signal, then runs the command line.
 */
#include <iostream>
#include <string>

#include "base/atomic_file.h"
#include "cli/commands.h"

int main(int argc, char** argv)
{
    skelvar::ignoreFileSizeSignal();
    return skelvar::cli::run(argc, argv);
}
