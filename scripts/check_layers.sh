#!/usr/bin/env bash
# The layering rule, checked on the sources and on the built libraries:
#  - a folder includes only its own headers and those of the floors below it;
#  - an engine (core/, richtext/, a subsystem's top) includes nothing of a ui/ folder,
#    and its library links no Qt Widgets.
# Floors, lowest first: core; richtext and ui; the subsystems in SUBSYSTEMS order (an
# engine may use the engines of earlier subsystems, a window library also their windows);
# app; programs. Tests, benchmarks and startfiles follow the folder they test;
# startfiles/demo uses every engine.
#   scripts/check_layers.sh <source root> <library folder>
set -uo pipefail
root=${1:?source root}
libdir=${2:-}
SUBSYSTEMS=(admin accounts letters imports reports updates resources)
ENGINE_LIBS=(qvr_core qvr_richtext)
for s in "${SUBSYSTEMS[@]}"; do ENGINE_LIBS+=("qvr_$s"); done

# The floors each folder may include. A subsystem's engine sees core, richtext and the
# earlier engines; its ui adds ui/, richtext/ui and the earlier subsystems' ui folders.
declare -A allowed
allowed[core]="core/"
allowed[richtext]="core/ richtext/"
allowed[ui]="core/ ui/"
allowed[richtext/ui]="core/ richtext/ ui/ richtext/ui/"
engines="core/ richtext/"
windows="ui/ richtext/ui/"
for s in "${SUBSYSTEMS[@]}"; do
    engines+=" $s/"
    windows+=" $s/ui/"
    allowed[$s]="$engines"
    allowed[$s/ui]="$engines $windows"
done
allowed[app]="$engines $windows app/"
allowed[programs]="$engines $windows app/"
allowed[startfiles]="core/"
# The sample accounts are made by the engines themselves, as a user would make them.
allowed[startfiles/demo]="$engines"
allowed[bench]="$engines $windows"

# The folder whose rule applies to a source file (the longest known prefix), into $rule.
rule_for() {
    local key
    rule=""
    for key in "${!allowed[@]}"; do
        if [[ $1 == "$key/"* && ${#key} -gt ${#rule} ]]; then rule=$key; fi
    done
}

# The floor an include names: "accounts/ui/x.h" -> accounts/ui/, "accounts/x.h" ->
# accounts/, "ui/x.h" -> ui/. Other includes (system headers, the tests' own "support/")
# belong to no floor of the product: $floor is left empty for them.
floors=" core richtext ui app ${SUBSYSTEMS[*]} "
floor_of() {
    local top=${1%%/*}
    floor=""
    [[ $1 == */* && $floors == *" $top "* ]] || return 0
    if [[ $top != ui && $1 == "$top"/ui/* ]]; then floor="$top/ui/"; else floor="$top/"; fi
}

fail=0
cd "$root" || exit 2
# One grep over the tree: "path:#include "header"" per line.
while IFS= read -r line; do
    rel=${line%%:*}
    inc=${line#*\"}
    inc=${inc%%\"*}
    # Tests follow the folder they test: tests/accounts/ui/x.cpp obeys accounts/ui.
    rule_for "${rel#tests/}"
    [ -n "$rule" ] || continue
    floor_of "$inc"
    [ -n "$floor" ] || continue
    if [[ " ${allowed[$rule]} " != *" $floor "* ]]; then
        echo "layering: $rel includes \"$inc\", which a file of $rule/ may not use"
        fail=1
    fi
done < <(grep -rE --include='*.cpp' --include='*.h' --exclude-dir=.git --exclude-dir='build*' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . | sed 's|^\./||')

if [ -n "$libdir" ]; then
    for lib in "${ENGINE_LIBS[@]}"; do
        so="$libdir/lib$lib.so"
        folder=${lib#qvr_}
        if [ ! -f "$so" ]; then
            # A subsystem not yet begun has no library; one that has a folder must.
            if [ -f "$root/$folder/CMakeLists.txt" ]; then
                echo "layering: $so is missing (build first)"
                fail=1
            fi
            continue
        fi
        if readelf -d "$so" | grep -qE 'NEEDED.*(libQt6Widgets|libqvr_ui|libqvr_[a-z]+_ui|libqvr_app)'; then
            echo "layering: $lib is an engine library but links Qt Widgets or a window library"
            fail=1
        fi
    done
fi
[ $fail -eq 0 ] && echo "layering: ok"
exit $fail
