#!/usr/bin/env bash
# Seeds for mgt_fuzz made by libdsk: a blank MGT disk in MGT order, and the same in IMG order.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/seedhelpers.sh"
blank_mgt_seeds "$1"
exit 0
