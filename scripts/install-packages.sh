#!/usr/bin/env bash
# Installs, with apt-get, whichever of the Debian packages named as arguments
# are not installed yet; says nothing when all are.
#
#   scripts/install-packages.sh cmake g++ libicu-dev
set -euo pipefail

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

echo "Installing ${missing[*]} with apt-get."
export DEBIAN_FRONTEND=noninteractive
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
$sudo_cmd apt-get update
$sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
