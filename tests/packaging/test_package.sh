#!/usr/bin/env bash
# The Debian package as a user gets it: built into a scratch folder, unpacked with dpkg -x,
# and its programs run from there (their libraries must come from the package, not the build).
#   tests/packaging/test_package.sh <build folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack failed"; }
debs=("$scratch"/out/quorvane_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single quorvane_<version>_amd64.deb in ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

depends=$(dpkg-deb -f "$deb" Depends)
echo "package: Depends: $depends"
dev=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -E -- '-dev$' || true)
[ -z "$dev" ] || fail "depends on development packages: $dev"
for needed in libqt6core6 libqt6widgets6 libsqlite3-0 qt6-qpa-plugins; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done

root=$scratch/root
dpkg -x "$deb" "$root"
program=$root/opt/quorvane
for f in qvr qvr-batch lib/libqvr_core.so StartFiles/Accounts.adt StartFiles/Demo/Accounts.adt Manual \
    examples ../../usr/share/applications/quorvane.desktop \
    ../../usr/share/icons/hicolor/scalable/apps/quorvane.svg ../../usr/share/man/man1/qvr-batch.1.gz; do
    [ -e "$program/$f" ] || fail "missing $f"
done
[ -z "$(find "$root" -name .stamp)" ] || fail "build stamps were packaged"
for p in qvr qvr-batch; do
    [ "$(readlink "$root/usr/bin/$p")" = /opt/quorvane/$p ] || fail "usr/bin/$p is not a link to /opt/quorvane/$p"
done
zcat "$root/usr/share/man/man1/qvr-batch.1.gz" | grep -q '^\.TH QVR-BATCH 1' || fail "the manual page is not troff"

# Run from the unpacked tree with nothing of the build on the library path.
unset LD_LIBRARY_PATH
core=$(ldd "$program/qvr-batch" | awk '/libqvr_core/ {print $3}')
[[ $core == "$program/lib/"* ]] || fail "qvr-batch loads libqvr_core from ${core:-nowhere}, not from the package"
"$program/qvr-batch" --help >"$scratch/help.txt" || fail "qvr-batch --help exited with $?"
grep -q 'import-835 --data FOLDER' "$scratch/help.txt" || fail "qvr-batch --help printed no commands"
code=0
"$program/qvr" --lock-probe "$scratch/no-such-file" || code=$?
[ $code -eq 12 ] || fail "qvr did not start from the package (exit $code)"
echo "package: ok"
