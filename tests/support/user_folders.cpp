// Linked into every test program: before any test runs, the per-user folders
// point into a temporary folder of the program's own, removed when it ends.
// A test that forgets to point the window or a command at its own folder
// then still leaves the user's settings, data and caches alone.
#include "support/temp_dir.h"
#include "support/user_folders.h"

namespace {

struct ProgramUserFolders {
    skelvar::test::TempDir dir;
    ProgramUserFolders() { skelvar::test::useUserFolders(dir.path()); }
};

const ProgramUserFolders programUserFolders;

} // namespace
