#!/usr/bin/env bash
# Checks what an operator gets: installs a built tree into a staging folder,
# validates the desktop entry, AppStream metadata and manual pages, runs the
# installed programs from a copy far from the build folder, then builds the
# Debian package, lints it, installs it with apt-get, uses it from /usr/bin and
# removes it again.
#
#   bash scripts/check-install.sh [BUILD_DIR]     (default build/test)
#
# Reuses the given build folder as it is (nothing is compiled). Installing the
# package needs root or sudo; without them, or when a varkona package is
# already installed on this machine, that part is skipped and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/test}")
[ -f "$build/CMakeCache.txt" ] || { echo "check-install: $build is not a build folder" >&2; exit 1; }

start=$SECONDS
work=$(mktemp -d /tmp/varkona-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
step() { echo "check-install: $*"; }
fail() { echo "check-install: FAILED: $*" >&2; exit 1; }

# ---- cmake --install into a staging folder
stage=$work/stage
cmake --install "$build" --prefix "$stage/usr" >/dev/null
share=$stage/usr/share
for f in bin/varkona bin/varkona-cli bin/varkona-link bin/kamrig \
  share/applications/org.varkona.Varkona.desktop share/metainfo/org.varkona.Varkona.metainfo.xml \
  share/icons/hicolor/scalable/apps/org.varkona.Varkona.svg \
  share/icons/hicolor/48x48/apps/org.varkona.Varkona.png \
  share/man/man1/varkona.1.gz share/man/man1/varkona-cli.1.gz share/man/man1/varkona-link.1.gz \
  share/man/man1/kamrig.1.gz share/bash-completion/completions/varkona-cli \
  share/doc/varkona/user-guide.md share/doc/varkona/copyright share/varkona/macros/default.mac \
  share/varkona/palettes/dark-low-glare.pal share/varkona/palettes/high-contrast.pal; do
  [ -e "$stage/usr/$f" ] || fail "cmake --install did not install $f"
done
for img in $(grep -o 'images/[A-Za-z0-9_.-]*\.png' docs/user-guide.md | sort -u); do
  [ -e "$share/doc/varkona/$img" ] || fail "the user guide's picture $img is not installed"
done
step "installed into a staging folder"

desktop-file-validate "$share/applications/org.varkona.Varkona.desktop"
appstreamcli validate --no-net "$share/metainfo/org.varkona.Varkona.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$share/metainfo/org.varkona.Varkona.metainfo.xml"
version=$("$stage/usr/bin/varkona-cli" --version | awk '{print $2}')
grep -q "<release version=\"$version\"" "$share/metainfo/org.varkona.Varkona.metainfo.xml" ||
  fail "the AppStream metadata has no release entry for version $version"
step "desktop entry and AppStream metadata valid (version $version)"

# ---- manual pages: render without a warning, and name every option --help shows
help_of() {
  local program=$1
  if [ "$program" = varkona-cli ]; then
    "$stage/usr/bin/varkona-cli" --help
    for c in $("$stage/usr/bin/varkona-cli" --help | awk '/^Commands:/{on=1;next} on&&NF{print $1}'); do
      "$stage/usr/bin/varkona-cli" "$c" --help
    done
  else
    "$stage/usr/bin/$program" --help
  fi
}
for program in varkona varkona-cli varkona-link kamrig; do
  page=$share/man/man1/$program.1.gz
  warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $program.1: $warnings"
  text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>&1)
  [[ $text == *"$program"* ]] || fail "man -l $program.1 shows nothing"
  for option in $(help_of "$program" | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    [[ $text == *"$option"* ]] || fail "$program --help offers $option but its manual page does not: add it to data/man/$program.1"
  done
  [ "$("$stage/usr/bin/$program" --version)" = "$program $version" ] ||
    fail "$program --version does not print '$program $version'"
done
step "manual pages render cleanly and match each --help; --version agrees"

# ---- the installed programs, moved away from both the build and staging folders
moved=$work/elsewhere/varkona
mkdir -p "$(dirname "$moved")"
cp -a "$stage/usr" "$moved"
rm -rf "$stage"
cli=$moved/bin/varkona-cli
encode_decode() {
  local cli=$1 text="CQ CQ DE G4XYZ PSE K"
  local got
  got=$("$cli" encode --mode bpsk31 --freq 1000 --text "$text" - |
    "$cli" decode --mode bpsk31 --freq 1000 -)
  [[ $got == *"$text"* ]] || fail "$cli decoded '$got', not '$text'"
}
(cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work/home" "$cli" --version >/dev/null)
encode_decode "$cli"
shipped=$( (HOME="$work/home" XDG_RUNTIME_DIR= "$cli" paths || true) | awk '$1 == "shipped" {print $2}')
[ "$shipped" = "$moved/share/varkona" ] || fail "the moved varkona-cli looks for its files in '$shipped'"
[ "$(wc -l <"$shipped/macros/default.mac")" -eq 48 ] || fail "default.mac is not a 48-line macro file"
step "moved installation runs: --version, encode | decode, shipped macros found in $shipped"

# ---- bash completion
completion=$moved/share/bash-completion/completions/varkona-cli
got=$(bash -c 'source "$1"; COMP_WORDS=(varkona-cli ""); COMP_CWORD=1; _varkona_cli; echo "${COMPREPLY[*]}";
  COMP_WORDS=(varkona-cli decode --mode ""); COMP_CWORD=3; _varkona_cli; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$got" = $'decode devices encode listen log paths --help --version\nbpsk31 bpsk63 qpsk31 fsk31 fsk63 pactor' ] ||
  fail "bash completion offers: $got"
for c in $("$cli" --help | awk '/^Commands:/{on=1;next} on&&NF{print $1}'); do
  [[ $got == *"$c"* ]] || fail "bash completion does not offer the command $c"
done
step "bash completion offers the commands and modes"

# ---- the Debian package
(cd "$build" && cpack -G DEB -B "$work/pkg" >/dev/null)
deb=$(ls "$work"/pkg/varkona_*.deb)
dpkg-deb --info "$deb" | grep -E '^ (Package|Version|Depends|Section|Maintainer):'
dpkg-deb --contents "$deb" | awk '{print $6}' >"$work/contents"
for f in ./usr/bin/varkona ./usr/bin/varkona-cli ./usr/bin/varkona-link ./usr/bin/kamrig \
  ./usr/share/applications/org.varkona.Varkona.desktop ./usr/share/man/man1/varkona-cli.1.gz \
  ./usr/share/doc/varkona/copyright ./usr/share/doc/varkona/changelog.gz \
  ./usr/share/varkona/macros/default.mac ./usr/share/varkona/palettes/high-contrast.pal; do
  grep -qx -- "$f" "$work/contents" || fail "the package lacks $f"
done
dpkg-deb --field "$deb" Depends | grep -q libc6 || fail "the package's dependencies were not computed"
step "package $(basename "$deb"): $(grep -c . "$work/contents") entries"
if command -v lintian >/dev/null; then
  status=0
  report=$(lintian -I --fail-on error "$deb" 2>&1) || status=$?
  grep -v 'running with root privileges' <<<"$report" || true
  [ "$status" -eq 0 ] || fail "lintian reports errors"
  step "lintian: no errors ($(grep -c '^W:' <<<"$report" || true) warnings)"
fi

# ---- install it, use it from /usr/bin, remove it
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo -n"
if dpkg-query -W -f='${Status}' varkona 2>/dev/null | grep -q "install ok installed"; then
  step "skipped installing the package: varkona is already installed here"
elif [ -n "$sudo" ] && ! sudo -n true 2>/dev/null; then
  step "skipped installing the package: needs root"
else
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
  trap '$sudo apt-get purge -y -qq varkona >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  dpkg -L varkona | while read -r f; do if [ -f "$f" ]; then echo "$f"; fi; done >"$work/installed"
  [ "$(/usr/bin/varkona-cli --version)" = "varkona-cli $version" ] || fail "/usr/bin/varkona-cli --version"
  encode_decode /usr/bin/varkona-cli
  [ "$( (HOME="$work/home" /usr/bin/varkona-cli paths || true) | awk '$1 == "shipped" {print $2}')" = /usr/share/varkona ] ||
    fail "the installed varkona-cli does not find /usr/share/varkona"
  # Minimal container images tell dpkg to leave manual pages out.
  if grep -qx /usr/share/man/man1/varkona-cli.1.gz "$work/installed"; then
    man -w varkona-cli >/dev/null || fail "man does not find varkona-cli(1)"
  fi
  $sudo apt-get purge -y -qq varkona >/dev/null
  trap 'rm -rf "$work"' EXIT
  left=$(while read -r f; do if [ -e "$f" ]; then echo "$f"; fi; done <"$work/installed")
  [ -z "$left" ] || fail "removing the package left: $left"
  for d in /usr/share/varkona /usr/share/doc/varkona; do
    [ ! -e "$d" ] || fail "removing the package left $d"
  done
  step "apt-get install, encode | decode from /usr/bin, purge: nothing left behind"
fi
step "done in $((SECONDS - start)) s"
