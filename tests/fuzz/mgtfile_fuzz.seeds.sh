#!/usr/bin/env bash
# Seeds for mgtfile_fuzz: the disks mgt_fuzz starts from.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/seedhelpers.sh"
blank_mgt_seeds "$1"
exit 0
