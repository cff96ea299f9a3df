# Sourced by the scripts whose tools are optional on a machine: install_missing WHO PACKAGE...
# installs the Debian packages that are not yet installed. When the archive cannot be reached or a
# package cannot be installed it says so (as WHO) and exits 3, which tells the test command that
# this machine cannot have the tools at all and the step is skipped.
install_missing() {
  local who="$1" p
  shift
  local missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "$who: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q || { echo "$who: cannot reach the package archive" >&2; exit 3; }
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" ||
    { echo "$who: cannot install ${missing[*]}" >&2; exit 3; }
}
