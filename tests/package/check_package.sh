#!/usr/bin/env bash
# Makes the Debian package of a built tree (cpack -G DEB in the build folder)
# and checks it: no lintian error, valid metainfo and desktop entry, every file
# a user needs in it, the manual pages naming every option of --help, and,
# when run as root on a system without tavelin, a clean install and removal.
#
#   check_package.sh BUILD_FOLDER SCRATCH_FOLDER
set -euo pipefail

build="$1"
scratch="$2"
rm -rf "$scratch"
mkdir -p "$scratch"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The package, made in the scratch folder.
if ! (cd "$build" && cpack -G DEB -B "$scratch/cpack") >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
debs=("$scratch"/cpack/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: cpack made ${#debs[@]} packages: ${debs[*]}" >&2
  exit 1
fi
deb="${debs[0]}"
echo "package: $deb"
dpkg-deb --info "$deb"

# lintian: warnings and notes are shown, errors fail.
lintian_options=(--tag-display-limit 0 --display-info)
[ "$(id -u)" -eq 0 ] && lintian_options+=(--allow-root)
lintian_status=0
lintian "${lintian_options[@]}" "$deb" >"$scratch/lintian.log" 2>&1 || lintian_status=$?
cat "$scratch/lintian.log"
if grep -q '^E: ' "$scratch/lintian.log"; then
  fail "lintian reports errors:"
  grep '^E: ' "$scratch/lintian.log" >&2
elif [ $lintian_status -ne 0 ]; then
  fail "lintian ended with status $lintian_status"
fi

# The files, unpacked.
root="$scratch/root"
dpkg -x "$deb" "$root"
metainfo=usr/share/metainfo/io.github.tavelin.Tavelin.metainfo.xml
desktop=usr/share/applications/tavelin.desktop
expected_files=(
  usr/bin/tavelin
  usr/bin/tavelin-scrape
  usr/share/tavelin/assets/scripts/read/page.js
  usr/share/tavelin/assets/scripts/read/page.css
  usr/share/tavelin/assets/icons/tavelin.png
  "$desktop"
  "$metainfo"
  usr/share/icons/hicolor/scalable/apps/tavelin.svg
  usr/share/man/man1/tavelin.1.gz
  usr/share/man/man1/tavelin-scrape.1.gz
  usr/share/doc/tavelin/copyright
  usr/share/doc/tavelin/changelog.Debian.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expected_files+=("usr/share/icons/hicolor/${size}x${size}/apps/tavelin.png")
done
for file in "${expected_files[@]}"; do
  [ -f "$root/$file" ] || fail "not in the package: /$file"
done
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/tavelin.png"
  [ -f "$icon" ] || continue
  file -b "$icon" | grep -q "PNG image data, $size x $size," ||
    fail "/usr/share/icons/hicolor/${size}x${size}/apps/tavelin.png is $(file -b "$icon")"
done
for program in tavelin tavelin-scrape; do
  [ -f "$root/usr/bin/$program" ] || continue
  file -b "$root/usr/bin/$program" | grep -q ', stripped' || fail "/usr/bin/$program is not stripped"
done

# The metainfo and the desktop entry.
if [ -f "$root/$metainfo" ]; then
  appstreamcli validate --no-net --no-color "$root/$metainfo" >"$scratch/appstream.log" 2>&1 || true
  cat "$scratch/appstream.log"
  grep -q '^E: ' "$scratch/appstream.log" && fail "appstreamcli reports errors in /$metainfo"
  grep -q 'Validation was successful\|Validation failed' "$scratch/appstream.log" ||
    fail "appstreamcli did not validate /$metainfo"
  grep -q "<release version=\"$(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')\"" "$root/$metainfo" ||
    fail "/$metainfo has no release of the package's version"
fi
if [ -f "$root/$desktop" ]; then
  desktop-file-validate "$root/$desktop" || fail "desktop-file-validate reports errors in /$desktop"
fi

# The manual pages name every option that --help names, of the reader and of
# each command of the tool.
check_options() {
  local page="$1" help_text="$2" what="$3"
  [ -f "$root/$page" ] || return 0
  local options roff
  options=$(grep -o -- '\(^\|[ [|]\)--\?[a-z][a-z-]*' <<<"$help_text" | grep -o -- '-.*' | sort -u)
  [ -n "$options" ] || fail "$what names no option"
  roff=$(zcat "$root/$page" | sed 's/\\-/-/g')
  local option
  for option in $options; do
    grep -q -- "\\\\fB$option\\\\fR" <<<"$roff" || fail "/$page does not name $option of $what"
  done
}
if [ -x "$root/usr/bin/tavelin" ]; then
  help_text=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/tavelin" --help) ||
    fail "the packaged tavelin --help failed"
  check_options usr/share/man/man1/tavelin.1.gz "$help_text" "tavelin --help"
fi
if [ -x "$root/usr/bin/tavelin-scrape" ]; then
  for command in "" download find; do
    help_text=$("$root/usr/bin/tavelin-scrape" $command --help) ||
      fail "the packaged tavelin-scrape $command --help failed"
    check_options usr/share/man/man1/tavelin-scrape.1.gz "$help_text" \
      "tavelin-scrape $command --help"
  done
fi

# Installed and removed with dpkg: only as root, only where no tavelin is
# installed and none of the package's files is on the system, one test at a
# time (a lock of its own), and dpkg's own lock waited for.
dpkg_wait() {
  local tries=0
  while true; do
    if "$@" >"$scratch/dpkg.log" 2>&1; then
      cat "$scratch/dpkg.log"
      return 0
    fi
    cat "$scratch/dpkg.log"
    grep -qi 'lock' "$scratch/dpkg.log" || return 1
    tries=$((tries + 1))
    [ $tries -lt 120 ] || return 1
    sleep 5
  done
}
# Starts the installed reader as the menu does (the Exec line of the installed
# desktop entry, without its field codes), as a new user with a home of its
# own: it must come up on the built-in site, open its library and end
# cleanly on SIGTERM.
start_from_desktop_entry() {
  local entry=/usr/share/applications/tavelin.desktop command home pid waited=0
  command=$(sed -n 's/^Exec=//p' "$entry" | head -n1 | sed 's/ %[fFuUick]//g')
  [ -n "$command" ] || { fail "no Exec line in $entry"; return; }
  home="$scratch/new-user"
  mkdir -p "$home"
  env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen \
    QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" \
    XDG_RUNTIME_DIR="$home/runtime" sh -c "mkdir -m 700 -p \$XDG_RUNTIME_DIR; exec $command" \
    >"$scratch/reader.log" 2>&1 &
  pid=$!
  # The library appears once the start-up has opened it; a slow machine
  # only takes longer.
  until [ -f "$home/.local/share/tavelin-library/library.sqlite3" ]; do
    if ! kill -0 "$pid" 2>/dev/null || [ $waited -ge 300 ]; then
      cat "$scratch/reader.log"
      fail "the reader started from the desktop entry did not open its library"
      kill -KILL "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      return
    fi
    sleep 1
    waited=$((waited + 1))
  done
  kill -TERM "$pid"
  if ! wait "$pid"; then
    cat "$scratch/reader.log"
    fail "the reader started from the desktop entry did not end cleanly on SIGTERM"
  fi
}
install_and_remove() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: dpkg -i and dpkg -r need root; the package was not installed"
    return 0
  fi
  if dpkg-query -W -f='${Status}' tavelin 2>/dev/null | grep -q 'installed\|unpacked\|half'; then
    echo "SKIP: a tavelin package is already on this system; it is left alone"
    return 0
  fi
  local path
  while read -r path; do
    if [ -e "$path" ] && [ ! -d "$path" ]; then
      echo "SKIP: /${path#/} is already on this system; the package was not installed"
      return 0
    fi
  done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|' | grep -v '/$')
  if dpkg_wait dpkg -i "$deb"; then
    [ -x /usr/bin/tavelin-scrape ] && /usr/bin/tavelin-scrape --help >/dev/null ||
      fail "the installed tavelin-scrape does not run"
    QT_QPA_PLATFORM=offscreen /usr/bin/tavelin --version | grep -q "^tavelin " ||
      fail "the installed tavelin does not run"
    start_from_desktop_entry
  else
    fail "dpkg -i $deb"
  fi
  dpkg_wait dpkg --purge tavelin || fail "dpkg --purge tavelin"
  if dpkg-query -W -f='${Status}' tavelin 2>/dev/null | grep -q 'installed\|unpacked\|half'; then
    fail "tavelin is still installed after dpkg --purge"
  fi
  for path in /usr/bin/tavelin /usr/bin/tavelin-scrape /usr/share/tavelin /usr/share/doc/tavelin; do
    [ ! -e "$path" ] || fail "$path is left after dpkg --purge"
  done
}
exec 9>/tmp/tavelin-package-check.lock
flock -w 1200 9 || fail "another package check held its lock for 20 minutes"
install_and_remove
flock -u 9

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "the package passed every check"
