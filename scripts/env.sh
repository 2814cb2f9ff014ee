# Shared by the build and test scripts: set-up, JUCE location, compiler cache.
# Sourced, not run.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo_root"

# DOD_NO_APT=1 (scripts/test.sh --quick): use what is installed, change nothing on the system.
JUCE_DIR="$(bash scripts/setup.sh ${DOD_NO_APT:+--no-packages} | tail -n1)"
export JUCE_DIR

# As many build jobs as cores, juceaide's build included.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# The compiler cache's size; how it hashes paths is the build's business (CMakeLists.txt).
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
