#!/bin/sh
# The project's mutation run (see scripts/mutate.py and docs/development.md):
# by hand or nightly, not part of the test command. Arguments go to
# mutate.py, e.g. `scripts/mutate.sh --count 400 --workers 3 --jobs 2`.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
exec python3 "$root/scripts/mutate.py" "$@"
