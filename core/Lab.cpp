#include "Lab.h"

#include "PairTerms.h"
#include "SimulationState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace md2d {

StartKind StartOf(const SimulationState& s) {
    return s.Lab.Start == static_cast<std::int32_t>(StartKind::Lattice) ? StartKind::Lattice
                                                                        : StartKind::Random;
}

void PlaceOnLattice(SimulationState& s) {
    const int n = ParticlesInUse(s.ParticleCount);
    if (n < 1)
        return;
    const double L = s.BoxLength;
    const int columns = static_cast<int>(std::ceil(std::sqrt(n * std::sqrt(3.0) / 2.0)));
    const int rows = (n + columns - 1) / columns;
    const double dx = L / columns;
    const double dy = L / rows;
    for (int k = 1; k <= n; ++k) {
        const int row = (k - 1) / columns;
        const int column = (k - 1) % columns;
        // Half a spacing in from the walls, so that no disc sits on one.
        s.PosX[k] = (column + (row % 2 == 0 ? 0.25 : 0.75)) * dx;
        s.PosY[k] = (row + 0.5) * dy;
    }
}

void ScaleVelocities(SimulationState& s, double factor, std::int32_t cycle) {
    const int n = ParticlesInUse(s.ParticleCount);
    for (int k = 1; k <= n; ++k) {
        s.VelX[k] *= factor;
        s.VelY[k] *= factor;
    }
    s.KineticEnergy *= factor * factor;
    LabState& lab = s.Lab;
    if (lab.Interventions >= 0 && lab.Interventions < InterventionCapacity) {
        lab.InterventionCycle[lab.Interventions] = cycle;
        lab.InterventionFactor[lab.Interventions] = factor;
        ++lab.Interventions;
    }
}

double Psi6NeighbourDistance(double numberDensity) {
    return 1.4 * std::sqrt(2.0 / (std::sqrt(3.0) * numberDensity));
}

double Psi6(const SimulationState& s) {
    const int n = ParticlesInUse(s.ParticleCount);
    const double L = s.BoxLength;
    if (n < 1 || !(L > 0.0) || !std::isfinite(L))
        return NotAvailable;
    const double reach = Psi6NeighbourDistance(n / (L * L));
    for (int k = 1; k <= n; ++k)
        if (!std::isfinite(s.PosX[k]) || !std::isfinite(s.PosY[k]))
            return NotAvailable;

    // Cells at least the neighbour distance wide, so that a particle's neighbours lie in its
    // own cell and the eight around it; with fewer than three cells a side, every pair.
    constexpr int MostCells = 64;
    const int side = std::clamp(static_cast<int>(L / reach), 1, MostCells);
    const bool cells = side >= 3;
    std::array<int, MostCells * MostCells> head;
    std::array<int, ParticleCapacity + 1> next{};
    std::array<int, ParticleCapacity + 1> cellOf{};
    head.fill(0);
    if (cells) {
        for (int k = 1; k <= n; ++k) {
            const auto index = [&](double x) {
                const double wrapped = x - L * std::floor(x / L);  // in [0, L]
                return std::clamp(static_cast<int>(wrapped / L * side), 0, side - 1);
            };
            const int c = index(s.PosY[k]) * side + index(s.PosX[k]);
            cellOf[k] = c;
            next[k] = head[c];
            head[c] = k;
        }
    }

    const double half = L / 2.0;
    const double reach2 = reach * reach;
    double sumRe = 0.0;
    double sumIm = 0.0;
    for (int j = 1; j <= n; ++j) {
        double re = 0.0;
        double im = 0.0;
        int neighbours = 0;
        const auto bond = [&](int k) {
            if (k == j)
                return;
            const double dx = MinimumImageComponent(s.PosX[k] - s.PosX[j], half, L);
            const double dy = MinimumImageComponent(s.PosY[k] - s.PosY[j], half, L);
            const double r2 = dx * dx + dy * dy;
            if (!(r2 < reach2) || !(r2 > 0.0))
                return;
            // exp(2 i theta) = (dx + i dy)^2 / r^2, cubed: exp(6 i theta), without angles.
            const double c2 = (dx * dx - dy * dy) / r2;
            const double s2 = 2.0 * dx * dy / r2;
            const double c4 = c2 * c2 - s2 * s2;
            const double s4 = 2.0 * c2 * s2;
            re += c4 * c2 - s4 * s2;
            im += c4 * s2 + s4 * c2;
            ++neighbours;
        };
        if (cells) {
            const int cx = cellOf[j] % side;
            const int cy = cellOf[j] / side;
            for (int oy = -1; oy <= 1; ++oy)
                for (int ox = -1; ox <= 1; ++ox) {
                    const int c = ((cy + oy + side) % side) * side + (cx + ox + side) % side;
                    for (int k = head[c]; k != 0; k = next[k])
                        bond(k);
                }
        } else {
            for (int k = 1; k <= n; ++k)
                bond(k);
        }
        if (neighbours > 0) {
            sumRe += re / neighbours;
            sumIm += im / neighbours;
        }
    }
    return std::sqrt(sumRe * sumRe + sumIm * sumIm) / n;
}

void MeasureOrder(SimulationState& s) {
    const double psi6 = Psi6(s);
    if (std::isfinite(psi6))
        s.Lab.Psi6.Add(psi6);
}

}  // namespace md2d
