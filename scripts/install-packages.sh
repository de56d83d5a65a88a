#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet
# (as root, or through sudo). Idempotent: does nothing when all are there.
# A fresh machine's automatic upgrades often hold the package manager's lock
# for minutes: the script waits for it (at most LOCK_WAIT_S seconds, saying
# so) instead of failing at once.
set -euo pipefail
if [ "$(id -u)" = 0 ]; then SUDO=""; else SUDO="sudo"; fi
LOCK_WAIT_S=600
LOCK_POLL_S=5

# apt-get with its arguments; run again while another program holds the
# lock, until the wait is over. apt-get waits for dpkg's lock itself
# (DPkg::Lock::Timeout) but not for the package lists' lock of "update".
apt_get_waiting() {
  local deadline=$(( $(date +%s) + LOCK_WAIT_S )) said="" errors
  errors=$(mktemp)
  while true; do
    if $SUDO apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT_S" "$@" 2>"$errors"; then
      cat "$errors" >&2; rm -f "$errors"; return 0
    fi
    if ! grep -q -E "Could not get lock|Unable to (acquire|lock)" "$errors" || [ "$(date +%s)" -ge "$deadline" ]; then
      cat "$errors" >&2; rm -f "$errors"; return 1
    fi
    if [ -z "$said" ]; then
      echo "install-packages: another program holds the package manager's lock (often a fresh machine's automatic upgrades); waiting for it, at most $(( LOCK_WAIT_S / 60 )) minutes" >&2
      said=1
    fi
    sleep "$LOCK_POLL_S"
  done
}

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt_get_waiting update -q
  apt_get_waiting install -y -q --no-install-recommends "${missing[@]}"
fi
