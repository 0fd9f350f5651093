"""Run files and pickles: saved from Python, continued by md2d-batch, and the other way."""

import copy
import os
import pickle

import md2d
import numpy as np
import pytest

from conftest import last_message, read_csv

TEXTS = dict(particles="80", density="1.6", dt="0.1", vmax="1.5")


def batch_positions(batch, *args):
    status, out, err = batch(*args, "--table", "positions")
    assert status == 0, err
    header, rows = read_csv(out)
    return np.array([[float(v) for v in row[1:3]] for row in rows])


def test_saved_in_python_continued_by_batch(batch, tmp_path):
    run = md2d.Run(**TEXTS)
    run.cycles(30)
    path = tmp_path / "run.md2d"
    run.save(path)  # a path-like
    run.cycles(25)
    continued = batch_positions(batch, "--load", str(path), "--cycles", 25)
    assert np.array_equal(continued, run.positions)


def test_saved_by_batch_continued_in_python(batch, tmp_path):
    path = str(tmp_path / "run.md2d")
    args = [a for key, value in TEXTS.items() for a in ("--" + key, value)]
    expected = batch_positions(batch, *args, "--cycles", 55)
    batch_positions(batch, *args, "--cycles", 30, "--save", path)
    run = md2d.load(path)
    assert run.inputs == TEXTS and run.cycles_run == 0
    run.cycles(25)
    assert np.array_equal(run.positions, expected)
    assert run.measurement["cycle"] == 25  # this object's cycles, as md2d-batch counts


def test_pickle_and_copy_continue_the_same_run():
    run = md2d.Run(**TEXTS, warmup=5)
    run.cycles(20, sweep=True)
    outputs = run.outputs
    clones = [pickle.loads(pickle.dumps(run)), copy.deepcopy(run), copy.copy(run)]
    run.cycles(15)
    for clone in clones:
        assert clone.sweep and clone.warmup == 5 and clone.outputs == outputs
        clone.cycles(15)
        assert np.array_equal(clone.positions, run.positions)
        assert repr(clone.summary()) == repr(run.summary())


@pytest.mark.parametrize("content", [
    None,  # no file
    "not json at all",
    '{"format": {"name": "another program", "version": "1.0"}}',
    '{"format": {"name": "md2d run", "version": "2.0"}}',
    "[" * 100,
])
def test_bad_run_files_raise_the_programs_message(batch, tmp_path, content):
    path = tmp_path / "bad.md2d"
    if content is not None:
        path.write_text(content)
    with pytest.raises(md2d.RunFileError) as raised:
        md2d.load(path)
    status, _, err = batch("--load", str(path), "--cycles", 1)
    assert status == 1
    assert str(raised.value) == last_message(err)
    assert isinstance(raised.value, ValueError)


def test_a_cut_file_is_refused_whole(tmp_path):
    run = md2d.Run(**TEXTS)
    run.cycles(3)
    path = tmp_path / "run.md2d"
    run.save(path)
    text = path.read_text()
    path.write_text(text[: len(text) // 2])
    with pytest.raises(md2d.RunFileError, match="run file '.*run.md2d': "):
        md2d.load(path)
    with pytest.raises(md2d.RunFileError, match="pickled run"):
        pickle.loads(pickle.dumps(run).replace(b'"PosX"', b'"PosQ"'))


def test_a_failed_save_leaves_the_earlier_file(tmp_path):
    run = md2d.Run(**TEXTS)
    with pytest.raises(md2d.RunFileError, match="cannot save it: "):
        run.save(tmp_path / "no such folder" / "run.md2d")
    path = tmp_path / "run.md2d"
    run.save(path)
    before = path.read_bytes()
    os.chmod(tmp_path, 0o500)
    try:
        if os.access(tmp_path, os.W_OK):
            pytest.skip("running as a user the folder's mode does not stop")
        run.cycles(2)
        with pytest.raises(md2d.RunFileError, match="cannot save it: "):
            run.save(path)
    finally:
        os.chmod(tmp_path, 0o700)
    assert path.read_bytes() == before
