"""numpydoc's validation of the installed package's public docstrings. Run
with the interpreter that has the package installed:

    PYTHON python/tests/check_docstrings.py

Every check applies but two: ES01 (an extended summary, which the short
functions do without) and SA01 (a See Also section, given where there is
something to see); the data classes (results, metadata, the warning) have
no Examples (EX01). Exits 77 (skipped) where numpydoc is not installed
(Debian: python3-numpydoc).
"""
import importlib.util
import sys

OPTIONAL = {"ES01", "SA01"}
DATA = {"EX01"}


def objects():
    import ext_tuq
    for name in sorted(ext_tuq.__all__):
        obj = getattr(ext_tuq, name)
        if not callable(obj) or name.startswith("_"):
            continue
        is_data = isinstance(obj, type) and name != "Generator"
        yield f"ext_tuq.{name}", OPTIONAL | (DATA if is_data else set())
    for method in ("uniform", "water_draws", "water_draws_reduced", "state"):
        yield f"ext_tuq.Generator.{method}", OPTIONAL


def main():
    if importlib.util.find_spec("numpydoc") is None:
        print("SKIPPED: numpydoc is not installed (Debian: apt-get install python3-numpydoc)")
        return 77
    from numpydoc.validate import validate
    failed = 0
    count = 0
    for name, ignore in objects():
        count += 1
        for code, message in validate(name)["errors"]:
            if code not in ignore:
                print(f"{name}: {code} {message}")
                failed += 1
    print(f"{count} docstrings checked, {failed} errors")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
