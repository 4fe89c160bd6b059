"""mypy --strict on the installed package's stubs and on the docs' examples
(each Python block of docs/python.md, and python/examples/docs_examples.py).
Run with the interpreter that has the package installed:

    PYTHON python/tests/check_types.py

Exits 77 (skipped) where mypy is not installed (Debian: python3-mypy).
"""
import importlib.util
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
# The page's blocks run in order as one session (as its doctests do), so
# they are checked as one module that may rebind a name with another type.
# What the page imports without showing it; pandas has no type information,
# and Dask's is partial (names it does not export explicitly, untyped
# constructors): the three are Any to the checker.
PRELUDE = "import pickle, warnings\nimport numpy as np\nimport ext_tuq\n"
CONFIG = """\
[mypy]
strict = True
allow_redefinition = True

[mypy-pandas.*,dask.*,distributed.*]
ignore_missing_imports = True
follow_imports = skip
"""


def blocks(markdown):
    """The code of each ```python block, doctest prompts removed and output
    lines dropped."""
    for body in re.findall(r"```python\n(.*?)```", markdown, re.S):
        if ">>>" not in body:
            yield body
            continue
        code = [line[4:] for line in body.splitlines() if line.startswith((">>> ", "... "))]
        yield "\n".join(code) + "\n"


def main():
    if importlib.util.find_spec("mypy") is None:
        print("SKIPPED: mypy is not installed (Debian: apt-get install python3-mypy)")
        return 77
    import ext_tuq
    stub = pathlib.Path(ext_tuq.__file__).with_name("__init__.pyi")
    typed = pathlib.Path(ext_tuq.__file__).with_name("py.typed")
    if not stub.is_file() or not typed.is_file():
        print(f"the installed package has no {stub.name} or {typed.name}")
        return 1
    with tempfile.TemporaryDirectory() as tmp:
        files = [str(stub), str(ROOT / "python/examples/docs_examples.py")]
        doc = (ROOT / "docs/python.md").read_text(encoding="utf-8")
        path = os.path.join(tmp, "docs_python.py")
        with open(path, "w", encoding="utf-8") as f:
            f.write(PRELUDE + "".join(blocks(doc)))
        files.append(path)
        config = os.path.join(tmp, "mypy.ini")
        with open(config, "w", encoding="utf-8") as f:
            f.write(CONFIG)
        proc = subprocess.run([sys.executable, "-m", "mypy", "--config-file", config,
                               "--cache-dir", os.path.join(tmp, "cache"), *files],
                              capture_output=True, text=True, cwd=tmp)
        print(proc.stdout + proc.stderr, end="")
        failed = proc.returncode != 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
