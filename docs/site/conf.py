# The HTML site: the Markdown pages of docs/, the README, the changelog and
# the Python API reference from the package's docstrings (numpydoc), built
# by the html target of cmake/docs.cmake:
#   sphinx-build -W -c docs/site docs BUILD/html
# Source directory docs/; this directory holds the configuration and the
# pages that exist only on the site.
import os

project = "ext_tuq"
author = "The ext_tuq authors"
version = release = os.environ.get("EXT_TUQ_VERSION_FULL", "")

extensions = [
    "myst_parser",
    "sphinx.ext.autodoc",
    "sphinx.ext.doctest",
    "numpydoc",
]
root_doc = "site/index"
source_suffix = {".md": "markdown", ".rst": "restructuredtext"}
exclude_patterns = ["examples", "site/*-text.md", "site/stage.py", "site/CMakeLists.txt"]

# Headings down to level 3 get anchors, so [text](page.md#heading) resolves.
myst_heading_anchors = 3
myst_enable_extensions = ["colon_fence"]

numpydoc_show_class_members = False
numpydoc_class_members_toctree = False
autodoc_member_order = "bysource"

# The doctests import the installed package and run every Examples block.
doctest_global_setup = "import numpy as np\nimport ext_tuq"

# The docstrings carry plain text from the exports' metadata: export names
# read as literals (MPUK_ would otherwise be a reST reference, by its
# trailing underscore) and a bar is a bar (|x| would otherwise be a reST
# substitution). Inline literals and doctest lines (from ">>>" to the next
# blank line) are left as written.
def _plain_text_as_text(app, what, name, obj, options, lines):
    import re
    import ext_tuq
    names = sorted(ext_tuq.exports, key=len, reverse=True)
    export = re.compile(r"(?<![`\w'\"])(" + "|".join(map(re.escape, names)) + r")(?![`\w'\"])")
    literal = re.compile(r"(``.+?``|`[^`]+`)")
    in_example = False
    for i, line in enumerate(lines):
        in_example = line.lstrip().startswith(">>>") or (in_example and line.strip() != "")
        if in_example:
            continue
        parts = literal.split(line)
        for k in range(0, len(parts), 2):  # the text between literals
            parts[k] = export.sub(r"``\1``", parts[k].replace("|", "\\|"))
        lines[i] = "".join(parts)


def setup(app):
    app.connect("autodoc-process-docstring", _plain_text_as_text)


html_theme = "alabaster"
html_static_path = []
html_copy_source = False
html_show_sourcelink = False
# No search index script from a CDN, no fonts from the network: the site
# reads offline from share/doc.
html_theme_options = {"font_family": "sans-serif", "head_font_family": "sans-serif",
                      "code_font_family": "monospace", "page_width": "1100px"}
