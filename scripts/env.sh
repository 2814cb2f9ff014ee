# Shared by the build and test scripts: set-up, JUCE location, compiler cache.
# Sourced, not run.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo_root"

JUCE_DIR="$(bash scripts/setup.sh | tail -n1)"
export JUCE_DIR

# Two cores here: keep every build step, juceaide's included, at two jobs.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
# Paths inside the clone are hashed relative to it, so a fresh clone reuses the cache.
export CCACHE_BASEDIR="$repo_root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
