# Sourced by the build scripts: compiles through ccache, so that a second
# build of the same sources (another clone, the sanitizer tree after a clean
# checkout, CI on the same machine) takes the objects from the cache. Paths
# are hashed relative to the source tree, so clones in different folders
# share entries. Sets `launcher` to the CMake arguments that turn it on.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
