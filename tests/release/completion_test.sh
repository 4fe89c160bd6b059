#!/usr/bin/env bash
# The generated bash completion of ext-tuq, driven as bash drives it: each
# case sets the words of a command line and checks what is offered.
#   completion_test.sh COMPLETION_FILE
set -u
. "$1"
complete -p ext-tuq >/dev/null || { echo "ext-tuq has no completion" >&2; exit 1; }

# Outside a completion compopt fails; here it records what it was asked.
compopt() { compopt_args+="$*;"; }

failures=0
# expect "WORDS (the last one being completed)" "EXPECTED REPLIES, sorted"
expect() {
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    compopt_args=
    _ext_tuq
    local got
    got="$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ')"
    if [[ $got != "$2" ]]; then
        echo "FAIL: '$1' offered '$got', expected '$2'" >&2
        failures=$((failures + 1))
    fi
}

expect "ext-tuq des" "describe"                        # a subcommand
expect "ext-tuq MPU" "MPUK MPUK_"                      # an export called directly
expect "ext-tuq describe SOLAR" "SOLAR_RADIATION"      # the export of a subcommand
expect "ext-tuq --quiet sweep WAT" "WATER WATER2"      # past an option
expect "ext-tuq --active 0 call EXT" "EXT_TUQ1"        # past an option's value
expect "ext-tuq describe MPUK " ""                     # one name only
expect "ext-tuq --ver" "--version"                     # options
expect "ext-tuq sweep SOLAR_RADIATION --plot-o" "--plot-outputs"
expect "ext-tuq --active " ""                          # a number: nothing to offer

# A file after --lib and after batch.
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
touch "$dir/libext_tuq.so" "$dir/pipes.csv"
expect "ext-tuq --lib $dir/libext" "$dir/libext_tuq.so"
expect "ext-tuq batch $dir/pi" "$dir/pipes.csv"
# A directory is offered as a file name, so readline adds its "/" and goes on inside.
mkdir "$dir/examples" "$dir/with space"
expect "ext-tuq batch $dir/exa" "$dir/examples"
if [[ $compopt_args != *"-o filenames"* ]]; then
    echo "FAIL: 'ext-tuq batch $dir/exa' did not mark its replies as file names" >&2
    failures=$((failures + 1))
fi
COMP_WORDS=(ext-tuq batch "$dir/wi") COMP_CWORD=2 COMPREPLY=()
_ext_tuq
[[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == "$dir/with space" ]] ||
    { echo "FAIL: a name with a space was split: ${COMPREPLY[*]}" >&2; failures=$((failures + 1)); }

if ((failures)); then
    exit 1
fi
echo "completion: every case offered what was expected"
