# Sourced by the build scripts (with $root set): CMake's compiler launcher is
# ccache where it is installed, so that worktrees of the same sources and
# repeated runs share one cache; and a new build folder is made for Ninja
# where it is installed, which keeps both cores busy across targets.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

generator_for() { # BUILD_DIR: the -G option for a folder not configured yet
  # A folder configured before keeps its generator: CMake refuses a change.
  if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
    echo "-GNinja"
  fi
}
