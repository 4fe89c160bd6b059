#!/usr/bin/env bash
# The README's test command (the dev preset: configure, build, every Linux
# test), with warnings as errors.
# Takes: nothing. Builds build/dev, which stages 12, 13, 40, 45, 52 and 70 take.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

ci_workflow dev
