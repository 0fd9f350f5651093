/*
 * Draws the recorded swept runs in two stacked charts, virial pressure above and wall-flux
 * pressure below, with a line of text under them. The constructor builds the axes, series, views
 * and readout once; after that Refresh() only replaces their contents from the session's state.
 * Session signals and a resized plot merely set `changed_`, and a periodic check redraws when it
 * is set, so a burst of changes costs one redraw. Inside Refresh() the order matters: the
 * temperature range comes first, then the reference curves sampled over it, then the pressure
 * ranges, which must have room for those curves.
 */
#include "SweptRunsWindow.h"

#include "Application.h"
#include "ChartAxes.h"
#include "ChartMarks.h"
#include "Fonts.h"
#include "PressureOverlay.h"
#include "Quantities.h"
#include "References.h"
#include "RefreshWhileShown.h"
#include "ScatterChart.h"
#include "Session.h"
#include "SimulationState.h"
#include "WindowBounds.h"
#include "WindowParts.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLayout>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <tuple>

namespace md2d::ui {

namespace {

// The overlay's colours for the same things.
constexpr QColor VirialColour{0, 0, 160};
constexpr QColor IdealGasColour{96, 96, 96};
constexpr QColor LowDensityColour{0, 128, 0};
constexpr QColor HardDiscColour{160, 0, 160};
constexpr QColor NotConservedColour{210, 0, 0};
constexpr QColor WallFluxColour{255, 0, 0};
constexpr QColor NotYetColour{120, 120, 120};
constexpr double CapHalfWidth = 3.0;    // pixels
constexpr double CrossHalfWidth = 5.0;  // pixels
constexpr int MarkerPixels = 7;
constexpr int TitlePixels = 12;
constexpr int LegendPixels = 10;
// Asked of SampleReferenceCurves() for the reference curves; the wall-flux guide takes its x
// values from the ideal-gas curve and so follows this number too.
constexpr int CurveSamples = 96;
constexpr double EdgePixels = 8.0;  // room between the outermost mark and the axis' end
// The wall flux adds up the momentum of a cycle's 20 steps per step's time: about 20 n T.
constexpr double WallFluxSteps = 20.0;

// A string_view need not end in a null character, so the length is passed along with the pointer.
QString Unit(std::string_view unit) {
    return QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size()));
}

// `name` is the object name, for finding the series in code; `legend` is what the user reads. The
// series has no parent yet: the chart takes ownership when Attach() adds it.
QLineSeries* Line(const char* name, const QString& legend, QColor colour, Qt::PenStyle style) {
    auto* series = new QLineSeries;
    series->setObjectName(QString::fromLatin1(name));
    series->setName(legend);
    series->setPen(QPen(colour, 1.5, style));
    return series;
}

// Like Line(), returns a series without an owner until Attach() puts it into a chart.
QScatterSeries* Points(const char* name, const QString& legend, QColor fill, QColor border,
                       QScatterSeries::MarkerShape shape) {
    auto* series = new QScatterSeries;
    series->setObjectName(QString::fromLatin1(name));
    series->setName(legend);
    series->setMarkerShape(shape);
    series->setMarkerSize(MarkerPixels);
    series->setColor(fill);
    series->setBorderColor(border);
    return series;
}

// The chart has no parent here; the QChartView later built on it takes ownership. The title must
// be set by then, because the view copies it as its accessible name.
QChart* Chart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(SansSerifFont(TitlePixels, FontStyle::Bold));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 8, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    // The legend under the axes' titles, outside the plot area: it never covers a point.
    QLegend* legend = chart->legend();
    legend->setAlignment(Qt::AlignBottom);
    legend->setFont(SansSerifFont(LegendPixels));
    // Legend entries copy each series' own look, so the dashed, solid and dash-dotted curves can
    // be told apart by more than colour.
    legend->setMarkerShape(QLegend::MarkerShapeFromSeries);
    return chart;
}

// The series must join the chart before its axes are attached, and the axes must already be in the
// chart, or attachAxis() fails. Series added later are drawn over earlier ones.
void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// The values an axis must hold.
struct Extent {
    // NaN stands for "nothing held yet". Holding 2, NaN and 5 in turn gives low = 2 and high = 5.
    double low = NAN, high = NAN;
    void Hold(double x) {
        // One NaN or infinite value would spoil the whole range, so such values are passed over.
        if (!std::isfinite(x))
            return;
        // The first value has to replace the NaN outright: std::min(NaN, x) returns its first
        // argument when the comparison is false, and the NaN would stay for good.
        low = std::isfinite(low) ? std::min(low, x) : x;
        high = std::isfinite(high) ? std::max(high, x) : x;
    }
    // Takes only the y values, so this overload serves the vertical axes; the points' temperatures
    // are not looked at.
    void Hold(const QList<QPointF>& points) {
        for (const QPointF& p : points)
            Hold(p.y());
    }
};

// The extent with `EdgePixels` to spare at both ends on an axis `pixels` long, round ticks;
// [0, 1] when there is nothing to hold.
void Fit(QValueAxis* axis, const Extent& extent, double pixels) {
    double low = 0.0, high = 1.0;
    if (std::isfinite(extent.low) && std::isfinite(extent.high))
        std::tie(low, high) = PaddedRange(extent.low, extent.high, pixels, EdgePixels);
    // The interval first: a wide range with the last, narrow range's interval would be
    // thousands of ticks.
    axis->setTickInterval(NiceTickInterval(high - low));
    axis->setRange(low, high);
}

// Formats to `digits` significant digits, with a dash for NaN or infinity. QString::number always
// writes a point whatever the locale, hence the swap afterwards: 0.0025 with a comma as separator
// becomes "0,0025".
QString Number(double x, int digits, char separator) {
    if (!std::isfinite(x))
        return QStringLiteral("\u2014");
    QString text = QString::number(x, 'g', digits);
    if (separator != '.')
        text.replace(QLatin1Char('.'), QLatin1Char(separator));
    return text;
}

}  // namespace

// The pointer members have no initial values, so Refresh(), which uses nearly all of them, may run
// only after the charts, marks, note and readout exist.
SweptRunsWindow::SweptRunsWindow(const Session& session) : session_(session) {
    SetUpSecondaryWindow(*this, "SweptRunsWindow", QStringLiteral("SWEPT RUNS"));

    // The window's outer bounds on the screen, frame included: beside the main window where
    // the screen has room (down to 400 x 540), else over as little of it as the screen allows.
    const QRect outerBounds{520, 60, 640, 760};

    // Temperatures here are kinetic energy per particle, so their axes carry the energy unit.
    const QString temperatureUnit = Unit(md2d::units::Energy);
    const QString pressureUnit = Unit(md2d::units::Pressure);

    // ---- Virial pressure and the references ----------------------------------------------
    QChart* virialChart = Chart(QStringLiteral("Swept runs: virial pressure"));
    virialTemperatureAxis_ =
        TitledValueAxis(QStringLiteral("temperature T = K/(N \u2212 1) (%1)").arg(temperatureUnit));
    virialAxis_ = TitledValueAxis(QStringLiteral("virial P (%1)").arg(pressureUnit));
    // Both axes go into the chart, which then owns them, before any series is attached to them.
    virialChart->addAxis(virialTemperatureAxis_, Qt::AlignBottom);
    virialChart->addAxis(virialAxis_, Qt::AlignLeft);
    // The references' kinetic part is K / L^2 = (N - 1) T / L^2, as the virial pressure's.
    idealGas_ = Line("IdealGas", QStringLiteral("ideal gas (N\u22121)T/L\u00b2"), IdealGasColour,
                     Qt::DashLine);
    lowDensity_ = Line("LowDensity",
                       QStringLiteral("low density (N\u22121)T/L\u00b2 (1 + B\u2082n + "
                                      "B\u2083n\u00b2)"),
                       LowDensityColour, Qt::SolidLine);
    hardDiscs_ = Line("HardDiscs", QStringLiteral("hard discs Z(\u03b7) (N\u22121)T/L\u00b2"),
                      HardDiscColour, Qt::DashDotLine);
    virial_ = Points("VirialPressure", QStringLiteral("virial P \u00b1 error"), VirialColour,
                     VirialColour, QScatterSeries::MarkerShapeRectangle);
    // The curves under the points, the points under the bars.
    for (QXYSeries* series :
         std::initializer_list<QXYSeries*>{idealGas_, lowDensity_, hardDiscs_, virial_})
        Attach(virialChart, series, virialTemperatureAxis_, virialAxis_);
    virialMarks_ = new ChartMarks(virialChart, virial_, VirialColour, CapHalfWidth);

    // ---- The record's wall flux --------------------------------------------------------------
    QChart* wallFluxChart = Chart(QStringLiteral("Swept runs: the P-T record's wall flux"));
    // The record divides by N, not by N − 1 as the upper panel does. For the same K and N = 100,
    // K/N is 0.99 of K/(N − 1), so a run's two points need not line up exactly.
    wallFluxTemperatureAxis_ =
        TitledValueAxis(QStringLiteral("temperature T = K/N (%1)").arg(temperatureUnit));
    wallFluxAxis_ = TitledValueAxis(QStringLiteral("wall-flux P (%1)").arg(pressureUnit));
    wallFluxChart->addAxis(wallFluxTemperatureAxis_, Qt::AlignBottom);
    wallFluxChart->addAxis(wallFluxAxis_, Qt::AlignLeft);
    wallFluxGuide_ =
        Line("WallFluxGuide", QStringLiteral("20 n T: a cycle's 20 steps over one step's time"),
             IdealGasColour, Qt::DashLine);
    wallFlux_ = Points("WallFlux", QStringLiteral("wall-flux P, run average"), WallFluxColour,
                       Qt::black, QScatterSeries::MarkerShapeCircle);
    // The guide goes in before the points so that they are drawn on top of it.
    Attach(wallFluxChart, wallFluxGuide_, wallFluxTemperatureAxis_, wallFluxAxis_);
    Attach(wallFluxChart, wallFlux_, wallFluxTemperatureAxis_, wallFluxAxis_);

    // One parent for both views, so that ChartArea() can hand them out together without the
    // readout. It fills its own background, which shows in the gap between the charts.
    chartArea_ = new QWidget(this);
    chartArea_->setObjectName(QStringLiteral("SweptRunsCharts"));
    chartArea_->setAutoFillBackground(true);
    const auto view = [this](QChart* chart, const char* name, const QString& description,
                             QSize minimum) {
        auto* v = new QChartView(chart, chartArea_);
        v->setObjectName(QString::fromLatin1(name));
        v->setRenderHint(QPainter::Antialiasing, true);
        v->setMinimumSize(minimum);
        // The charts take no keyboard input, so Tab passes them by.
        v->setFocusPolicy(Qt::NoFocus);
        v->setAccessibleName(chart->title());
        v->setAccessibleDescription(description);
        return v;
    };
    virialView_ = view(virialChart, "VirialChart",
                       QStringLiteral("Each swept run's virial pressure with its standard error "
                                      "against its temperature, and the reference curves."),
                       QSize(360, 260));
    wallFluxView_ = view(wallFluxChart, "WallFluxChart",
                         QStringLiteral("Each swept run's average wall-flux pressure against "
                                        "its average displayed temperature."),
                         QSize(360, 180));
    auto* charts = new QVBoxLayout(chartArea_);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(4);
    // Stretch factors 3 and 2 share the height: of 504 pixels, 4 go to the gap, 300 to the virial
    // chart and 200 to the wall flux.
    charts->addWidget(virialView_, 3);
    charts->addWidget(wallFluxView_, 2);

    // As a child item of the chart, the note is owned by it and placed in its coordinates, the
    // same ones plotArea() uses.
    notYet_ = new QGraphicsSimpleTextItem(
        QStringLiteral("not yet: no swept run recorded (P-V DIAGRAM starts the sweep)"),
        virialChart);
    notYet_->setFont(SansSerifFont(AxisTitlePixels + 1));
    notYet_->setBrush(NotYetColour);
    notYet_->setZValue(1001.0);
    // setPos() places the item's top left corner, so half its size is taken off the centre: a 200
    // x 20 note in a plot centred at (300, 150) goes to (200, 140).
    const auto centre = [this, virialChart] {
        const QRectF bounds = notYet_->boundingRect();
        notYet_->setPos(virialChart->plotArea().center() -
                        QPointF(bounds.width() / 2.0, bounds.height() / 2.0));
    };
    connect(virialChart, &QChart::plotAreaChanged, this, centre);
    // The signal reports only later changes of the plot area, so the first placing is done by
    // hand.
    centre();

    readout_ = new QLabel(this);
    readout_->setObjectName(QStringLiteral("SweptRunsReadout"));
    readout_->setWordWrap(true);
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    // The charts have the only stretch factor, so extra height goes to them and not to the
    // readout.
    layout->addWidget(chartArea_, 1);
    layout->addWidget(readout_);

    // Shown, the window refreshes at once and then whenever the record or the run has changed.
    new RefreshWhileShown(*this, RefreshMilliseconds, [this](bool shown) {
        // Refresh() clears `changed_`, so checks after it do nothing until something sets the flag
        // again.
        if (shown || changed_)
            Refresh();
    });
    // Only marks the contents as stale; the drawing waits for the next check, and a hidden window
    // does no work for each record.
    const auto changed = [this] { changed_ = true; };
    connect(&session, &Session::RecordAdded, this, changed);
    connect(&session, &Session::RunSetUp, this, changed);
    connect(&session, &Session::RunOpened, this, changed);
    // The ranges are fitted with room for the marks in pixels: again when the plots resize.
    connect(virialChart, &QChart::plotAreaChanged, this, [this] { changed_ = true; });

    Refresh();
    PlaceWindow(*this,
                {.outer = outerBounds, .beside = session.MainWindow(), .smallest = {400, 540}});
}

// Gathers the points and their extents first, then fits the axes, then fills the series.
// Everything drawn is rebuilt from the state each time, so no point of an earlier run can linger.
void SweptRunsWindow::Refresh() {
    // Cleared at the start, not the end: fitting the axes below can change the width of their
    // labels and with it the plot area, whose signal sets the flag again. Clearing it last would
    // lose that request to refit.
    changed_ = false;
    const md2d::SimulationState& s = session_.State();

    // The runs measured physically, and their crosses.
    QList<QPointF> virial, crosses;
    QList<ChartMarks::Bar> bars;
    Extent temperatures, pressures;
    int runs = 0;
    // The slots are numbered from 1 and the last one is included; slot 0 is not read.
    for (int k = 1; k <= md2d::PhysicalRecordCapacity; ++k) {
        const md2d::PhysicalRecord& r = s.Physics.Records[k];
        if (!r.Written || !std::isfinite(r.Temperature) || !std::isfinite(r.Pressure))
            continue;
        ++runs;
        virial.append(QPointF(r.Temperature, r.Pressure));
        temperatures.Hold(r.Temperature);
        pressures.Hold(r.Pressure);
        // A run without a finite error keeps its point but gets no bar. With P = 0.10 and an error
        // of 0.02 the bar runs from 0.08 to 0.12, and the axis must hold both ends.
        if (std::isfinite(r.PressureError)) {
            bars.append(
                {r.Temperature, r.Pressure - r.PressureError, r.Pressure + r.PressureError});
            pressures.Hold(r.Pressure - r.PressureError);
            pressures.Hold(r.Pressure + r.PressureError);
        }
        // The cross is added over the point, which stays in the chart and still counts in `runs`
        // and in the ranges.
        if (s.Physics.Check.RecordNotConserved[k])
            crosses.append(QPointF(r.Temperature, r.Pressure));
    }
    // The P-T record's slots that hold a run.
    QList<QPointF> wallFlux;
    Extent fluxes;
    for (int k = 1; k <= md2d::HistorySlotsUsed; ++k) {
        if (!RecordSlotFilled(s, k) || !std::isfinite(s.PTTemperature[k]) ||
            !std::isfinite(s.PTPressure[k]))
            continue;
        wallFlux.append(QPointF(s.PTTemperature[k], s.PTPressure[k]));
        // Goes into the same extent as the virial temperatures, so the shared range covers both
        // panels even when only one has points.
        temperatures.Hold(s.PTTemperature[k]);
        fluxes.Hold(s.PTPressure[k]);
    }
    // Slot order need not be temperature order. Points of equal temperature may end up in either
    // order.
    std::sort(wallFlux.begin(), wallFlux.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });

    // One temperature range for both panels; the references over all of it.
    QChart* virialChart = virialView_->chart();
    QChart* wallFluxChart = wallFluxView_->chart();
    Fit(virialTemperatureAxis_, temperatures, virialChart->plotArea().width());
    // Copied rather than fitted again, so the two axes cannot differ; the interval goes before the
    // range for the same reason as in Fit().
    wallFluxTemperatureAxis_->setTickInterval(virialTemperatureAxis_->tickInterval());
    wallFluxTemperatureAxis_->setRange(virialTemperatureAxis_->min(),
                                       virialTemperatureAxis_->max());
    // Read back from the axis so that the curves span the padded range up to its edges, not just
    // from the coldest run to the hottest.
    const double t0 = virialTemperatureAxis_->min();
    const double t1 = virialTemperatureAxis_->max();
    ReferenceCurves curves;
    QList<QPointF> guide;
    // Needed when either panel has points: the guide below borrows its temperatures from the
    // ideal-gas curve even if no virial pressure is drawn.
    if (runs > 0 || !wallFlux.isEmpty()) {
        curves = SampleReferenceCurves(s, t0, t1, CurveSamples);
        // 20 n T at the displayed temperature T = K / N: what the wall flux reads.
        const double n = md2d::NumberDensity(s.ParticleCount, s.BoxLength);
        // With n = 0.0025, the guide at T = 2 lies at 20 × 0.0025 × 2 = 0.1.
        for (const QPointF& p : curves.idealGas)
            guide.append(QPointF(p.x(), WallFluxSteps * n * p.x()));
    }
    // Curves widen a pressure range only if their panel will show them; an empty panel keeps the
    // plain [0, 1]. This has to come before the two Fit() calls below.
    if (runs > 0) {
        pressures.Hold(curves.idealGas);
        pressures.Hold(curves.lowDensity);
        pressures.Hold(curves.hardDiscs);
    }
    if (!wallFlux.isEmpty())
        fluxes.Hold(guide);
    Fit(virialAxis_, pressures, virialChart->plotArea().height());
    Fit(wallFluxAxis_, fluxes, wallFluxChart->plotArea().height());

    // An empty list takes away curves left from an earlier refresh once no run remains.
    idealGas_->replace(runs > 0 ? curves.idealGas : QList<QPointF>());
    lowDensity_->replace(runs > 0 ? curves.lowDensity : QList<QPointF>());
    hardDiscs_->replace(runs > 0 ? curves.hardDiscs : QList<QPointF>());
    virial_->replace(virial);
    virialMarks_->SetBars(bars);
    virialMarks_->SetCrosses(crosses, NotConservedColour, CrossHalfWidth);
    wallFluxGuide_->replace(wallFlux.isEmpty() ? QList<QPointF>() : guide);
    wallFlux_->replace(wallFlux);
    // Depends on the virial panel alone: the note stays up even if the wall-flux panel has points.
    notYet_->setVisible(runs == 0);

    const char separator = DecimalSeparatorOf(QLocale::system());
    // The two counts can differ, because each record is checked on its own for filled slots and
    // finite values.
    QString text = QStringLiteral("%1 swept runs measured physically, %2 in the P-T record.")
                       .arg(runs)
                       .arg(wallFlux.size());
    // Without particles there is no density to quote, so the sentence is left out.
    if (s.ParticleCount > 0) {
        const double n = md2d::NumberDensity(s.ParticleCount, s.BoxLength);
        text += QStringLiteral(" References at the runs' N = %1, n = %2, \u03b7 = %3.")
                    .arg(s.ParticleCount)
                    .arg(Number(n, 4, separator), Number(md2d::PackingFraction(n), 4, separator));
    }
    if (!crosses.isEmpty())
        text += QStringLiteral(" A red cross: the run did not conserve its energy, and its "
                               "average means nothing.");
    readout_->setText(text);
}

// A window never shown has not been laid out, so its plots lack their final size. Polishing
// settles the styles and fonts first, then the layout is forced, and only then can Refresh() fit
// the ranges to the real plot sizes. It refreshes whether or not `changed_` is set.
void SweptRunsWindow::PrepareForPicture() {
    if (!isVisible()) {
        ensurePolished();
        layout()->activate();
    }
    Refresh();
}

// Answers from the marks as the last Refresh() set them, not from the session's present state;
// Crosses() does the same.
QList<std::pair<QPointF, QPointF>> SweptRunsWindow::ErrorBars() const {
    return virialMarks_->BarPositions();
}

QList<QPointF> SweptRunsWindow::Crosses() const { return virialMarks_->CrossPositions(); }

}  // namespace md2d::ui
