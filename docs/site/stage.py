"""Stages the site's sources: docs/*.md with their plots and examples, the
site's own pages, and copies of README.md and CHANGELOG.md whose links point
into the site (docs/X.md becomes X.md; a link to another file of the source
tree, which the site does not carry, becomes its text).

    stage.py SOURCE_DIR STAGE_DIR
"""
import os
import re
import shutil
import sys

src, stage = sys.argv[1], sys.argv[2]
docs = os.path.join(src, "docs")
if os.path.isdir(stage):
    shutil.rmtree(stage)
shutil.copytree(docs, stage, ignore=shutil.ignore_patterns("windows-dll.txt", "__pycache__"))

LINK = re.compile(r"(!?)\[([^\]]*)\]\(([^)\s]+)\)")


def retarget(page_dir):
    """The link rewriter for a page whose source lies in page_dir (relative
    to the repository) and whose staged copy lies in site/ or at the top."""
    staged_dir = "site" if page_dir == "" else ""

    def rewrite(match):
        bang, text, target = match.groups()
        if re.match(r"^[a-z]+:", target) or target.startswith("#"):
            return match.group(0)
        path, _, anchor = target.partition("#")
        where = os.path.normpath(os.path.join(page_dir, path))
        suffix = "#" + anchor if anchor else ""
        if where.startswith("docs" + os.sep) or where == "docs":
            rel = os.path.relpath(where[5:] or ".", staged_dir or ".")
            return f"{bang}[{text}]({rel}{suffix})"
        if where in ("README.md", "CHANGELOG.md"):
            page = "site/readme.md" if where == "README.md" else "site/changelog.md"
            return f"[{text}]({os.path.relpath(page, staged_dir or '.')}{suffix})"
        # A file of the source tree that the site does not carry.
        return text

    return rewrite


for name in os.listdir(stage):
    if name.endswith(".md"):
        path = os.path.join(stage, name)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        with open(path, "w", encoding="utf-8") as f:
            f.write(LINK.sub(retarget("docs"), text))
for name in ("README.md", "CHANGELOG.md"):
    with open(os.path.join(src, name), encoding="utf-8") as f:
        text = f.read()
    out = os.path.join(stage, "site", name.lower().replace(".md", "") + "-text.md")
    with open(out, "w", encoding="utf-8") as f:
        f.write(LINK.sub(retarget(""), text))
