#include <iostream>
#include <string>

#include "cli/commands.h"

int main(int argc, char** argv)
{
    return skelvar::cli::run(argc, argv);
}
