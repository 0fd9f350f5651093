// The distributions window: how the fluid is built and how it moves, in live charts with the
// readouts that go with them:
//   the speed distribution, per bin with its standard error, against Maxwell-Boltzmann at the
//     velocities' own temperature, with chi^2 per degree of freedom;
//   Boltzmann's H against the time since the set-up, on a logarithmic time axis unless asked
//     otherwise (the fall from the set-up stays in sight after a long run), and its equilibrium
//     value -ln(2 pi T) - 1;
//   the total energy against the time since the set-up, on an axis that follows it (the main
//     window's chart shows 0 to 100 only), with its average and drift;
//   D(t), the self-diffusion coefficient as the mean-square displacement's local slope at each
//     time scale, with its errors, against Enskog's D on a logarithmic time axis: in two
//     dimensions it keeps rising as ln t (the long-time tail), and the scale D is reported at;
//   the radial distribution function g(r) with its error band and the hard core at r = 3,
//     with the contact value g(3+) and the pressure it implies;
//   the mean-square displacement on log-log axes, with the ballistic 2 T t^2 and the diffusive
//     4 D t, the self-diffusion coefficient D and Enskog's value for hard discs.
// Reduced units: lengths in the pair potential's length scale, times in its time unit.
//
// Like the measurements window it reads the session's state a few times a second while it is
// shown, and only when a cycle has run since: hidden, it costs nothing. The legends sit below
// the plots, never over the data. A curve with nothing in it yet (the distributions fill only
// after the run's warm-up) leaves its chart empty with a short "not yet".
#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <array>
#include <utility>

class QChart;
class QChartView;
class QCheckBox;
class QGraphicsSimpleTextItem;
class QLabel;
class QLineSeries;
class QLogValueAxis;
class QScatterSeries;
class QTimer;
class QValueAxis;

namespace md2d {
struct SimulationState;
struct StructureSummary;
}  // namespace md2d

namespace md2d::ui {

class ChartMarks;
class Session;

// The window's charts, in its reading order: left to right, then top to bottom.
enum class DistributionChart { Speeds, HTheorem, Energy, Rdf, Msd, Diffusion };
inline constexpr std::array<DistributionChart, 6> DistributionCharts = {
    DistributionChart::Speeds, DistributionChart::HTheorem, DistributionChart::Energy,
    DistributionChart::Rdf,    DistributionChart::Msd,      DistributionChart::Diffusion};

class DistributionsWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int RefreshMilliseconds = 250;

    // Reads `session`'s state; created hidden.
    explicit DistributionsWindow(const Session& session);

    // Reads the latest curves and summary into the charts and readouts.
    void Refresh();

    QChartView& ChartView(DistributionChart chart) const;

    // Before a picture of the window or one of its charts: the latest curves, and a window
    // that was never shown laid out at its size, so that the picture shows the run as it is.
    void PrepareForPicture();

    // The vertical bars the charts draw as errors, in their charts' coordinates (from the lower
    // end to the upper end of each bar).
    QList<std::pair<QPointF, QPointF>> ErrorBars(DistributionChart chart) const;

private:
    // One chart: its view, the text it shows while it has nothing to show, and its readout
    // under it.
    struct Panel {
        QChartView* view = nullptr;
        QChart* chart = nullptr;
        QGraphicsSimpleTextItem* notYet = nullptr;
        QLabel* readout = nullptr;
    };
    Panel MakePanel(const char* name, const QString& title, const QString& notYet);
    Panel& PanelOf(DistributionChart chart);

    void RefreshSpeeds(const md2d::SimulationState& s, const md2d::StructureSummary& summary);
    void RefreshH(const md2d::SimulationState& s, const md2d::StructureSummary& summary);
    void RefreshRdf(const md2d::SimulationState& s, const md2d::StructureSummary& summary);
    void RefreshMsd(const md2d::SimulationState& s, const md2d::StructureSummary& summary);
    void RefreshEnergy(const md2d::SimulationState& s);
    void RefreshDiffusion(const md2d::SimulationState& s, const md2d::StructureSummary& summary);
    // Puts H on the logarithmic or the linear time axis.
    void SetHLogTime(bool logarithmic);

    const Session& session_;
    std::array<Panel, DistributionCharts.size()> panels_;
    bool changed_ = true;  // a cycle ran or the run was replaced since the last refresh

    // Speeds: the measured density with its bars, and Maxwell-Boltzmann.
    QScatterSeries* speeds_;
    QLineSeries* maxwellBoltzmann_;
    QValueAxis *speedAxis_, *speedDensityAxis_;
    ChartMarks* speedBars_;
    // H since the set-up, and its equilibrium value.
    QLineSeries* h_;
    QLineSeries* hEquilibrium_;
    QValueAxis *hTimeAxis_, *hAxis_;
    QLogValueAxis* hLogTimeAxis_;
    QCheckBox* hLogTime_;  // the time axis logarithmic; on at start
    // The total energy of each logged cycle since the set-up.
    QLineSeries* energy_;
    QValueAxis *energyTimeAxis_, *energyAxis_;
    // g(r), the band of its errors, and the core's edge at r = 3.
    QLineSeries* rdf_;
    QLineSeries* rdfUpper_;
    QLineSeries* rdfLower_;
    QLineSeries* core_;
    QValueAxis *rAxis_, *rdfAxis_;
    // The mean-square displacement with its bars, and the two guides.
    QScatterSeries* msd_;
    QLineSeries* ballistic_;
    QLineSeries* diffusive_;
    QLogValueAxis *msdTimeAxis_, *msdAxis_;
    ChartMarks* msdBars_;
    QLabel* msdNote_;
    // D(t) with its bars, Enskog's D, and the time scale D is reported at.
    QScatterSeries* diffusion_;
    QLineSeries* enskog_;
    QLineSeries* reportedAt_;
    QLogValueAxis* diffusionTimeAxis_;
    QValueAxis* diffusionAxis_;
    ChartMarks* diffusionBars_;
};

}  // namespace md2d::ui
