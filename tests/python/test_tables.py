"""Every table from Python holds md2d-batch's values for the same run, field for field."""

import math
import struct

import md2d
import numpy as np
import pytest

from conftest import read_csv

# Runs that fill every table: a liquid with a fixed warm-up, and a small swept run that
# records P-T points (a record after 200 cycles of each swept run).
RUNS = {
    "liquid": (dict(particles="60", density="1.6", dt="0.05", vmax="2"), 120, False, 10),
    "sweep": (dict(particles=25, density=0.4, dt=0.25, vmax=1), 430, True, None),
}


def bits(value):
    return struct.pack("<d", value)


def expect_field(text, value, kind, where):
    if kind == "i":
        assert int(text) == value, where
    elif kind == "f":
        if text == "":
            assert not math.isfinite(value), f"{where}: {value} is a number, the CSV empty"
        else:
            assert bits(float(text)) == bits(value), f"{where}: {text} != {value!r}"
    else:
        assert text == value, where


@pytest.fixture(scope="module", params=sorted(RUNS))
def runs(request, batch):
    """A Python run and md2d-batch's arguments for the same run."""
    texts, cycles, sweep, warmup = RUNS[request.param]
    run = md2d.Run(**texts, warmup=warmup)
    run.cycles(cycles, sweep=sweep)
    args = []
    for option, key in (("--particles", "particles"), ("--density", "density"),
                        ("--dt", "dt"), ("--vmax", "vmax")):
        args += [option, str(texts[key])]
    args += ["--cycles", cycles] + (["--sweep"] if sweep else [])
    args += ["--warmup", warmup] if warmup is not None else []
    return run, args


@pytest.mark.parametrize("name", md2d.TABLES)
def test_table_equals_batch_csv(runs, batch, name):
    run, args = runs
    status, out, err = batch(*args, "--table", name)
    assert status == 0, err
    header, rows = read_csv(out)
    table = run.table(name)
    assert isinstance(table, np.ndarray)
    assert list(table.dtype.names) == header == md2d.columns(name)
    assert len(table) == len(rows)
    if name in ("records", "history", "positions", "summary", "measurements"):
        assert len(rows) > 0
    kinds = [table.dtype[c].kind for c in header]
    for r, row in enumerate(rows):
        for c, text in enumerate(row):
            expect_field(text, table[header[c]][r].item(), kinds[c],
                         f"{name} row {r + 1} {header[c]}")


def test_swept_run_has_records_and_structure(runs):
    run, args = runs
    if "--sweep" in args:
        assert len(run.table("sweep")) >= 2
        assert run.table("records")["pressure"][:2].all()
    else:
        assert len(run.table("rdf")) > 0 and len(run.table("msd")) > 0


def test_measurement_and_physics_are_the_last_rows(runs):
    run, _ = runs
    for name, last in (("measurements", run.measurement), ("physics", run.physics)):
        row = run.table(name)[-1]
        assert last.keys() == set(row.dtype.names)
        for key, value in last.items():
            field = row[key].item()
            assert field == value or (field != field and value != value), key
    assert run.measurement["cycle"] == run.cycles_run


def test_summary_dict_matches_summary_table(runs):
    run, _ = runs
    summary = run.summary()
    table = run.table("summary")
    assert list(summary) == list(table["quantity"])
    for row in table:
        value = summary[row["quantity"]]
        if isinstance(value, tuple):
            mean, error, status = value
            assert status == row["status"]
            assert bits(error) == bits(row["error"]) or not math.isfinite(error)
        else:
            mean = value
            assert math.isnan(row["error"]) and row["status"] in ("ok", "not yet")
        assert bits(mean) == bits(row["mean"]) or not math.isfinite(mean)
    assert summary["time_step_verdict"][2] in ("fine", "biased", "not conserved", "not yet")
    assert summary["box_note"][2] == "ok"


def test_dt_series_equals_batch(batch):
    """md2d.dt_series holds md2d-batch --dt-series's values, the extrapolation last."""
    texts = dict(particles="60", density="1", dt="0.04", vmax="3")
    series = md2d.dt_series(**texts, steps=3, cycles=40, warmup=5)
    status, out, err = batch("--particles", "60", "--density", "1", "--dt", "0.04",
                             "--vmax", "3", "--cycles", 40, "--warmup", 5, "--dt-series", 3)
    assert status == 0, err
    header, rows = read_csv(out)
    assert list(series.dtype.names) == header
    assert len(series) == len(rows) == 4
    kinds = [series.dtype[c].kind for c in header]
    for r, row in enumerate(rows):
        for c, text in enumerate(row):
            expect_field(text, series[header[c]][r].item(), kinds[c],
                         f"dt series row {r + 1} {header[c]}")
    assert list(series["cycles"][:3]) == [40, 80, 160]
    assert series["time_step_verdict"][-1] == "extrapolated"
    with pytest.raises(ValueError, match="steps takes a whole number from 2 to 8"):
        md2d.dt_series(steps=1, cycles=10)
    with pytest.raises(md2d.InputFault, match="'x' is not a valid floating point value"):
        md2d.dt_series(dt="x", steps=2, cycles=10)
