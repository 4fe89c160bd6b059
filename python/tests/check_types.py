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
# What every block may use without importing it (pandas has no type
# information: its objects are Any to the checker).
PRELUDE = ("import pickle, warnings\nimport numpy as np\nimport ext_tuq\n"
           "import pandas as pd  # type: ignore[import]\n")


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
        for k, code in enumerate(blocks(doc)):
            path = os.path.join(tmp, f"docs_python_block_{k:02d}.py")
            with open(path, "w", encoding="utf-8") as f:
                f.write(PRELUDE + code)
            files.append(path)
        # each block its own module: the blocks reuse names with other types
        proc = subprocess.run([sys.executable, "-m", "mypy", "--strict",
                               "--cache-dir", os.path.join(tmp, "cache"), *files],
                              capture_output=True, text=True, cwd=tmp)
        print(proc.stdout + proc.stderr, end="")
        failed = proc.returncode != 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
