#!/usr/bin/env bash
# A small SCL archive with a program and a code file as a seed for sclfile_fuzz.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/seedhelpers.sh"
small_scl >"$1/small.scl"
exit 0
