# Shared by the build and test scripts: set-up, JUCE location, compiler cache.
# Sourced, not run.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo_root"

# DOD_NO_APT=1 (scripts/test.sh --quick): use what is installed, change nothing on the system.
JUCE_DIR="$(bash scripts/setup.sh ${DOD_NO_APT:+--no-packages} | tail -n1)"
export JUCE_DIR

# As many build jobs as cores, juceaide's build included.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# Paths inside the clone are hashed relative to it, so a fresh clone reuses the cache.
export CCACHE_BASEDIR="$repo_root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
