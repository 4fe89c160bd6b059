"""The installed package carries its type stubs, and they are those the
metadata table makes today (regenerate: python -m ext_tuq._stubs)."""
import pathlib

import ext_tuq
from ext_tuq import _stubs


def test_installed_stubs_are_up_to_date():
    here = pathlib.Path(ext_tuq.__file__).parent
    assert (here / "py.typed").is_file()
    assert (here / "__init__.pyi").read_text(encoding="utf-8") == _stubs.text(), (
        "python/ext_tuq/__init__.pyi is out of date: "
        "python -m ext_tuq._stubs > python/ext_tuq/__init__.pyi")


def test_stubs_name_every_public_name():
    text = _stubs.text()
    for name in ext_tuq.__all__:
        assert (f"def {name}(" in text or f"class {name}(" in text or f"class {name}:" in text
                or f"\n{name}: " in text), name
