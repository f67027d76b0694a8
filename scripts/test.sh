#!/usr/bin/env bash
# Sets up the machine, builds Quorvel and runs every test:
#   unit  the normal build and all of CTest (unit and end-to-end tests, the window stack check)
#   asan  the whole test binary built with AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan  the whole test binary built with ThreadSanitizer
#   fuzz  every parser of outside input under libFuzzer for a bounded time (QUORVEL_FUZZ_SECONDS per target,
#         60 by default)
# scripts/test.sh runs them all in this order and stops at the first failure; scripts/test.sh asan tsan
# runs only the steps named. Each step is one function step_<name> below, listed in STEPS.
# Compiler warnings are errors in every build here (QUORVEL_WERROR); the unit step is an optimised Release
# build, so that warnings only the optimiser finds are seen too.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

readonly STEPS=(unit asan tsan fuzz)
JOBS=$(nproc)
readonly JOBS

log() { printf '\n[test] %s\n' "$*"; }

# Tests that open windows need a display: without one, they get a virtual X server of their own.
with_display() {
    if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
        "$@"
    else
        SDL_VIDEO_DRIVER=x11 xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" "$@"
    fi
}

step_unit() {
    configure "$ROOT/build" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WERROR=ON
    cmake --build "$ROOT/build"
    with_display ctest --test-dir "$ROOT/build" --output-on-failure --parallel "$JOBS"
}

# sanitizer_build <folder> <address|thread>: builds only the test binary (and the program it starts).
# Light optimisation and line tables only: the sanitizers need no more, and it halves the build time.
sanitizer_build() {
    configure "$1" -DQUORVEL_SANITIZE="$2" -DQUORVEL_BUILD_BENCH=OFF -DQUORVEL_WERROR=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"
    cmake --build "$1" --target quorvel_tests
}

step_asan() {
    local dir="$ROOT/build-asan"
    sanitizer_build "$dir" address
    ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_init_order=1:detect_stack_use_after_return=1 \
        LSAN_OPTIONS=suppressions="$ROOT/scripts/sanitizers/lsan.supp":print_suppressions=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        with_display "$dir/tests/quorvel_tests"
}

step_tsan() {
    local dir="$ROOT/build-tsan"
    sanitizer_build "$dir" thread
    # ThreadSanitizer needs a fixed memory layout; address randomisation off keeps it from failing at
    # start on kernels with more random mmap bits.
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        with_display setarch "$(uname -m)" --addr-no-randomize "$dir/tests/quorvel_tests"
}

step_fuzz() {
    "$ROOT/scripts/fuzz.sh" "${QUORVEL_FUZZ_SECONDS:-60}"
}

main() {
    local steps=("$@") step start
    ((${#steps[@]})) || steps=("${STEPS[@]}")
    for step in "${steps[@]}"; do
        declare -F "step_$step" > /dev/null || {
            echo "unknown step '$step' (steps: ${STEPS[*]})" >&2
            exit 2
        }
    done

    start=$SECONDS
    log "setup"
    "$ROOT/scripts/setup.sh"
    local timings=("setup $((SECONDS - start)) s")
    for step in "${steps[@]}"; do
        start=$SECONDS
        log "$step"
        "step_$step"
        timings+=("$step $((SECONDS - start)) s")
    done
    log "all passed (${timings[*]})"
}

main "$@"
