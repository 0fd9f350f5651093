"""The lab's calls from Python: the lattice start, time reversal and scaling between cycles,
as md2d-batch's --start, --reverse-at and --scale-at do them, bit for bit."""

import os
import subprocess

import numpy as np
import pytest

import md2d

BATCH = os.environ.get("MD2D_BATCH", "")
TEXTS = dict(particles=60, density=1.7, dt=0.02, vmax=2)


def batch_positions(*options):
    done = subprocess.run([BATCH, "--quiet", "--particles", "60", "--density", "1.7", "--dt",
                           "0.02", "--vmax", "2", "--table", "positions", *options],
                          capture_output=True, text=True, check=True)
    return done.stdout


@pytest.mark.skipif(not BATCH, reason="MD2D_BATCH names no md2d-batch")
def test_the_same_interventions_give_md2d_batchs_bits():
    run = md2d.Run(**TEXTS, start="lattice")
    assert run.start == "lattice"
    run.cycles(30)
    run.reverse()
    run.cycles(20)
    run.scale(1.1)
    run.cycles(10)
    expected = batch_positions("--start", "lattice", "--reverse-at", "30", "--scale-at",
                               "50:1.1", "--cycles", "60")
    rows = [line.split(",") for line in expected.splitlines()[1:]]
    xy = np.array([[float(r[1]), float(r[2])] for r in rows])
    assert np.array_equal(run.positions, xy)
    table = run.table("interventions")
    assert [(int(r["cycle"]), str(r["action"]), float(r["factor"])) for r in table] == [
        (30, "reverse", -1.0), (50, "scale", 1.1)]


def test_a_reversal_comes_back_and_says_how_far():
    run = md2d.Run(particles=100, density=0.5, dt=0.05, vmax=1)
    run.cycles(200)
    run.reverse()
    run.cycles(50)
    reversal = run.table("reversal")
    assert len(reversal) == 50 and reversal["cycle"][-1] == 50
    # A dilute gas retraces its path to round-off, which grows but stays far below a disc.
    assert reversal["distance"][-1] < 1e-6


@pytest.mark.parametrize("factor, error", [
    (True, TypeError), ("1.1", TypeError), (None, TypeError), (0, ValueError),
    (float("nan"), ValueError), (float("inf"), ValueError)])
def test_a_factor_is_a_finite_number_other_than_0(factor, error):
    run = md2d.Run(**TEXTS)
    before = run.velocities
    with pytest.raises(error):
        run.scale(factor)
    assert np.array_equal(run.velocities, before)


def test_a_start_is_random_or_lattice():
    with pytest.raises(ValueError, match="'random' or 'lattice'"):
        md2d.Run(**TEXTS, start="square")
    run = md2d.Run(**TEXTS)
    assert run.start == "random"
    run.scale(np.float64(0.9))
    assert run.table("interventions")["factor"][0] == 0.9
