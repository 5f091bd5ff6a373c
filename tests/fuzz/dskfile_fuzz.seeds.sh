#!/usr/bin/env bash
# Seeds for dskfile_fuzz: the disk images dsk_fuzz starts from.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/seedhelpers.sh"
plus3_dsk_seeds "$1"
exit 0
