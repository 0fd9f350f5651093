"""Shared by the lab's tests: the experiments file, and each experiment set up as it says."""

import json
import os
import pathlib

import pytest

LAB = pathlib.Path(os.environ.get("MD2D_LAB", pathlib.Path(__file__).parents[2] / "lab"))


def experiments():
    """The experiments of lab/experiments.json by id, each as the file holds it."""
    with open(LAB / "experiments.json", encoding="utf-8") as f:
        return {e["id"]: e for e in json.load(f)["experiments"]}


@pytest.fixture(scope="session")
def lab():
    return experiments()


def set_up(experiment, **changes):
    """An md2d.Run set up from an experiment's set-up, with some texts changed if asked
    (e.g. density="7.235"): the sweep switched as it says, its warm-up and its start."""
    import md2d

    setup = {**experiment["setup"], **changes}
    run = md2d.Run(particles=setup["particles"], density=setup["density"], dt=setup["dt"],
                   vmax=setup["vmax"], warmup=setup["warmup"], start=setup["start"])
    run.sweep = setup["sweep"]
    return run


def run_to_end(experiment, **changes):
    """The experiment run to its cycle count."""
    run = set_up(experiment, **changes)
    run.cycles(experiment["setup"]["cycles"])
    return run


@pytest.fixture(scope="session")
def batch():
    """Runs md2d-batch of this build with the arguments given; returns (exit status, stdout,
    stderr)."""
    import subprocess

    path = os.environ.get("MD2D_BATCH")
    if not path:
        pytest.skip("MD2D_BATCH names no md2d-batch")

    def run(*args):
        done = subprocess.run([path, "--quiet", *map(str, args)], capture_output=True,
                              text=True, check=False)
        return done.returncode, done.stdout, done.stderr

    return run
