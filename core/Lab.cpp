#include "Lab.h"

#include "InstructionSets.h"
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

namespace {

// The separations from (xj, yj) to the `count` particles at x, y (minimum image), and their
// squares, each as the pair passes form them.
[[gnu::always_inline]] inline void SeparationsBody(double xj, double yj, const double* x,
                                                   const double* y, int count, double half,
                                                   double L, double* dx, double* dy, double* r2) {
    for (int m = 0; m < count; ++m) {
        const double ex = MinimumImageComponent(x[m] - xj, half, L);
        const double ey = MinimumImageComponent(y[m] - yj, half, L);
        dx[m] = ex;
        dy[m] = ey;
        r2[m] = ex * ex + ey * ey;
    }
}
MD2D_VECTOR_LOOP(Avx2, void, Separations,
                 (double xj, double yj, const double* x, const double* y, int count, double half,
                  double L, double* dx, double* dy, double* r2),
                 (xj, yj, x, y, count, half, L, dx, dy, r2))

}  // namespace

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
    // The positions sorted by cell, row by row, each cell's from the highest index down: a
    // particle's bonds are summed in the order of its cell's row above, its own and the one
    // below, each from the left, and psi6 keeps its bits from one build to the next.
    std::array<int, MostCells * MostCells + 1> first;  // cell c: [first[c], first[c + 1])
    std::array<int, ParticleCapacity + 1> cellOf;
    std::array<double, ParticleCapacity> sortedX;
    std::array<double, ParticleCapacity> sortedY;
    std::array<int, ParticleCapacity> sortedIndex;
    if (cells) {
        const int cellCount = side * side;
        std::fill_n(first.begin(), cellCount + 1, 0);
        const auto index = [&](double x) {
            const double wrapped = x - L * std::floor(x / L);  // in [0, L]
            return std::clamp(static_cast<int>(wrapped / L * side), 0, side - 1);
        };
        for (int k = 1; k <= n; ++k) {
            cellOf[k] = index(s.PosY[k]) * side + index(s.PosX[k]);
            ++first[cellOf[k] + 1];
        }
        for (int c = 0; c < cellCount; ++c)
            first[c + 1] += first[c];
        std::array<int, MostCells * MostCells> filled;
        std::copy_n(first.begin(), cellCount, filled.begin());
        for (int k = n; k >= 1; --k) {
            const int m = filled[cellOf[k]]++;
            sortedX[m] = s.PosX[k];
            sortedY[m] = s.PosY[k];
            sortedIndex[m] = k;
        }
    }

    const double half = L / 2.0;
    const double reach2 = reach * reach;
    // A particle's bonds to its candidates (the nine cells' particles, or all), in their
    // order: the separations first, then the bonds among them without a branch on the
    // distance, which a gas's random bonds would mispredict, then their mean exp(6 i theta).
    std::array<double, ParticleCapacity> dx;
    std::array<double, ParticleCapacity> dy;
    std::array<double, ParticleCapacity> r2;
    std::array<int, ParticleCapacity> bonds;
    std::array<double, ParticleCapacity + 1> meanRe;
    std::array<double, ParticleCapacity + 1> meanIm;
    std::array<int, ParticleCapacity + 1> bonded;
    const auto bondsOf = [&](int j, const double* x, const double* y, int count) {
        Separations(s.PosX[j], s.PosY[j], x, y, count, half, L, dx.data(), dy.data(), r2.data());
        int neighbours = 0;  // particle j itself is at distance 0, no bond
        for (int m = 0; m < count; ++m) {
            bonds[neighbours] = m;
            neighbours += static_cast<int>(r2[m] < reach2) & static_cast<int>(r2[m] > 0.0);
        }
        bonded[j] = neighbours;
        if (neighbours == 0)
            return;
        double re = 0.0;
        double im = 0.0;
        for (int b = 0; b < neighbours; ++b) {
            const int m = bonds[b];
            // exp(2 i theta) = (dx + i dy)^2 / r^2, cubed: exp(6 i theta), without angles.
            const double inverse = 1.0 / r2[m];
            const double c2 = (dx[m] * dx[m] - dy[m] * dy[m]) * inverse;
            const double s2 = 2.0 * dx[m] * dy[m] * inverse;
            const double c4 = c2 * c2 - s2 * s2;
            const double s4 = 2.0 * c2 * s2;
            re += c4 * c2 - s4 * s2;
            im += c4 * s2 + s4 * c2;
        }
        meanRe[j] = re / neighbours;
        meanIm[j] = im / neighbours;
    };
    if (cells) {
        // Cell by cell: the candidates of a cell's particles gathered once.
        std::array<double, ParticleCapacity> candidateX;
        std::array<double, ParticleCapacity> candidateY;
        for (int cy = 0; cy < side; ++cy) {
            // The rows around the cell, across the walls, without a division; the columns
            // likewise below.
            const int rows[3] = {(cy == 0 ? side : cy) - 1, cy, cy + 1 == side ? 0 : cy + 1};
            for (int cx = 0; cx < side; ++cx) {
                const int c = cy * side + cx;
                if (first[c] == first[c + 1])
                    continue;
                int count = 0;
                const auto gather = [&](int from, int to) {
                    std::copy(sortedX.data() + from, sortedX.data() + to,
                              candidateX.data() + count);
                    std::copy(sortedY.data() + from, sortedY.data() + to,
                              candidateY.data() + count);
                    count += to - from;
                };
                for (const int row : rows) {
                    const int middle = row * side + cx;
                    if (cx > 0 && cx + 1 < side) {  // the three cells follow one another
                        gather(first[middle - 1], first[middle + 2]);
                    } else {
                        const int left = cx == 0 ? middle + side - 1 : middle - 1;
                        const int right = cx + 1 == side ? middle + 1 - side : middle + 1;
                        gather(first[left], first[left + 1]);
                        gather(first[middle], first[middle + 1]);
                        gather(first[right], first[right + 1]);
                    }
                }
                for (int m = first[c]; m < first[c + 1]; ++m)
                    bondsOf(sortedIndex[m], candidateX.data(), candidateY.data(), count);
            }
        }
    } else {
        for (int j = 1; j <= n; ++j)
            bondsOf(j, &s.PosX[1], &s.PosY[1], n);
    }
    double sumRe = 0.0;
    double sumIm = 0.0;
    for (int j = 1; j <= n; ++j)
        if (bonded[j] > 0) {
            sumRe += meanRe[j];
            sumIm += meanIm[j];
        }
    return std::sqrt(sumRe * sumRe + sumIm * sumIm) / n;
}

void MeasureOrder(SimulationState& s, std::int32_t accumulated) {
    if ((accumulated - 1) % Psi6Cadence != 0)
        return;
    const double psi6 = Psi6(s);
    if (std::isfinite(psi6))
        s.Lab.Psi6.Add(psi6);
}

}  // namespace md2d
