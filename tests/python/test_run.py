"""A run from Python: its texts, its arrays, its faults and its threads."""

import fractions
import re
import subprocess
import sys
import threading

import md2d
import numpy as np
import pytest

from conftest import last_message


def test_numbers_become_the_texts_a_user_would_type():
    by_number = md2d.Run(particles=50, density=0.1, dt=1e-05, vmax=np.float64(2.5))
    assert by_number.inputs == {"particles": "50", "density": "0.1", "dt": "1e-05",
                                "vmax": "2.5"}
    by_text = md2d.Run("50", "0.1", "1e-05", "2.5")
    for run in (by_number, by_text):
        run.cycles(3)
    assert np.array_equal(by_number.positions, by_text.positions)
    assert md2d.Run().inputs == {"particles": "100", "density": "0.5", "dt": "0.25",
                                 "vmax": "1"}
    with pytest.raises(TypeError, match="density takes a text or a number, not list"):
        md2d.Run(density=[0.5])
    with pytest.raises(TypeError):
        md2d.Run(particles=True)


# A number given for an input is the text a user would type for it: the shortest that reads
# back to the same value in the number's own precision.
@pytest.mark.parametrize("keyword, value, text", [
    ("density", np.float32(0.5), "0.5"),
    ("density", np.float32(0.1), "0.1"),  # not its double 0.10000000149011612
    ("dt", np.float32(1e-7), "1e-07"),
    ("dt", np.float16(0.1), "0.1"),
    ("vmax", np.float64(0.1), "0.1"),
    ("vmax", np.array(np.float32(2.3)), "2.3"),  # a 0-d array: the scalar it holds
    ("vmax", fractions.Fraction(1, 4), "0.25"),
    ("particles", np.int64(50), "50"),
    ("particles", np.uint8(50), "50"),
    ("particles", np.array(50), "50"),
])
def test_numpy_and_other_numbers_become_their_shortest_text(keyword, value, text):
    by_number, by_text = ({"particles": "10", keyword: given} for given in (value, text))
    run = md2d.Run(**by_number)
    assert run.inputs[keyword] == text
    same = md2d.Run(**by_text)
    run.cycles(2)
    same.cycles(2)
    assert run.positions.tobytes() == same.positions.tobytes()
    series = md2d.dt_series(**by_number, steps=2, cycles=2)
    assert series.tobytes() == md2d.dt_series(**by_text, steps=2, cycles=2).tobytes()


@pytest.mark.parametrize("keyword", ["particles", "density", "dt", "vmax"])
@pytest.mark.parametrize("value, what", [
    (True, "bool"),
    (np.bool_(False), "bool_"),
    (np.array(True), "bool_"),
    (np.array([0.5, 1.0]), "ndarray of shape (2,)"),
    (1j, "complex"),
    (b"0.5", "bytes"),
    (None, "NoneType"),
])
def test_inputs_refuse_what_is_not_a_text_or_a_number(keyword, value, what):
    message = f"^{keyword} takes a text or a number, not {re.escape(what)}$"
    with pytest.raises(TypeError, match=message):
        md2d.Run(**{keyword: value})
    with pytest.raises(TypeError, match=message):
        md2d.dt_series(**{keyword: value}, steps=2, cycles=1)


def set_warmup(n):
    run = md2d.Run(particles=5)
    run.warmup = n
    return run.warmup


def run_cycles(n):
    run = md2d.Run(particles=5)
    run.cycles(n)
    return run.cycles_run


def dt_series(**counts):
    return md2d.dt_series(particles=5, **{"steps": 2, "cycles": 2, **counts})


# Each count a caller gives, and what the run or the series shows of a count of 3.
COUNTS = {
    "Run(warmup)": (lambda n: md2d.Run(particles=5, warmup=n).warmup, "warmup"),
    "run.warmup": (set_warmup, "warmup"),
    "run.cycles": (run_cycles, "cycles"),
    "Run(kept_cycles)": (lambda n: md2d.Run(kept_cycles=n).kept_cycles, "kept_cycles"),
    "dt_series(steps)": (lambda n: len(dt_series(steps=n)) - 1, "steps"),
    "dt_series(cycles)": (lambda n: int(dt_series(cycles=n)["cycles"][0]), "cycles"),
    "dt_series(warmup)": (lambda n: dt_series(warmup=n) is not None and 3, "warmup"),
}


@pytest.mark.parametrize("caller", sorted(COUNTS))
@pytest.mark.parametrize("value", [3, np.int64(3), np.uint16(3), np.array(3)])
def test_counts_take_python_and_numpy_integers(caller, value):
    count, _ = COUNTS[caller]
    assert count(value) == 3


@pytest.mark.parametrize("caller", sorted(COUNTS))
@pytest.mark.parametrize("value, error, shown", [
    (True, TypeError, "bool True"),
    (np.bool_(True), TypeError, "bool_ True"),
    (3.0, TypeError, "float 3.0"),  # a count is not rounded, however whole
    (np.float32(3.7), TypeError, "float32 3.7"),
    ("3", TypeError, "str '3'"),
    (np.array([3]), TypeError, "ndarray of shape (1,) array([3])"),
    (-1, ValueError, "-1"),
    (2**64, ValueError, str(2**64)),
])
def test_counts_refuse_bools_floats_and_what_is_out_of_range(caller, value, error, shown):
    count, name = COUNTS[caller]
    with pytest.raises(error, match=f"^{name} takes a whole number .*, not {re.escape(shown)}$"):
        count(value)


@pytest.mark.parametrize("texts, kind, base", [
    (dict(particles="abc"), "invalid integer", ValueError),
    (dict(particles="100.0"), "invalid integer", ValueError),
    (dict(density="0,5"), "invalid real", ValueError),
    (dict(particles="501"), "too many particles", ValueError),
    (dict(density="0"), "division by zero", ArithmeticError),
    (dict(particles="0", density="0"), "invalid operation", ArithmeticError),
    (dict(density="1e-320"), "overflow", ArithmeticError),
])
def test_set_up_faults_raise_with_the_programs_message(batch, texts, kind, base):
    with pytest.raises(md2d.Fault) as raised:
        md2d.Run(**texts)
    fault = raised.value
    assert isinstance(fault, base)
    assert fault.kind == kind and fault.cycle is None
    args = [a for key, value in texts.items() for a in ("--" + key, value)]
    status, _, err = batch(*args, "--cycles", 1, "--table", "none")
    assert status != 0
    assert str(fault) == last_message(err)
    if kind.startswith("invalid ") and kind != "invalid operation":
        assert fault.text == next(iter(texts.values()))


def test_a_fault_during_cycles_keeps_the_cycles_before_it(batch):
    texts = dict(particles="20", density="0.5", dt="1e150", vmax="1e150")
    run = md2d.Run(**texts)
    with pytest.raises(md2d.ArithmeticFault) as raised:
        run.cycles(10)
    status, out, err = batch("--particles", "20", "--density", "0.5", "--dt", "1e150",
                             "--vmax", "1e150", "--cycles", 10)
    assert status == 1
    assert str(raised.value) == last_message(err)
    rows_printed = len(out.splitlines()) - 1
    assert run.cycles_run == rows_printed
    assert raised.value.cycle == rows_printed + 1
    assert len(run.table("measurements")) == rows_printed


# The per-cycle tables hold the latest kept_cycles cycles, the oldest giving way, as md2d-batch's
# and the windows' logs do: a run left going keeps its memory. No other per-cycle list is kept.
def test_per_cycle_tables_keep_the_latest_cycles_only():
    assert md2d.Run().kept_cycles == 200000
    for kept, cycles in [(5, 12), (5, 3), (0, 4)]:
        run = md2d.Run(particles=20, density=0.2, dt=0.05, kept_cycles=kept)
        run.cycles(cycles)
        assert run.kept_cycles == kept
        assert run.cycles_run == cycles
        for name in ("measurements", "physics"):
            rows = run.table(name)
            expected = list(range(max(1, cycles - kept + 1), cycles + 1)) if kept else []
            assert list(rows["cycle"]) == expected, (name, kept, cycles)
        assert (run.measurement is not None) == (kept > 0)


def test_arrays_are_copies_that_outlive_the_run():
    run = md2d.Run(particles=40)
    positions, velocities = run.positions, run.velocities
    assert positions.shape == velocities.shape == (40, 2)
    assert positions.dtype == np.float64
    kept = positions.copy()
    positions[:] = -1.0  # a copy: the run does not change
    assert np.array_equal(run.positions, kept)
    run.cycles(2)
    assert not np.array_equal(run.positions, kept)
    moved = run.positions
    del run
    assert np.isfinite(moved).all() and np.isfinite(velocities).all()  # still readable


def test_arguments_are_checked():
    run = md2d.Run(particles=10)
    with pytest.raises(ValueError, match="0 or more, not -1"):
        run.cycles(-1)
    with pytest.raises(ValueError, match="no table 'speed'; the tables are measurements, "):
        run.table("speed")
    with pytest.raises(ValueError, match="warmup"):
        md2d.Run(warmup=-2)
    assert run.measurement is None and run.physics is None
    assert run.cycles_run == 0 and run.table("measurements").shape == (0,)
    summary = run.summary()
    assert {summary[q][2] for q in ("temperature", "pressure", "energy", "diffusion")} == {
        "not yet"}
    assert summary["time_step_verdict"][2] == "not yet" and summary["box_note"][2] == "ok"
    settled = md2d.Run()
    settled.cycles(2000)
    assert settled.summary()["temperature"][2] == "ok"


def test_sweep_switches_and_raises_vmax():
    run = md2d.Run(particles=20, density=0.4)
    assert not run.sweep
    run.cycles(205, sweep=True)
    assert run.sweep and run.inputs["vmax"] == "1.02" and run.vmax == 1.02
    run.sweep = False
    run.cycles(5)
    assert not run.sweep and len(run.table("sweep")) == 1


def test_stepping_lets_other_threads_run_and_guards_the_run():
    run = md2d.Run(particles=300, density=2.8, dt=0.05, vmax=2)
    stepper = threading.Thread(target=run.cycles, args=(400,))
    stepper.start()
    busy = None
    while stepper.is_alive() and busy is None:
        try:
            run.positions  # this thread runs while the other one steps
        except RuntimeError as error:
            busy = error
    stepper.join()
    assert busy is not None and "busy in another thread" in str(busy)
    assert run.cycles_run == 400 and run.positions.shape == (300, 2)


# Without NumPy (hidden as md2d imports it, by name, at the first call that needs it) a run
# still sets up, steps and summarises; what gives an array says that it needs NumPy and how to
# install it.
WITHOUT_NUMPY = """
import sys
sys.modules["numpy"] = None
import md2d
run = md2d.Run(particles=10)
run.cycles(3)
assert run.summary()["energy"] and run.cycles_run == 3
try:
    {call}
except ImportError as error:
    print(type(error).__name__, error)
"""


@pytest.mark.parametrize("call", ["run.table('measurements')", "run.positions",
                                  "run.velocities", "md2d.dt_series(steps=2, cycles=1)"])
def test_without_numpy_arrays_say_how_to_install_it(call):
    done = subprocess.run([sys.executable, "-c", WITHOUT_NUMPY.format(call=call)],
                          capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    name = call.split("(")[0] + ("()" if "(" in call else "")
    assert done.stdout.startswith(f"ModuleNotFoundError {name} needs NumPy:")
    assert "on Debian `apt-get install python3-numpy`, with pip `pip install numpy`" in (
        done.stdout)


def test_module_facts():
    assert md2d.__version__.count(".") == 2
    assert md2d.TABLES[0] == "measurements" and "htheorem" in md2d.TABLES
    assert issubclass(md2d.InputFault, md2d.Fault) and issubclass(md2d.InputFault, ValueError)
    assert issubclass(md2d.ArithmeticFault, ArithmeticError)
    assert repr(md2d.Run(particles=5)).startswith("md2d.Run(particles='5', density='0.5'")


def test_quantities_describe_every_summary_row_in_its_order():
    run = md2d.Run(particles=60, density=1, dt=0.05, vmax=2)
    run.cycles(100)
    summary = run.summary()
    in_summary = [key for key, q in md2d.QUANTITIES.items() if q["in_summary"]]
    assert in_summary == list(summary)
    for key, q in md2d.QUANTITIES.items():
        assert set(q) == {"label", "unit", "description", "shown", "in_summary"}, key
        assert q["label"] and q["description"].endswith("."), key
    # One vocabulary of units; the counts have no summary row.
    assert md2d.QUANTITIES["collision_rate"]["unit"] == "1/time"
    assert md2d.QUANTITIES["pressure"]["unit"] == "energy/length\u00b2"
    assert md2d.QUANTITIES["diffusion"]["unit"] == "length\u00b2/time"
    assert not md2d.QUANTITIES["particles"]["in_summary"]
    mean, error, status = summary["collision_rate"]
    assert mean > 0 and status in ("ok", "not yet")
    assert summary["collision_rate_enskog"] > 0  # a reference: a value, no error
