#!/usr/bin/env bash
# Sets up the machine, builds Quorvel and runs it with the given arguments (scripts/run.sh --help).
# Everything before the program's own output goes to standard error, so its standard output stays clean.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

{
    "$ROOT/scripts/setup.sh"
    configure "$ROOT/build"
    cmake --build "$ROOT/build"
} >&2

exec "$ROOT/build/app/quorvel" "$@"
