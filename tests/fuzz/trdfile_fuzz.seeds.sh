#!/usr/bin/env bash
# A seed for trdfile_fuzz: the image trd_fuzz starts from.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/seedhelpers.sh"
scl2trd_seed "$1"
exit 0
