"""Each experiment of lab/experiments.json run as its set-up says, and found to show what its
text says it shows, against theory computed here independently of the core."""

import io

import numpy as np
import pytest

import md2d

from conftest import experiments, run_to_end, set_up

LAB = experiments()
SIGMA = 3.0  # the hard core's diameter


def kinetic_temperature(run):
    """T = K/N of the present velocities (unit masses): the temperature the
    Maxwell-Boltzmann curves and H's equilibrium use."""
    v = run.velocities
    return 0.5 * np.sum(v**2) / len(v)


def liu(eta):
    """Hard discs' compressibility factor, Liu's equation of state."""
    return (1 + eta**2 / 8 + eta**3 / 18 - 4 * eta**4 / 21) / (1 - eta) ** 2


def tail(r):
    """The Lennard-Jones tail shifted to zero at the cut-off 10."""
    def lj(x):
        return 4 * (x**-12 - x**-6)
    return lj(r) - lj(10.0)


def second_virial(T):
    """B2(T) = pi sigma^2/2 + pi * integral_3^10 (1 - exp(-u/T)) r dr, by Simpson's rule on
    20,000 intervals (the integrand is smooth: exact to 1e-12)."""
    r = np.linspace(3.0, 10.0, 20001)
    f = -np.expm1(-tail(r) / T) * r
    h = r[1] - r[0]
    integral = h / 3 * (f[0] + f[-1] + 4 * f[1:-1:2].sum() + 2 * f[2:-1:2].sum())
    return np.pi * SIGMA**2 / 2 + np.pi * integral


def psi6(xy, L):
    """|psi6| of positions in a periodic box of side L, written here from its definition:
    the mean over discs of the mean of exp(6 i theta) over the bonds to neighbours within 1.4
    spacings a = sqrt(2/(sqrt(3) n)) of the triangular lattice of that density."""
    n = len(xy) / L**2
    cut = 1.4 * np.sqrt(2 / (np.sqrt(3) * n))
    d = xy[:, None, :] - xy[None, :, :]
    d -= L * np.round(d / L)
    r = np.hypot(d[..., 0], d[..., 1])
    np.fill_diagonal(r, np.inf)
    near = r < cut
    bonds = np.where(near, np.exp(6j * np.arctan2(d[..., 1], d[..., 0])), 0)
    count = near.sum(axis=1)
    local = np.where(count > 0, bonds.sum(axis=1) / np.maximum(count, 1), 0)
    return abs(local.mean())


def test_approach_to_equilibrium():
    e = LAB["approach-to-equilibrium"]
    vmax = float(e["setup"]["vmax"])
    run = set_up(e)
    corner = vmax / np.sqrt(2)
    # The set-up's velocities fill a square of side V-MAX (less their mean, a shift of about
    # V-MAX/sqrt(12 N)): hardly a disc beyond its corner.
    assert np.mean(np.hypot(*run.velocities.T) > corner) <= 0.004
    run.cycles(e["setup"]["cycles"])
    # In equilibrium exp(-corner^2/2T) of them, T = V-MAX^2/12 as drawn: e^-3 = 0.050; three
    # binomial standard deviations for 500 discs, 0.029.
    beyond = np.mean(np.hypot(*run.velocities.T) > corner)
    assert abs(beyond - np.exp(-3)) < 3 * np.sqrt(np.exp(-3) * (1 - np.exp(-3)) / 500)

    T = kinetic_temperature(run)
    equilibrium = -np.log(2 * np.pi * T) - 1
    h = run.table("htheorem")
    # The first row, one cycle after the set-up: the uniform value -2 ln V-MAX - 0.08, to the
    # histogram's noise (0.01) and one cycle's mixing (0.3 % of a mean free time).
    assert h["cycle"][0] == 1
    assert abs(h["h"][0] - (-2 * np.log(vmax) - 0.08)) < 0.04
    assert run.summary()["time_step_verdict"][2] == "fine"
    free_time = 1 / run.summary()["collision_rate_enskog"]
    t = h["time"]
    late = h["h"][t > 5 * free_time]
    assert len(late) > 100
    # After five mean free times H wobbles about equilibrium with the noise of a histogram
    # estimate from 500 velocities (about 0.01 a row): its mean within four of its standard
    # errors (counting only every tenth row as independent) and 0.0005 of the estimator's
    # bias, and no row beyond five noise widths.
    noise = late.std()
    assert noise < 0.02
    assert abs(late.mean() - equilibrium) < 4 * noise / np.sqrt(len(late) / 10) + 0.0005
    assert np.all(np.abs(late - equilibrium) < 5 * noise)
    # The fall: the first row within 0.03 (three noise widths) of equilibrium comes after
    # some tenths of a mean free time and within three.
    reached = t[np.argmax(np.abs(h["h"] - equilibrium) < 0.03)]
    assert 0.3 * free_time < reached < 3 * free_time


def test_maxwell_boltzmann():
    run = run_to_end(LAB["maxwell-boltzmann"])
    summary = run.summary()
    assert summary["time_step_verdict"][2] == "fine"
    assert summary["temperature"][2] == "ok"
    T = kinetic_temperature(run)
    s = run.table("speeds")
    w = s["speed"][1] - s["speed"][0]
    low, high = s["speed"] - w / 2, s["speed"] + w / 2
    # The 2-D Maxwell-Boltzmann density averaged over each bin: the integral of
    # (v/T) exp(-v^2/2T) is -exp(-v^2/2T).
    curve = (np.exp(-low**2 / (2 * T)) - np.exp(-high**2 / (2 * T))) / w
    measured = s["density_error"] > 0
    pulls = (s["density"] - curve)[measured] / s["density_error"][measured]
    dof = measured.sum() - 1
    assert dof > 30
    # chi^2 per degree of freedom has a standard deviation of sqrt(2/dof): three of them.
    chi2 = np.sum(pulls**2) / dof
    assert chi2 < 1 + 3 * np.sqrt(2 / dof)
    # The core's chi^2 takes T = K/N averaged over the cycles, this one the last cycle's.
    assert chi2 == pytest.approx(summary["maxwell_boltzmann_chi2"], rel=1e-3)
    # Most probable speed sqrt(T): the fullest bin holds it (bins are 0.1 sqrt(T) wide; the
    # peak is flat, so one bin either side).
    assert abs(s["speed"][np.argmax(s["density"])] - np.sqrt(T)) <= 1.5 * w
    # Mean speed sqrt(pi T/2) from the histogram: its statistics over some 2,600 cycles and
    # the bins' midpoint rule are each under 0.1 %; 0.5 %.
    mean = np.sum(s["density"] * s["speed"] * w)
    assert mean == pytest.approx(np.sqrt(np.pi * T / 2), rel=0.005)


def test_equation_of_state_along_the_sweep(batch, tmp_path):
    e = LAB["equation-of-state"]
    s = e["setup"]
    saved = tmp_path / "sweep.md2d"
    status, out, err = batch("--particles", s["particles"], "--density", s["density"],
                             "--dt", s["dt"], "--vmax", s["vmax"], "--warmup", s["warmup"],
                             "--cycles", s["cycles"], "--sweep", "--table", "sweep",
                             "--save", saved)
    assert status == 0, err
    runs = np.genfromtxt(io.StringIO(out), delimiter=",", names=True)
    assert len(runs) == 59 and runs["vmax"][0] == float(s["vmax"])
    # The swept run in progress at the end: its time step as fine as the others'.
    assert md2d.load(saved).summary()["time_step_verdict"][2] == "fine"

    N = int(s["particles"])
    L = N / float(s["density"])
    n = N / L**2
    eta = n * np.pi * SIGMA**2 / 4
    T, P, error = runs["temperature"], runs["pressure"], runs["pressure_error"]
    assert np.all(error > 0)
    kinetic = (N - 1) * T / L**2
    b3 = 0.782004 * (np.pi * SIGMA**2 / 2) ** 2
    low_density = kinetic * (1 + np.array([second_virial(t) for t in T]) * n + b3 * n**2)
    # The expansion stops at n^2: for hard discs the terms it leaves out are Liu's Z less its
    # first three virial terms (0.7 % of P at packing fraction 0.1), added to each error.
    left_out = kinetic * (liu(eta) - (1 + 2 * eta + 3.1280 * eta**2))
    pulls = (P - low_density) / np.hypot(error, left_out)
    # 59 runs: the root-mean-square pull of a right curve is 1 within sqrt(1/(2 * 59)) = 0.09;
    # none beyond four.
    assert np.sqrt(np.mean(pulls**2)) < 1.4
    assert np.all(np.abs(pulls) < 4)
    hard_discs = kinetic * liu(eta)
    cold, hot = T < 0.02, slice(-10, None)
    # The attraction lowers P below the hard discs' where T is low, by many errors.
    assert np.mean((hard_discs - P)[cold] / error[cold]) > 3
    # ... and less as T rises: Z of the ten hottest runs above that of the ten coldest by
    # more than five combined errors.
    Z, Z_error = runs["compressibility"], runs["compressibility_error"]
    rise = Z[hot].mean() - Z[:10].mean()
    assert rise > 5 * np.hypot(Z_error[hot].mean(), Z_error[:10].mean()) / np.sqrt(10)
    # Every run above the ideal gas, by three errors or more: the cores are always there.
    assert np.all((P - kinetic) / error > 3)


def test_diffusion_against_enskog():
    run = run_to_end(LAB["diffusion"])
    summary = run.summary()
    assert summary["time_step_verdict"][2] == "fine"
    D, D_error, D_status = summary["diffusion"]
    assert D_status == "ok"
    T = summary["temperature"][0]  # K/(N - 1), as the core's references take it
    n = summary["number_density"]
    eta = n * np.pi * SIGMA**2 / 4
    contact = (liu(eta) - 1) / (2 * eta)
    enskog_rate = 2 * n * SIGMA * contact * np.sqrt(np.pi * T)
    enskog_D = np.sqrt(T / np.pi) / (2 * n * SIGMA * contact)
    assert enskog_D == pytest.approx(summary["diffusion_enskog"], rel=1e-3)
    # Collisions at Enskog's rate: three standard errors, and 1 % for Liu's contact value
    # and the time step's overlap.
    rate, rate_error, _ = summary["collision_rate"]
    assert abs(rate - enskog_rate) < 3 * rate_error + 0.01 * enskog_rate
    # D above Enskog's: at packing fraction 0.2 and some ten mean free times, hard-disc
    # dynamics gives D/D_E of about 1.1 (the correlated motion Enskog leaves out); 1.03 to
    # 1.25 holds that with two of its errors (2 %) to spare each side.
    assert 1.03 < D / enskog_D < 1.25
    T = kinetic_temperature(run)
    # Ballistic at the first lag (0.02 time units, a fortieth of a mean free time): msd =
    # <v^2> t^2 (1 - t/(3 tau)) with <v^2> = 2T and the velocity's decay time tau = D/T, as
    # for a velocity that decays exponentially; the next order, (t/tau)^2/12, is 4e-5. 0.3 %.
    msd = run.table("msd")
    t = msd["time"][0]
    assert msd["msd"][0] == pytest.approx(2 * T * t**2 * (1 - t / (3 * D / T)), rel=0.003)
    # D(t) rises with the window and stays up: each window with an error at least the one
    # before less two combined errors, the longest above D_E.
    d = run.table("diffusion")
    d = d[np.isfinite(d["diffusion_error"])]
    assert len(d) >= 5
    steps = np.diff(d["diffusion"]) + 2 * np.hypot(d["diffusion_error"][1:],
                                                   d["diffusion_error"][:-1])
    assert np.all(steps > 0)
    assert d["diffusion"][-1] - 2 * d["diffusion_error"][-1] > enskog_D


def test_time_reversal():
    e = LAB["time-reversal"]
    back = e["setup"]["cycles"] // 2
    run = set_up(e)
    start = run.positions
    run.cycles(back)
    run.reverse()
    run.cycles(back)
    assert [tuple(r) for r in run.table("interventions")] == [(back, "reverse", -1.0)]
    distance = run.table("reversal")["distance"]
    assert len(distance) == back
    # Every disc retraces its path to the lattice, within a thousandth of a core diameter.
    assert distance.max() < SIGMA / 1000
    assert np.sqrt(np.mean(np.sum((run.positions - start) ** 2, axis=1))) < SIGMA / 1000
    # ... and H climbs back: at cycle 2R - c it is H at cycle c, the same velocities
    # reversed, within three times the noise (0.01) of the histogram estimate, whose bins
    # the reversed velocities fill from the other side.
    h = run.table("htheorem")
    by_cycle = dict(zip(h["cycle"], h["h"]))
    h0 = by_cycle[1]
    T = kinetic_temperature(run)
    equilibrium = -np.log(2 * np.pi * T) - 1
    assert by_cycle[back] - equilibrium < 0.03 < h0 - equilibrium - 0.15
    mirrored = [(c, 2 * back - c) for c in h["cycle"] if c < back and 2 * back - c in by_cycle]
    assert len(mirrored) > 50
    assert max(abs(by_cycle[a] - by_cycle[b]) for a, b in mirrored) < 0.03

    # Reversed twice as late, the return fails: the difference grows from rounding's 1e-13 a
    # millionfold and more, beyond a third of a core diameter, and H stays at equilibrium
    # (within five times its noise of 0.01) instead of climbing back the 0.2 it fell.
    run = set_up(e)
    run.cycles(2 * back)
    run.reverse()
    run.cycles(512)
    distance = run.table("reversal")["distance"]
    assert len(distance) == 512
    assert distance[-1] > 1 and distance[-1] / distance[0] > 1e6
    assert abs(run.table("htheorem")["h"][-1] - equilibrium) < 0.05
    assert run.summary()["time_step_verdict"][2] == "fine"
    # Not further than a walk that forgot its past would have gone: the distance a disc
    # wanders in the 2t between the two moments compared, sqrt(4 D_E 2t).
    t = run.table("reversal")["time"][-1]
    assert distance[-1] < np.sqrt(8 * run.summary()["diffusion_enskog"] * t)


@pytest.mark.parametrize("density, solid", [(None, False), ("7.235", True)],
                         ids=["melts at 0.66", "stays at 0.74"])
def test_melting(density, solid):
    e = LAB["melting"]
    run = run_to_end(e, **({"density": density} if density else {}))
    summary = run.summary()
    assert summary["time_step_verdict"][2] == "fine"
    eta = summary["packing_fraction"]
    assert (eta > 0.72) if solid else (eta < 0.70)
    mine = psi6(run.positions, run.box_length)
    measured = summary["psi6"][0]
    # The solid's discs rattle about their sites: psi6 0.8 (1 only at rest). A fluid of 500
    # discs near freezing keeps ordered patches some spacings across, so its psi6 is not
    # 1/sqrt(N) but stays under 0.3.
    if solid:
        assert mine > 0.7 and measured > 0.7
    else:
        assert mine < 0.3 and measured < 0.2
    # g(r): between the first and second shells of the lattice (at 1.5 a) the solid leaves a
    # gap and the fluid does not; the solid's second peak is split in two, near sqrt(3) a and
    # 2 a, the fluid's is one. A peak: the highest point of the curve, smoothed over three bins
    # (0.15, where its noise is 0.02), within 0.15 either side, above 1.2.
    g = run.table("rdf")
    a = np.sqrt(2 / (np.sqrt(3) * summary["number_density"]))
    smooth = np.convolve(g["g"], np.ones(3) / 3, mode="same")
    gap = smooth[np.argmin(np.abs(g["r"] - 1.5 * a))]
    peaks = [g["r"][i] for i in range(3, len(smooth) - 3)
             if 1.5 * a < g["r"][i] < 2.2 * a and smooth[i] > 1.2 and
             smooth[i] == smooth[i - 3:i + 4].max()]
    if solid:
        assert gap < 0.3 and len(peaks) == 2
        assert abs(peaks[0] - np.sqrt(3) * a) < 0.1 * a and abs(peaks[1] - 2 * a) < 0.1 * a
    else:
        assert gap > 0.4 and len(peaks) == 1
