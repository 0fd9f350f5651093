"""Shared helpers: md2d-batch of the same build, and its CSV tables read as text."""

import csv
import io
import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def batch():
    """Runs md2d-batch with the arguments given; returns (exit status, stdout, stderr)."""
    path = os.environ.get("MD2D_BATCH")
    if not path:
        pytest.skip("MD2D_BATCH names no md2d-batch to compare with")

    def run(*args):
        done = subprocess.run([path, "--quiet", *map(str, args)], capture_output=True,
                              text=True, check=False)
        return done.returncode, done.stdout, done.stderr

    return run


def read_csv(text):
    """A CSV table as its header and its rows, every field a text."""
    rows = list(csv.reader(io.StringIO(text)))
    return rows[0], rows[1:]


def last_message(stderr):
    """md2d-batch's message: the last line on stderr, without its closing full stop."""
    line = stderr.strip().splitlines()[-1]
    return line[:-1] if line.endswith(".") else line
