# shellcheck shell=bash
# Shared by run.sh and test.sh; sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly ROOT
# The set-up cache and CMake both look under $HOME; some CI environments leave it unset.
HOME=${HOME:-$(getent passwd "$(id -u)" | cut -d : -f 6)}
export HOME

# Configures a build folder once; later builds let Ninja re-run CMake when a CMakeLists.txt changes. Given
# options, it configures every time, so that a folder first made without them takes them.
# configure <folder> [cmake options...]
configure() {
    local dir=$1
    shift
    if [[ ! -f $dir/build.ninja ]] || (($#)); then
        cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    fi
}
