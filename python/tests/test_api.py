"""The module as Python people read it: every public name documented, with
each of its arguments; the type stubs (lcd2inch/__init__.pyi) holding the
module's names and arguments, no more and no fewer; and the stubs checking
the examples with mypy (Debian package mypy)."""
import ast
import inspect
import os
import re
import shutil
import subprocess
import sys
import typing

import pytest

import lcd2inch

STUBS = os.path.join(os.path.dirname(lcd2inch.__file__), "__init__.pyi")


def is_enum(cls):
    return hasattr(cls, "__members__")


def own_members(cls):
    """The members a class of the module defines, public ones and
    __init__, without what pybind11 gives every enum."""
    for name, value in vars(cls).items():
        if name.startswith("_") and name != "__init__":
            continue
        if is_enum(cls) and name in ("name", "value", "__init__"):
            continue
        if isinstance(value, type(object.__init__)):
            continue  # the __init__ of a class Python code cannot make
        if isinstance(value, property) or callable(value) or hasattr(value, "__func__"):
            yield name, value


def public_names():
    """(dotted name, object) for every public function, class, method and
    property of the module."""
    for name, value in vars(lcd2inch).items():
        if name.startswith("_"):
            continue
        if inspect.isclass(value):
            yield name, value
            for member, item in own_members(value):
                yield f"{name}.{member}", item
        elif callable(value) and typing.get_origin(value) is None:  # not ColourLike
            yield name, value


def documentation(item):
    item = item.fget if isinstance(item, property) else getattr(item, "__func__", item)
    return item.__doc__ or ""


def signatures_and_text(doc):
    """pybind11's docstring: the signature lines first (one a overload),
    then the text."""
    lines = doc.strip().splitlines()
    signatures = [line for line in lines if re.match(r"^(\d+\. )?\w+\(.*\) -> ", line)]
    text = "\n".join(line for line in lines if line not in signatures and
                     line != "Overloaded function.")
    return signatures, text


def top_level_parts(inside):
    """The comma-separated parts of an argument list, the commas inside
    brackets (Tuple[int, int]), parentheses and quotes left whole."""
    parts, depth, quote, start = [], 0, None, 0
    for at, c in enumerate(inside):
        if quote:
            quote = None if c == quote else quote
        elif c in "'\"":
            quote = c
        elif c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(inside[start:at])
            start = at + 1
    parts.append(inside[start:])
    return [part.strip() for part in parts if part.strip()]


def arguments(signature):
    inside = signature[signature.index("(") + 1:signature.rindex(") ->")]
    names = [re.match(r"\**(\w*)", part).group(1) for part in top_level_parts(inside)]
    return [n for n in names if n and n not in ("self", "args", "kwargs")]


def test_every_public_name_is_documented_with_its_arguments():
    missing = []
    for name, item in public_names():
        if inspect.isclass(item):
            if not (item.__doc__ or "").strip():
                missing.append(f"{name}: no docstring")
            continue
        signatures, text = signatures_and_text(documentation(item))
        if not text.strip():
            missing.append(f"{name}: no docstring")
            continue
        for signature in signatures:
            for argument in arguments(signature):
                if not re.search(r"\b" + argument + r"\b", text):
                    missing.append(f"{name}: argument {argument} not described")
    assert missing == []


def test_a_name_left_undocumented_is_found():
    # The walk itself: pybind11's bare signature is no documentation.
    signatures, text = signatures_and_text("clear(self: lcd2inch.Canvas, colour: lcd2inch.Colour) -> None\n")
    assert signatures and not text
    assert arguments("f(self: X, x: int, y: int = 3, *, fill: bool = False) -> None") == ["x", "y", "fill"]
    # A type or a default holding commas is one argument.
    assert arguments("f(self: X, rect: Optional[Tuple[int, int, int, int]] = None, "
                     "keys: Dict[str, int] = {'up': 6, 'down': 19}, at: tuple = (1, 2), "
                     "sep: str = ', ', font: F = <F.A: 0>, *args, **kwargs) -> None") == \
        ["rect", "keys", "at", "sep", "font"]


def stub_names():
    """{dotted name: argument names, or None for what is not a function}
    from the stubs."""
    with open(STUBS) as stubs:
        tree = ast.parse(stubs.read())
    names = {}

    def add(prefix, body):
        for node in body:
            if isinstance(node, ast.FunctionDef):
                if node.name.startswith("_") and node.name != "__init__":
                    continue
                if any(isinstance(d, ast.Name) and d.id == "property" for d in node.decorator_list):
                    names[prefix + node.name] = None
                    continue
                a = node.args
                every = a.posonlyargs + a.args + a.kwonlyargs
                names[prefix + node.name] = [x.arg for x in every if x.arg != "self"]
            elif isinstance(node, ast.ClassDef) and not node.name.startswith("_"):
                names[prefix + node.name] = None
                add(prefix + node.name + ".", node.body)
            elif isinstance(node, (ast.AnnAssign, ast.Assign)):
                targets = [node.target] if isinstance(node, ast.AnnAssign) else node.targets
                for target in targets:
                    if isinstance(target, ast.Name) and (not target.id.startswith("_")
                                                         or target.id == "__version__"):
                        names[prefix + target.id] = None
    add("", tree.body)
    return names


def module_names():
    names = {"__version__": None}
    for name, item in public_names():
        if inspect.isclass(item) or isinstance(item, property):
            names[name] = None
            continue
        signatures, _ = signatures_and_text(documentation(item))
        names[name] = arguments(signatures[0]) if signatures else None
    for name, value in vars(lcd2inch).items():
        if not name.startswith("_") and (not callable(value) or typing.get_origin(value)):
            names[name] = None
    for cls in (lcd2inch.Colour, lcd2inch.Font):
        for name, value in vars(cls).items():
            if isinstance(value, cls):
                names[f"{cls.__name__}.{name}"] = None
    # The fields of what calls return as named tuples.
    for cls in (lcd2inch.TextMetrics, lcd2inch.PictureInfo):
        for field in cls._fields:
            names[f"{cls.__name__}.{field}"] = None
    # What pybind11 gives every enum.
    names.update({"Font.name": None, "Font.value": None, "Font.__init__": ["value"]})
    return names


def test_the_stubs_hold_the_module_s_names_and_arguments():
    stubs, module = stub_names(), module_names()
    assert (set(stubs) - set(module), set(module) - set(stubs)) == (set(), set())
    differing = {name for name in set(stubs) & set(module)
                 if module[name] is not None and stubs[name] != module[name]}
    assert {name: (stubs[name], module[name]) for name in differing} == {}


def test_the_version_is_the_project_s(source_dir):
    with open(os.path.join(source_dir, "CMakeLists.txt")) as cmake:
        version = re.search(r"project\(\S+ VERSION (\S+)", cmake.read()).group(1)
    assert lcd2inch.__version__ == version


# The README's Python example: the block indented under "Python, with".
README_PYTHON = re.compile(r"^Python, with[^\n]*\n(?:[^\n]+\n)*\n((?:    [^\n]*\n)+)", re.M)


def test_the_stubs_check_the_examples(source_dir, tmp_path):
    mypy = shutil.which("mypy")
    if mypy is None:
        pytest.skip("mypy is missing (Debian package mypy)")
    with open(os.path.join(source_dir, "README.md")) as readme:
        fragments = [re.sub(r"^    ", "", block, flags=re.M)
                     for block in README_PYTHON.findall(readme.read())]
    assert fragments, "the README has a Python example"
    programs = [os.path.join(source_dir, "examples", "face_python", "face_python.py"),
                os.path.join(source_dir, "examples", "menu", "menu.py")]
    for n, fragment in enumerate(fragments):
        programs.append(str(tmp_path / f"readme_{n}.py"))
        with open(programs[-1], "w") as program:
            program.write(fragment)
    env = dict(os.environ, MYPYPATH=os.path.dirname(os.path.dirname(STUBS)))
    run = subprocess.run([mypy, "--strict", "--no-incremental", "--cache-dir", os.devnull,
                          "--no-error-summary", "--hide-error-codes", *programs],
                         capture_output=True, text=True, env=env)
    errors = [os.path.basename(line) for line in run.stdout.splitlines() if ": error: " in line]
    assert errors == [], run.stdout + run.stderr
