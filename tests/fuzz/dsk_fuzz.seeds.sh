#!/usr/bin/env bash
# Seeds for dsk_fuzz made by libdsk and cpmtools: blank images of the four formats in both layouts,
# and a +3 disk with files on it. Nothing is made when the tools are absent.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/seedhelpers.sh"
plus3_dsk_seeds "$1"
exit 0
