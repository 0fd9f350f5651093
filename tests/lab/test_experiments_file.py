"""lab/experiments.json, read by the page and the windows: its form, field by field, checked
on the file and shown to catch each kind of mistake on broken copies of it."""

import copy
import json
import re

import pytest

import md2d
from conftest import LAB

CHARTS = {"htheorem", "speeds", "velocities", "rdf", "msd", "diffusion", "sweep", "reversal",
          "energy"}
TEXTS = ("title", "do", "look", "theory", "question", "answer")
SETUP = {"particles", "density", "dt", "vmax", "start", "sweep", "warmup", "cycles"}
# The experiments every copy of the lab has: the front ends and the teacher's guide name them.
REQUIRED = {"approach-to-equilibrium", "maxwell-boltzmann", "equation-of-state", "diffusion",
            "time-reversal", "melting"}


def is_count(value, least):
    return isinstance(value, int) and not isinstance(value, bool) and value >= least


def problems(document):
    """What is wrong with an experiments document, a text each (none: it is well formed)."""
    found = []
    if not isinstance(document, dict) or set(document) != {"version", "experiments"}:
        return ["the document holds exactly 'version' and 'experiments'"]
    if document["version"] != 1:
        found.append("version is 1")
    listed = document["experiments"]
    if not isinstance(listed, list) or len(listed) < 6:
        return found + ["six experiments or more"]
    ids = [e.get("id") for e in listed if isinstance(e, dict)]
    if len(set(ids)) != len(ids):
        found.append("ids are unique")
    if not REQUIRED <= set(ids):
        found.append(f"missing experiments: {sorted(REQUIRED - set(ids))}")
    for e in listed:
        name = e.get("id") if isinstance(e, dict) else e
        if not isinstance(e, dict):
            found.append(f"{name}: an experiment is an object")
            continue
        keys = set(e)
        wanted = {"id", "setup", "chart", *TEXTS}
        if not wanted <= keys or not keys <= wanted | {"runFile"}:
            found.append(f"{name}: fields {sorted((keys ^ wanted) - {'runFile'})}")
            continue
        if not isinstance(name, str) or not re.fullmatch(r"[a-z0-9]+(-[a-z0-9]+)*", name):
            found.append(f"{name}: id is lower-case words joined by hyphens")
        for text in TEXTS:
            if not isinstance(e[text], str) or not e[text].strip():
                found.append(f"{name}: {text} is a text")
        if e["chart"] not in CHARTS:
            found.append(f"{name}: chart {e['chart']!r} is not one of the charts")
        if "runFile" in e and not (isinstance(e["runFile"], str) and
                                   re.fullmatch(r"[a-z0-9-]+\.md2d", e["runFile"])):
            found.append(f"{name}: runFile is a file name ending in .md2d")
        setup = e["setup"]
        if not isinstance(setup, dict) or set(setup) != SETUP:
            found.append(f"{name}: setup holds exactly {sorted(SETUP)}")
            continue
        for text in ("particles", "density", "dt", "vmax"):
            if not isinstance(setup[text], str):
                found.append(f"{name}: setup {text} is a text, as typed")
        if setup["start"] not in ("random", "lattice"):
            found.append(f"{name}: setup start is 'random' or 'lattice'")
        if not isinstance(setup["sweep"], bool):
            found.append(f"{name}: setup sweep is true or false")
        if setup["warmup"] is not None and not is_count(setup["warmup"], 0):
            found.append(f"{name}: setup warmup is null or a count")
        if not is_count(setup["cycles"], 1):
            found.append(f"{name}: setup cycles is a count of 1 or more")
    return found


@pytest.fixture(scope="module")
def document():
    with open(LAB / "experiments.json", encoding="utf-8") as f:
        return json.load(f)


def test_the_file_is_well_formed(document):
    assert problems(document) == []


def _set(path, value):
    def change(d):
        *where, last = path
        for key in where:
            d = d[key]
        if value is KeyError:
            del d[last]
        else:
            d[last] = value
    return change


# Each a mistake an editor of the file could make, and the complaint it must draw.
BROKEN = [
    ("version 2", _set(["version"], 2), "version is 1"),
    ("five experiments", lambda d: d["experiments"].pop(), "six experiments or more"),
    ("an id twice", _set(["experiments", 1, "id"], "approach-to-equilibrium"), "ids are unique"),
    ("a chart unknown", _set(["experiments", 0, "chart"], "histogram"), "is not one of the charts"),
    ("no question", _set(["experiments", 0, "question"], KeyError), "fields"),
    ("an extra field", _set(["experiments", 0, "notes"], "x"), "fields"),
    ("an empty answer", _set(["experiments", 2, "answer"], " "), "answer is a text"),
    ("a number for a text", _set(["experiments", 0, "setup", "density"], 5), "density is a text"),
    ("start unknown", _set(["experiments", 0, "setup", "start"], "square"), "start is"),
    ("sweep as a text", _set(["experiments", 0, "setup", "sweep"], "false"), "sweep is true"),
    ("warm-up negative", _set(["experiments", 0, "setup", "warmup"], -1), "warmup is null"),
    ("warm-up a bool", _set(["experiments", 0, "setup", "warmup"], True), "warmup is null"),
    ("no cycles", _set(["experiments", 0, "setup", "cycles"], 0), "cycles is a count"),
    ("setup short", _set(["experiments", 0, "setup", "vmax"], KeyError), "setup holds exactly"),
    ("a run file path", _set(["experiments", 0, "runFile"], "../x.md2d"), "runFile is a file"),
    ("an id with spaces", _set(["experiments", 0, "id"], "Approach to"), "id is lower-case"),
]


@pytest.mark.parametrize("change, complaint", [case[1:] for case in BROKEN],
                         ids=[case[0] for case in BROKEN])
def test_a_broken_copy_is_named(document, change, complaint):
    broken = copy.deepcopy(document)
    change(broken)
    assert any(complaint in p for p in problems(broken)), problems(broken)


def test_every_set_up_converts_and_every_run_file_is_its_own(document):
    """The four texts set a run up as INITIALIZE does (a fault would raise), and each run file
    named is in lab/runs/, opens, and holds the experiment's texts, start and sweep."""
    named = set()
    for e in document["experiments"]:
        s = e["setup"]
        run = md2d.Run(particles=s["particles"], density=s["density"], dt=s["dt"],
                       vmax=s["vmax"], warmup=s["warmup"], start=s["start"])
        assert run.particle_count == int(s["particles"])
        if "runFile" not in e:
            continue
        path = LAB / "runs" / e["runFile"]
        assert path.is_file(), f"{e['id']}: {path} is missing"
        saved = md2d.load(path)
        assert saved.inputs == {k: s[k] for k in ("particles", "density", "dt", "vmax")}
        assert saved.start == s["start"] and saved.sweep == s["sweep"]
        named.add(e["runFile"])
    # Every example run file belongs to an experiment (none left over from an old one).
    assert {p.name for p in (LAB / "runs").glob("*.md2d")} == named
