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
