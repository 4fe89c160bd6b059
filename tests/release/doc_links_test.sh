#!/usr/bin/env bash
# The installed documentation: every relative link of every page in the doc
# directory names a file or directory that is installed.
#   doc_links_test.sh DOC_DIR
set -u
dir="$1"
[ -f "$dir/README.md" ] || { echo "no README.md in $dir" >&2; exit 1; }
failures=0 links=0
for page in "$dir"/*.md; do
    while IFS= read -r target; do
        target="${target%%#*}"
        [ -n "$target" ] || continue
        links=$((links + 1))
        if [ ! -e "$dir/$target" ]; then
            echo "FAIL: $(basename "$page") links to $target, which is not installed" >&2
            failures=$((failures + 1))
        fi
    done < <(grep -o '\]([^)]*)' "$page" | sed 's/^](//; s/)$//' | grep -v -E '^[a-z]+:|^#')
done
((failures)) && exit 1
echo "doc links: all $links relative links of $dir resolve"
