"""docs/python.md shows what its examples print today: each table of
python/examples/docs_examples.py appears there verbatim."""
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_worked_examples_are_up_to_date():
    out = subprocess.run([sys.executable, str(ROOT / "python/examples/docs_examples.py")],
                         capture_output=True, text=True, check=True, timeout=120).stdout
    doc = (ROOT / "docs/python.md").read_text(encoding="utf-8")
    blocks = [b.split("\n", 1)[1].strip() for b in out.split("## ")[1:]]
    assert len(blocks) == 3
    for block in blocks:
        assert block in doc, ("docs/python.md is out of date; regenerate with "
                              "python/examples/docs_examples.py:\n" + block)


def test_docstring_examples_run():
    """The Examples of every public docstring, as doctests."""
    import doctest

    import numpy as np

    import ext_tuq
    objects = [getattr(ext_tuq, n) for n in ext_tuq.__all__ if callable(getattr(ext_tuq, n))]
    objects += [ext_tuq.Generator.uniform, ext_tuq.Generator.water_draws,
                ext_tuq.Generator.water_draws_reduced, ext_tuq.Generator.state]
    finder, runner = doctest.DocTestFinder(recurse=False), doctest.DocTestRunner()
    ran = 0
    for obj in objects:
        for test in finder.find(obj, getattr(obj, "__name__", "state"),
                                globs={"ext_tuq": ext_tuq, "np": np}):
            ran += len(test.examples)
            runner.run(test)
    failed, _ = runner.summarize(verbose=False)
    assert failed == 0
    assert ran >= 15


DOCTEST_RUNNER = r"""
import doctest, re, sys, warnings
text = open(sys.argv[1], encoding="utf-8").read()
blocks = [b for b in re.findall(r"```python\n(.*?)```", text, re.S) if ">>>" in b]
test = doctest.DocTestParser().get_doctest("\n".join(blocks), {}, "docs/python.md",
                                            sys.argv[1], 0)
runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
runner.run(test)
failed, tried = runner.summarize(verbose=False)
print(f"{tried} examples, {failed} failed")
sys.exit(1 if failed or not tried else 0)
"""


def test_docs_examples_run_as_doctests():
    """Every example of docs/python.md, in order, in a fresh process (the
    generator's first draws are those of a fresh process)."""
    pytest = __import__("pytest")
    for module in ("pandas", "dask", "distributed"):
        pytest.importorskip(module)
    proc = subprocess.run([sys.executable, "-c", DOCTEST_RUNNER, str(ROOT / "docs/python.md")],
                          capture_output=True, text=True, timeout=300, cwd="/")
    assert proc.returncode == 0, proc.stdout + proc.stderr
