#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/, then runs every target for a bounded time over a copy of its seed corpus.
#
#   scripts/fuzz.sh [seconds-per-target]      (default 60)
#
# Targets run side by side, as many at once as there are processors (QUORVEL_FUZZ_JOBS overrides it).
# Exits non-zero on any crash, leak, timeout, out-of-memory or sanitizer report, naming the saved input.
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: scripts/fuzz.sh [seconds-per-target]" >&2
    exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
jobs="${QUORVEL_FUZZ_JOBS:-$(nproc)}"

# Longest input per target: a datagram fits one Ethernet frame, texts and files stay small enough for many
# executions per second.
declare -A max_len=(
    [quake2_master_reply]=1500
    [quake3_master_reply]=1500
    [quake2_status_reply]=2048
    [quake3_status_reply]=2048
    [status_body]=2048
    [game_text]=256
    [server_address]=64
    [settings]=4096
    [settings_round_trip]=4096
    [log_config]=1024
    [desktop_entry]=2048
    [command_line]=512
    [field_codes]=512
    [quote_argument_round_trip]=256
)

echo "== configuring and building the fuzz targets in $build"
# Optimised, with line tables for the sanitizers' stacks and with assertions left on.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only" \
    -DQUORVEL_FUZZ=ON -DQUORVEL_SANITIZE=address -DQUORVEL_WERROR=ON \
    -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF -DQUORVEL_BUILD_UI=OFF >/dev/null
cmake --build "$build" --target quorvel_fuzzers

run_dir="$build/fuzz-run"
rm -rf "$run_dir"
mkdir -p "$run_dir"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_target() {
    local target="$1"
    local dir="$run_dir/$target"
    mkdir -p "$dir/artifacts"
    # New inputs go to the copy; the seed corpus in the repository stays as it is.
    cp -R "$root/fuzz/corpus/$target" "$dir/corpus"
    local args=(
        "$dir/corpus"
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$target]}"
        -print_final_stats=1 -artifact_prefix="$dir/artifacts/"
    )
    if [[ -f "$root/fuzz/dict/$target.dict" ]]; then
        args+=(-dict="$root/fuzz/dict/$target.dict")
    fi
    "$build/fuzz/fuzz_$target" "${args[@]}" >"$dir/log" 2>&1
}

targets=()
for corpus in "$root"/fuzz/corpus/*/; do
    target="$(basename "$corpus")"
    if [[ -z "${max_len[$target]:-}" ]]; then
        echo "fuzz.sh: no input length set for the target '$target'" >&2
        exit 2
    fi
    targets+=("$target")
done

echo "== running ${#targets[@]} targets for ${seconds} s each, $jobs at a time"
declare -A status=()
declare -A running=()
for target in "${targets[@]}"; do
    while ((${#running[@]} >= jobs)); do
        finished=""
        code=0
        wait -n -p finished "${!running[@]}" || code=$?
        status[${running[$finished]}]=$code
        unset "running[$finished]"
    done
    run_target "$target" &
    running[$!]="$target"
done
for pid in "${!running[@]}"; do
    code=0
    wait "$pid" || code=$?
    status[${running[$pid]}]=$code
done

failures=0
printf '%-28s %12s %9s %7s %7s %8s  %s\n' target executions exec/s cov ft corpus result
for target in "${targets[@]}"; do
    dir="$run_dir/$target"
    log="$dir/log"
    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)"
    last="$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)"
    cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
    ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
    corpus="$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")"
    result="ok"
    # A sanitizer report always stops the target with an error; the log check guards against one that
    # somehow did not.
    if ((status[$target] != 0)) || grep -qE 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' "$log"; then
        result="FAILED (exit ${status[$target]})"
        failures=$((failures + 1))
    fi
    printf '%-28s %12s %9s %7s %7s %8s  %s\n' "$target" "${executions:--}" "${rate:--}" "${cov:--}" \
        "${ft:--}" "${corpus:--}" "$result"
done

summary="fuzz: $((${#targets[@]} - failures)) passed, $failures failed"
if ((failures)); then
    for target in "${targets[@]}"; do
        dir="$run_dir/$target"
        if ((status[$target] == 0)) && ! grep -qE 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:' "$dir/log"; then
            continue
        fi
        echo
        echo "== $target failed; its log is $dir/log"
        grep -E 'ERROR:|runtime error:|property does not hold|SUMMARY:|==[0-9]+==' "$dir/log" | head -n 20 || true
        for artifact in "$dir"/artifacts/*; do
            [[ -e "$artifact" ]] || continue
            echo "reproducer: $artifact"
            echo "  replay with: $build/fuzz/fuzz_$target '$artifact'"
        done
    done
    echo
    echo "$summary"
    exit 1
fi
echo "$summary"
