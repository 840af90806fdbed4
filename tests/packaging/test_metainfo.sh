#!/usr/bin/env bash
# The installed AppStream metainfo passes appstreamcli validate without network access.
. "$(dirname "$0")/common.sh"
need appstreamcli appstream

install_into "$scratch/root"
metainfo=$scratch/root/usr/share/metainfo/io.github.pemu.tolvane.metainfo.xml
appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate failed"
echo "metainfo ok"
