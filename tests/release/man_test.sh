#!/usr/bin/env bash
# The man page ext-tuq(1) as man shows it: each usage form on its own line
# of the synopsis, and each paragraph of --help under its own heading.
#   man_test.sh MAN_PAGE (ext-tuq.1 or ext-tuq.1.gz)
set -u
text="$(MANWIDTH=80 man -l -P cat "$1" 2>/dev/null)" || { echo "man -l $1 failed" >&2; exit 1; }
failures=0
has() {  # has REGEX WHAT
    grep -Eq -- "$1" <<<"$text" || { echo "FAIL: $2 (no line matching '$1')" >&2; failures=$((failures + 1)); }
}
for form in 'list' 'describe \[NAME\]' '\[call\] NAME x0 x1' 'batch FILE\|-' 'sweep NAME --vary'; do
    has "^ +ext-tuq \[OPTION\]\.\.\. $form" "the usage form '$form' does not start a line"
done
has '^ +ext-tuq --version$' "the usage form '--version' does not start a line"
for heading in 'Options \(each' 'Sweep options:' 'Numbers:' 'Warnings:' 'Batch lines:' 'Exit status:'; do
    has "^ +$heading" "'$heading' does not start a paragraph"
done
has '^ENVIRONMENT$' "no ENVIRONMENT section"
has '^ +--lib PATH' "the option --lib does not start a line"
if ((failures)); then
    printf '%s\n' "$text" >&2
    exit 1
fi
echo "man page: every usage form and heading on its own line"
