#!/usr/bin/env bash
# A seed for trd_fuzz made by scl2trd from a small SCL archive with a program and a code file.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/seedhelpers.sh"
scl2trd_seed "$1"
exit 0
