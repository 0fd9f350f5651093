/*
 * Fills a window with six charts of a simulation run: speeds, Boltzmann's H, total energy, g(r),
 * mean-square displacement and D(t), each with a text readout below it. The constructor builds the
 * axes, series and labels once; afterwards the Refresh methods only replace the data, ranges and
 * texts of those objects. Signals from the session merely set changed_, and a callback tied to the
 * window being shown turns that flag into a Refresh. Refresh reads the session's state, summarizes
 * its structure once and hands both to the charts; the energy chart draws from the session's cycle
 * log instead. Within a chart the order matters: axis ranges are set first, because guide lines
 * and clipped error bars read the rounded limits back from the axes.
 */
#include "DistributionsWindow.h"

#include "Application.h"
#include "ChartAxes.h"
#include "ChartMarks.h"
#include "Fonts.h"
#include "Model.h"
#include "Physics.h"
#include "RefreshWhileShown.h"
#include "Run.h"
#include "ScatterChart.h"
#include "Session.h"
#include "SimulationState.h"
#include "Structure.h"
#include "WindowBounds.h"
#include "WindowParts.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QLogValueAxis>
#include <QPainter>
#include <QScatterSeries>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <vector>

namespace md2d::ui {

namespace {

constexpr QColor MeasuredColour{0, 0, 160};
// The measured colour at an alpha of 56 out of 255, about 22 % opaque, so that grid lines stay
// visible through the error band.
constexpr QColor BandColour{0, 0, 160, 56};
constexpr QColor TheoryColour{200, 0, 0};
constexpr QColor GuideColour{0, 128, 0};
constexpr QColor MarkerColour{110, 110, 110};
constexpr QColor NotYetColour{120, 120, 120};
constexpr double CapHalfWidth = 2.5;  // pixels
constexpr int MarkerPixels = 5;
constexpr int TitlePixels = 12;
constexpr int LegendPixels = 10;
// Counts intervals, not points: a guide line has GuideSamples + 1 = 33 points, both ends included.
constexpr int GuideSamples = 32;
constexpr std::size_t EnergyPoints = 2000;  // at most, however long the run

const QString NotAvailableText = QStringLiteral("\u2014");  // an em dash
const QString NotYetText = QStringLiteral("not yet");
const QString NotYetWarmUp = QStringLiteral("not yet: after the warm-up");

// False for NaN as well as for the infinities. NaN stands for "no value yet" throughout the code
// below, so this one test covers both a missing and an unusable number.
bool Finite(double x) { return std::isfinite(x); }

// Formats with `digits` significant digits. QString::number writes a point whatever the locale, so
// another separator is put in afterwards: 1234.5678 with 5 digits and a comma becomes "1234,6".
QString Number(double x, int digits, char separator) {
    if (!Finite(x))
        return NotAvailableText;
    QString text = QString::number(x, 'g', digits);
    if (separator != '.')
        text.replace(QLatin1Char('.'), QLatin1Char(separator));
    return text;
}

// "mean ± error" as the measurements window shows them: a dash without a mean, "not yet"
// while the error cannot be told.
QString WithError(double mean, double error, char separator) {
    if (!Finite(mean))
        return NotAvailableText;
    // The mean gets five significant digits and the error two: 1.23456 with an error of 0.0123
    // reads "1.2346 ± 0.012".
    return Number(mean, 5, separator) + QStringLiteral(" \u00b1 ") +
           (Finite(error) ? Number(error, 2, separator) : NotYetText);
}

// The axis comes without a range of its own; each one made here gets its first from SetDecades, in
// the constructor. It has no parent until a chart takes it over in addAxis.
QLogValueAxis* LogAxis(const QString& title) {
    auto* axis = new QLogValueAxis;
    axis->setTitleText(title);
    axis->setTitleFont(SansSerifFont(AxisTitlePixels));
    axis->setLabelsFont(WindowFont());
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setBase(10.0);
    axis->setMinorTickCount(8);  // 2, 3, ..., 9 times each power of ten
    axis->setMinorGridLineColor(QColor(236, 236, 236));
    return axis;
}

// `name` becomes the object name, by which the series can be found, and `legend` the text the user
// sees. The series belongs to nobody until Attach gives it to a chart.
QLineSeries* Line(const char* name, const QString& legend, QColor colour, Qt::PenStyle style,
                  qreal width = 1.5) {
    auto* series = new QLineSeries;
    series->setObjectName(QString::fromLatin1(name));
    series->setName(legend);
    series->setPen(QPen(colour, width, style));
    return series;
}

QScatterSeries* Points(const char* name, const QString& legend) {
    auto* series = new QScatterSeries;
    series->setObjectName(QString::fromLatin1(name));
    series->setName(legend);
    series->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    series->setMarkerSize(MarkerPixels);
    series->setColor(MeasuredColour);
    series->setBorderColor(MeasuredColour);
    return series;
}

// The series must be in the chart before it can be attached to an axis, and both axes must already
// have been added to the same chart with addAxis. The chart owns the series from here on.
void Attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// [low, high] on a value axis with round ticks; an empty or undefined range gives [0, 1].
void SetRange(QValueAxis* axis, double low, double high) {
    // Equal ends count as empty too: [3, 3] becomes [0, 1], since a range of no width has no tick
    // interval.
    if (!Finite(low) || !Finite(high) || !(high > low)) {
        low = 0.0;
        high = 1.0;
    }
    // The interval first: the axis lays out its ticks on each change, and a wide range with
    // the last, narrow range's interval would be thousands of them.
    axis->setTickInterval(NiceTickInterval(high - low));
    axis->setRange(low, high);
}

// The whole decades that hold [low, high]; one decade, 1 to 10, when there is nothing to hold.
void SetDecades(QLogValueAxis* axis, double low, double high) {
    // The comparisons are written negated so that NaN fails them as well. Callers rely on this:
    // SetDecades(axis, NAN, NAN) is how an axis without data gets its 1 to 10.
    if (!(low > 0.0) || !(high >= low) || !Finite(low) || !Finite(high)) {
        axis->setRange(1.0, 10.0);
        return;
    }
    // The lower end is rounded down and the upper end up to a power of ten: 0.03 to 25 has
    // logarithms -1.52 and 1.40, which give -2 and 2, so the axis runs from 0.01 to 100.
    const double bottom = std::pow(10.0, std::floor(std::log10(low)));
    double top = std::pow(10.0, std::ceil(std::log10(high)));
    // When low and high are the same power of ten, both round to it: 10 to 10 would have no width
    // and is widened to 10 to 100.
    if (!(top > bottom))
        top = bottom * 10.0;
    axis->setRange(bottom, top);
}

// The largest of the values that are finite, or `otherwise` when none is.
double LargestOf(std::initializer_list<double> values, double otherwise) {
    // Starts from NaN rather than 0, so that a list of negative values gives its true maximum and
    // a list of NaNs is told apart from one that holds a 0.
    double largest = NAN;
    for (const double x : values)
        if (Finite(x))
            largest = Finite(largest) ? std::max(largest, x) : x;
    return Finite(largest) ? largest : otherwise;
}

// The right end of a histogram's axis: the last bin's upper edge.
double LastEdge(const std::vector<md2d::CurvePoint>& curve) {
    // The X values are taken as the centres of equally wide bins, so the edge lies half a spacing
    // beyond the last one: centres 0.5, 1.5, 2.5 give 2.5 + 0.5 = 3.
    if (curve.size() >= 2)
        return curve.back().X + (curve[curve.size() - 1].X - curve[curve.size() - 2].X) / 2.0;
    // A single bin has no neighbour to give its width. It is taken to start at 0, which puts its
    // upper edge at twice its centre.
    if (curve.size() == 1)
        return 2.0 * curve.back().X;
    // No bins, no edge: callers pass the NaN through LargestOf, which puts their default in its
    // place.
    return NAN;
}

}  // namespace

// Keeps a reference to the session, which must therefore outlive the window. All six charts must
// be built before the first Refresh, since Refresh uses the axes, series, readouts and the check
// box of every panel without testing whether they exist.
DistributionsWindow::DistributionsWindow(const Session& session) : session_(session) {
    SetUpSecondaryWindow(*this, "DistributionsWindow", QStringLiteral("DISTRIBUTIONS"));

    // The window's outer bounds on the screen, frame included: six charts of about 400 x 330
    // pixels each with their readouts, in three columns, beside the main window where the
    // screen has room, else over as little of it as the screen allows. Beside it the window
    // may be as narrow as 400 pixels: the charts keep at least 210 x 170 and scroll.
    const QRect outerBounds{20, 30, 1240, 800};
    const QSize smallestBounds{400, 500};

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ChartsScroll"));
    // Lets the scroll area stretch the charts along with the window. Once the window is smaller
    // than the charts' minimum sizes allow, scroll bars appear instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    auto* charts = new QWidget;
    scroll->setWidget(charts);
    frame->addWidget(scroll);
    auto* grid = new QGridLayout(charts);
    grid->setSpacing(8);
    // Stacks a panel's chart over its readout. The stretch of 1 gives spare height to the chart,
    // so the label takes only what its text needs. Adding the cell to the grid also moves both
    // widgets, which MakePanel created as children of the window, under `charts`, so that they
    // scroll with it.
    const auto place = [grid](const Panel& panel, int row, int column) {
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        cell->addWidget(panel.view, 1);
        cell->addWidget(panel.readout);
        grid->addLayout(cell, row, column);
    };

    // ---- Speeds --------------------------------------------------------------------------
    {
        // The panel is stored in its slot of panels_ and p refers to that slot, not to a
        // temporary. The Refresh methods find the same chart, readout and "not yet" text there
        // through PanelOf.
        Panel& p = PanelOf(DistributionChart::Speeds) =
            MakePanel("SpeedChart", QStringLiteral("Speeds"), NotYetWarmUp);
        speedAxis_ = TitledValueAxis(QStringLiteral("speed |v| (length/time)"));
        speedDensityAxis_ = TitledValueAxis(QStringLiteral("probability density (time/length)"));
        p.chart->addAxis(speedAxis_, Qt::AlignBottom);
        p.chart->addAxis(speedDensityAxis_, Qt::AlignLeft);
        maxwellBoltzmann_ = Line("MaxwellBoltzmann", QStringLiteral("Maxwell\u2013Boltzmann"),
                                 TheoryColour, Qt::SolidLine);
        speeds_ = Points("Speeds", QStringLiteral("measured \u00b1 error"));
        Attach(p.chart, maxwellBoltzmann_, speedAxis_, speedDensityAxis_);
        Attach(p.chart, speeds_, speedAxis_, speedDensityAxis_);
        // A scatter series draws no error bars, so they are marks of their own beside it.
        // RefreshSpeeds has to give both at each refresh, or bars and points would show different
        // data.
        speedBars_ = new ChartMarks(p.chart, speeds_, MeasuredColour, CapHalfWidth);
        place(p, 0, 0);
    }

    // ---- H ---------------------------------------------------------------------------------
    {
        Panel& p = PanelOf(DistributionChart::HTheorem) =
            MakePanel("HChart", QStringLiteral("Boltzmann's H"),
                      QStringLiteral("not yet: no cycle since the set-up"));
        // Both time axes are the chart's; the series are on one of them, the other hidden.
        hTimeAxis_ = TitledValueAxis(QStringLiteral("time since set-up"));
        hLogTimeAxis_ = LogAxis(QStringLiteral("time since set-up"));
        hLogTimeAxis_->setObjectName(QStringLiteral("HLogTimeAxis"));
        hAxis_ = TitledValueAxis(QStringLiteral("H"));
        p.chart->addAxis(hTimeAxis_, Qt::AlignBottom);
        p.chart->addAxis(hLogTimeAxis_, Qt::AlignBottom);
        p.chart->addAxis(hAxis_, Qt::AlignLeft);
        SetDecades(hLogTimeAxis_, NAN, NAN);
        // For a two-dimensional Maxwell distribution with unit mass, the mean of ln f is -ln(2πT)
        // - <v²>/2T, and <v²> = 2T makes the last term -1. At T = 1 that is -1.838 - 1 = -2.838.
        hEquilibrium_ =
            Line("HEquilibrium", QStringLiteral("equilibrium \u2212ln(2\u03c0T) \u2212 1"),
                 TheoryColour, Qt::DashLine);
        h_ = Line("H", QStringLiteral("H(t)"), MeasuredColour, Qt::SolidLine);
        Attach(p.chart, hEquilibrium_, hTimeAxis_, hAxis_);
        Attach(p.chart, h_, hTimeAxis_, hAxis_);

        // After a long run the fall from the set-up fills the first thousandth of a linear
        // axis; on a logarithmic one each decade of time has the same room.
        hLogTime_ = new QCheckBox(QStringLiteral("&logarithmic time"), this);
        hLogTime_->setObjectName(QStringLiteral("HLogTime"));
        hLogTime_->setToolTip(QStringLiteral(
            "The time since the set-up on a logarithmic axis, so that the fall of H from the "
            "set-up stays in sight however long the run."));
        hLogTime_->setChecked(true);
        // Laid out by hand instead of with `place`, because this cell has a third row for the
        // check box.
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        cell->addWidget(p.view, 1);
        cell->addWidget(p.readout);
        cell->addWidget(hLogTime_);
        grid->addLayout(cell, 0, 1);
        // SetHLogTime leaves both series empty, so the Refresh after it is needed to draw the
        // curve on the newly chosen axis.
        connect(hLogTime_, &QCheckBox::toggled, this, [this](bool on) {
            SetHLogTime(on);
            Refresh();
        });
        // The box was checked before its signal was connected, so the slot has not run. This call
        // moves the two series from the linear axis, where they were attached above, to the
        // logarithmic one. A Refresh could not follow here: the charts below are not built yet.
        SetHLogTime(true);
    }

    // ---- Energy ----------------------------------------------------------------------------
    {
        Panel& p = PanelOf(DistributionChart::Energy) =
            MakePanel("EnergyChart", QStringLiteral("Total energy"),
                      QStringLiteral("not yet: no cycle since the set-up"));
        energyTimeAxis_ = TitledValueAxis(QStringLiteral("time since set-up"));
        energyAxis_ = TitledValueAxis(QStringLiteral("total energy E (energy)"));
        p.chart->addAxis(energyTimeAxis_, Qt::AlignBottom);
        p.chart->addAxis(energyAxis_, Qt::AlignLeft);
        energy_ = Line("Energy", QStringLiteral("E(t), each cycle's last step"), MeasuredColour,
                       Qt::SolidLine, 1.0);
        Attach(p.chart, energy_, energyTimeAxis_, energyAxis_);
        place(p, 0, 2);
    }

    // ---- g(r) ------------------------------------------------------------------------------
    {
        Panel& p = PanelOf(DistributionChart::Rdf) =
            MakePanel("RdfChart", QStringLiteral("Radial distribution g(r)"), NotYetWarmUp);
        rAxis_ = TitledValueAxis(QStringLiteral("r (length)"));
        rdfAxis_ = TitledValueAxis(QStringLiteral("g(r)"));
        p.chart->addAxis(rAxis_, Qt::AlignBottom);
        p.chart->addAxis(rdfAxis_, Qt::AlignLeft);
        // The band between g - error and g + error, under the curve.
        auto* band = new QAreaSeries;
        band->setObjectName(QStringLiteral("RdfBand"));
        band->setName(QStringLiteral("\u00b1 error"));
        // The two edges are children of the band and go with it. They are not added to the chart
        // themselves; only the band is, and it draws the area between them.
        rdfUpper_ = new QLineSeries(band);
        rdfLower_ = new QLineSeries(band);
        band->setUpperSeries(rdfUpper_);
        band->setLowerSeries(rdfLower_);
        band->setPen(Qt::NoPen);
        band->setBrush(BandColour);
        Attach(p.chart, band, rAxis_, rdfAxis_);
        // The 3 in the legend is plain text, while RefreshRdf draws the line at
        // md2d::HardCoreDistance. The two must be changed together, along with "g(3+)" in the
        // readout.
        core_ = Line("Core", QStringLiteral("core r = 3"), MarkerColour, Qt::DashLine, 1.0);
        rdf_ = Line("Rdf", QStringLiteral("g(r)"), MeasuredColour, Qt::SolidLine);
        Attach(p.chart, core_, rAxis_, rdfAxis_);
        Attach(p.chart, rdf_, rAxis_, rdfAxis_);
        place(p, 1, 0);
    }

    // ---- Mean-square displacement ------------------------------------------------------------
    {
        Panel& p = PanelOf(DistributionChart::Msd) =
            MakePanel("MsdChart", QStringLiteral("Mean-square displacement"), NotYetWarmUp);
        msdTimeAxis_ = LogAxis(QStringLiteral("time"));
        msdAxis_ = LogAxis(QStringLiteral("MSD (length\u00b2)"));
        p.chart->addAxis(msdTimeAxis_, Qt::AlignBottom);
        p.chart->addAxis(msdAxis_, Qt::AlignLeft);
        SetDecades(msdTimeAxis_, NAN, NAN);
        SetDecades(msdAxis_, NAN, NAN);
        // On two logarithmic axes a power of t is a straight line whose slope is the exponent: 2
        // for the ballistic guide and 1 for the diffusive one. The measured points can be compared
        // with both by eye.
        ballistic_ = Line("Ballistic", QStringLiteral("ballistic 2T t\u00b2"), MarkerColour,
                          Qt::DashLine, 1.0);
        diffusive_ =
            Line("Diffusive", QStringLiteral("diffusive 4D t"), GuideColour, Qt::DashLine, 1.0);
        msd_ = Points("Msd", QStringLiteral("measured \u00b1 error"));
        Attach(p.chart, ballistic_, msdTimeAxis_, msdAxis_);
        Attach(p.chart, diffusive_, msdTimeAxis_, msdAxis_);
        Attach(p.chart, msd_, msdTimeAxis_, msdAxis_);
        msdBars_ = new ChartMarks(p.chart, msd_, MeasuredColour, CapHalfWidth);

        msdNote_ = new QLabel(
            QStringLiteral("D is the slope over the window nearest ten Enskog mean free "
                           "times, whatever the run's length; in two dimensions longer windows "
                           "read slowly more (D(t), right)."),
            this);
        msdNote_->setObjectName(QStringLiteral("MsdNote"));
        msdNote_->setWordWrap(true);
        msdNote_->setFont(SansSerifFont(10));
        // This cell is built by hand as well, for the note that goes under the readout.
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        cell->addWidget(p.view, 1);
        cell->addWidget(p.readout);
        cell->addWidget(msdNote_);
        grid->addLayout(cell, 1, 1);
    }
    // ---- D(t) -----------------------------------------------------------------------------
    {
        Panel& p = PanelOf(DistributionChart::Diffusion) =
            MakePanel("DiffusionChart", QStringLiteral("Self-diffusion D(t)"), NotYetWarmUp);
        diffusionTimeAxis_ = LogAxis(QStringLiteral("time scale t"));
        diffusionAxis_ = TitledValueAxis(QStringLiteral("D (length\u00b2/time)"));
        p.chart->addAxis(diffusionTimeAxis_, Qt::AlignBottom);
        p.chart->addAxis(diffusionAxis_, Qt::AlignLeft);
        SetDecades(diffusionTimeAxis_, NAN, NAN);
        enskog_ = Line("Enskog", QStringLiteral("Enskog's D"), TheoryColour, Qt::DashLine);
        // Becomes a vertical line at the time scale from which the reported D is taken;
        // RefreshDiffusion gives it its two ends.
        reportedAt_ =
            Line("DiffusionReported", QStringLiteral("D reported"), MarkerColour, Qt::DotLine, 1.0);
        diffusion_ = Points("Diffusion", QStringLiteral("D(t) \u00b1 error"));
        Attach(p.chart, enskog_, diffusionTimeAxis_, diffusionAxis_);
        Attach(p.chart, reportedAt_, diffusionTimeAxis_, diffusionAxis_);
        Attach(p.chart, diffusion_, diffusionTimeAxis_, diffusionAxis_);
        diffusionBars_ = new ChartMarks(p.chart, diffusion_, MeasuredColour, CapHalfWidth);
        place(p, 1, 2);
    }
    // Equal stretches for rows and columns keep the six charts the same size where there is room,
    // whatever the length of their readouts.
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);

    // Shown, the window refreshes at once and then whenever the run has changed.
    new RefreshWhileShown(*this, RefreshMilliseconds, [this](bool shown) {
        if (shown || changed_)
            Refresh();
    });
    // The slots only raise a flag. However many cycles end between two calls of the refresh
    // callback, the curves are computed once, and while nothing changes they are not computed
    // again.
    const auto changed = [this] { changed_ = true; };
    connect(&session, &Session::CycleEnded, this, changed);
    connect(&session, &Session::RunSetUp, this, changed);
    connect(&session, &Session::RunOpened, this, changed);
    connect(&session, &Session::Intervened, this, changed);

    // Gives the axes their ranges and the readouts their texts before the window is first shown.
    Refresh();
    PlaceWindow(*this,
                {.outer = outerBounds, .beside = session.MainWindow(), .smallest = smallestBounds});
}

// Makes a chart with its view, its "not yet" text and its readout, but without axes or series,
// which the caller adds. The returned Panel holds plain pointers to objects that Qt's parents own,
// so it may be copied freely.
DistributionsWindow::Panel DistributionsWindow::MakePanel(const char* name, const QString& title,
                                                          const QString& notYet) {
    Panel p;
    p.chart = new QChart;
    p.chart->setTitle(title);
    p.chart->setTitleFont(SansSerifFont(TitlePixels, FontStyle::Bold));
    p.chart->setAnimationOptions(QChart::NoAnimation);
    p.chart->setBackgroundRoundness(0);
    p.chart->setMargins(QMargins(2, 2, 6, 2));
    p.chart->layout()->setContentsMargins(0, 0, 0, 0);
    // The legend under the axes' titles, outside the plot area: it never covers a point.
    QLegend* legend = p.chart->legend();
    legend->setAlignment(Qt::AlignBottom);
    legend->setFont(SansSerifFont(LegendPixels));
    legend->setMarkerShape(QLegend::MarkerShapeFromSeries);

    // The view takes ownership of the chart, and the window owns the view.
    p.view = new QChartView(p.chart, this);
    p.view->setObjectName(QString::fromLatin1(name));
    p.view->setRenderHint(QPainter::Antialiasing, true);
    p.view->setMinimumSize(210, 170);
    p.view->setFocusPolicy(Qt::NoFocus);

    // As a child item of the chart the text is placed in the chart's own coordinates, the same
    // ones plotArea uses, and is deleted with it.
    p.notYet = new QGraphicsSimpleTextItem(notYet, p.chart);
    p.notYet->setFont(SansSerifFont(AxisTitlePixels + 1));
    p.notYet->setBrush(NotYetColour);
    p.notYet->setZValue(1001.0);
    // The pointers are copied out because the lambda below outlives this function: capturing the
    // local p by reference would leave it dangling once the panel is returned.
    QGraphicsSimpleTextItem* text = p.notYet;
    QChart* chart = p.chart;
    const auto centre = [text, chart] {
        const QRectF area = chart->plotArea();
        const QRectF bounds = text->boundingRect();
        // An item's position is its top left corner, so half the text's size is taken off the
        // centre of the plot.
        text->setPos(area.center() - QPointF(bounds.width() / 2.0, bounds.height() / 2.0));
    };
    // The plot area moves when the window is resized and also when the axis labels need more or
    // less room, so the text is centred again on each change.
    connect(p.chart, &QChart::plotAreaChanged, this, centre);
    centre();

    p.readout = new QLabel(this);
    // The readout is named after its chart: "SpeedChart" gives "SpeedReadout". A chart name
    // without "Chart" in it would give view and readout the same object name.
    p.readout->setObjectName(
        QString::fromLatin1(name).replace(QStringLiteral("Chart"), QStringLiteral("Readout")));
    p.readout->setWordWrap(true);
    p.readout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return p;
}

// The enumerator's value is the index into panels_, with no bounds check: a new chart needs both
// an enumerator and a slot in the array.
DistributionsWindow::Panel& DistributionsWindow::PanelOf(DistributionChart chart) {
    return panels_[static_cast<std::size_t>(chart)];
}

QChartView& DistributionsWindow::ChartView(DistributionChart chart) const {
    return *panels_[static_cast<std::size_t>(chart)].view;
}

// The bars as ChartMarks has them placed, for the three charts that have such marks. g(r) shows
// its error as a band, and H and the energy show none, so these give an empty list.
QList<std::pair<QPointF, QPointF>> DistributionsWindow::ErrorBars(DistributionChart chart) const {
    switch (chart) {
    case DistributionChart::Speeds:
        return speedBars_->BarPositions();
    case DistributionChart::Msd:
        return msdBars_->BarPositions();
    case DistributionChart::Diffusion:
        return diffusionBars_->BarPositions();
    default:
        return {};
    }
}

// Brings all six charts up to date with the session. The summary is computed once and shared, so
// that the readouts agree with one another. Each Refresh method below writes only to its own
// chart, so their order does not matter.
void DistributionsWindow::Refresh() {
    // Cleared before the work, so that a change signalled while the charts are being filled still
    // leads to another refresh.
    changed_ = false;
    const md2d::SimulationState& s = session_.State();
    const md2d::StructureSummary summary = md2d::SummarizeStructure(s);
    RefreshSpeeds(s, summary);
    RefreshH(s, summary);
    RefreshRdf(s, summary);
    RefreshMsd(s, summary);
    RefreshEnergy(s);
    RefreshDiffusion(s, summary);
}

// Readies the window for being drawn without being on the screen. A widget that is not shown has
// not had its style and layout brought up to date, so both are forced here. The Refresh comes
// first because the wrapped readout texts decide how much height the charts get.
void DistributionsWindow::PrepareForPicture() {
    Refresh();
    if (!isVisible()) {
        ensurePolished();
        layout()->activate();
    }
}

namespace {

// The separator follows the system's locale, not the default QLocale of the program.
char Separator() { return DecimalSeparatorOf(QLocale::system()); }

}  // namespace

// Splits one curve into three sets: theory, measured points and error bars. Each is filtered by
// its own test, so a bin may appear in one and be missing from another.
void DistributionsWindow::RefreshSpeeds(const md2d::SimulationState& s,
                                        const md2d::StructureSummary& summary) {
    const std::vector<md2d::CurvePoint> curve = md2d::SpeedCurve(s);
    QList<QPointF> points, theory;
    QList<ChartMarks::Bar> bars;
    double top = 0.0;
    for (const md2d::CurvePoint& p : curve) {
        if (!Finite(p.X))
            continue;
        // The theory is taken before the measured value is tested, so that its curve also covers
        // the bins without a measurement.
        if (Finite(p.Reference)) {
            theory.append(QPointF(p.X, p.Reference));
            top = std::max(top, p.Reference);
        }
        if (!Finite(p.Value))
            continue;
        points.append(QPointF(p.X, p.Value));
        top = std::max(top, p.Value);
        // A point whose error is not known yet is drawn without a bar. Where there is one, its
        // upper end counts towards the axis, so that the bar is not cut off.
        if (Finite(p.Error)) {
            bars.append({p.X, p.Value - p.Error, p.Value + p.Error});
            top = std::max(top, p.Value + p.Error);
        }
    }
    SetRange(speedAxis_, 0.0, LargestOf({LastEdge(curve)}, 1.0));
    // Leaves 5 % free above the highest point, theory value or bar end: 0.40 gives an axis up to
    // 0.42.
    SetRange(speedDensityAxis_, 0.0, top > 0.0 ? top * 1.05 : 1.0);
    // replace swaps the whole list at once and signals one change, where appending would signal
    // for each point.
    maxwellBoltzmann_->replace(theory);
    speeds_->replace(points);
    speedBars_->SetBars(bars);

    const char separator = Separator();
    Panel& p = PanelOf(DistributionChart::Speeds);
    // Depends on the measured points alone: a theory curve without measurements still counts as
    // "not yet".
    p.notYet->setVisible(points.isEmpty());
    p.chart->setTitle(Finite(summary.MaxwellBoltzmannChi2)
                          ? QStringLiteral("Speeds: \u03c7\u00b2/dof = %1 over %2 bins")
                                .arg(Number(summary.MaxwellBoltzmannChi2, 3, separator))
                                .arg(summary.Chi2Bins)
                          : QStringLiteral("Speeds: \u03c7\u00b2/dof not yet"));
    // In a dilute fluid the velocities are sampled every few cycles (they change little from
    // one cycle to the next): say how many cycles the histogram holds, of how many measured.
    const std::int64_t sampled = s.Structure.Speed[0].Count();
    const int cadence = md2d::StructureCadence(s);
    const QString cycles = cadence > 1 ? QStringLiteral("%1, one in %2 of the %3 measured")
                                             .arg(sampled)
                                             .arg(cadence)
                                             .arg(summary.Accumulated)
                                       : QString::number(summary.Accumulated);
    p.readout->setText(
        QStringLiteral("Maxwell\u2013Boltzmann at the velocities' temperature T = K/N = %1; "
                       "\u03c7\u00b2/dof near 1 when the speeds follow it. Cycles in the "
                       "histogram: %2.")
            .arg(Number(summary.VelocityTemperature, 5, separator))
            .arg(cycles));
}

// Draws H against time on whichever time axis the check box selects. The series must already be
// attached to that axis, which SetHLogTime sees to; here only its range and the data are set.
void DistributionsWindow::RefreshH(const md2d::SimulationState& s,
                                   const md2d::StructureSummary& summary) {
    const bool logarithmic = hLogTime_->isChecked();
    const std::vector<md2d::HPoint> curve = md2d::HTheoremCurve(s);
    QList<QPointF> points;
    // Starting from the equilibrium value keeps the dashed line inside the vertical range even
    // while the curve is far from it. If that value is not finite, the first point takes its
    // place.
    double low = summary.HEquilibrium;
    double high = summary.HEquilibrium;
    double first = NAN;
    double last = 0.0;
    for (const md2d::HPoint& p : curve) {
        if (!Finite(p.Time) || !Finite(p.H))
            continue;
        if (logarithmic && !(p.Time > 0.0))
            continue;  // no place on a logarithmic axis
        points.append(QPointF(p.Time, p.H));
        low = Finite(low) ? std::min(low, p.H) : p.H;
        high = Finite(high) ? std::max(high, p.H) : p.H;
        // The earliest time drawn; the logarithmic axis needs it for its lower end, as it cannot
        // begin at 0.
        first = Finite(first) ? std::min(first, p.Time) : p.Time;
        last = std::max(last, p.Time);
    }
    const double right = last > 0.0 ? last : 1.0;
    double left = 0.0;
    if (logarithmic) {
        // The left end is read back because SetDecades rounds it down. Times from 0.4 to 350 give
        // an axis from 0.1 to 1000, and the equilibrium line then starts at 0.1 and ends with the
        // curve at 350.
        SetDecades(hLogTimeAxis_, first, right);
        left = hLogTimeAxis_->min();
    } else {
        SetRange(hTimeAxis_, 0.0, right);
    }
    if (Finite(low) && Finite(high)) {
        const auto [y0, y1] = PaddedRange(
            low, high, PanelOf(DistributionChart::HTheorem).chart->plotArea().height(), 8.0);
        SetRange(hAxis_, y0, y1);
    } else {
        // Reached only when there is neither a finite point nor a finite equilibrium value, since
        // either one sets both low and high.
        SetRange(hAxis_, -2.0, 0.0);
    }
    h_->replace(points);
    if (Finite(summary.HEquilibrium))
        hEquilibrium_->replace(
            {QPointF(left, summary.HEquilibrium), QPointF(right, summary.HEquilibrium)});
    else
        hEquilibrium_->clear();

    const char separator = Separator();
    Panel& p = PanelOf(DistributionChart::HTheorem);
    p.notYet->setVisible(points.isEmpty());
    p.readout->setText(
        QStringLiteral("H after the warm-up = %1; at equilibrium \u2212ln(2\u03c0T) \u2212 1 = %2. "
                       "H falls to it from the set-up and stays there.")
            .arg(WithError(summary.H.Mean, summary.H.Error, separator),
                 Number(summary.HEquilibrium, 5, separator)));
}

// Moves both series of the H chart to the chosen time axis and leaves them empty. The checks on
// the attached axes make a repeated call harmless, as in the constructor, where the choice may
// already hold.
void DistributionsWindow::SetHLogTime(bool logarithmic) {
    // The two axis classes share only a base class, so one operand is cast to it to give the
    // conditional expression a common type.
    QAbstractAxis* from = logarithmic ? static_cast<QAbstractAxis*>(hTimeAxis_) : hLogTimeAxis_;
    QAbstractAxis* to = logarithmic ? static_cast<QAbstractAxis*>(hLogTimeAxis_) : hTimeAxis_;
    // Emptied first: a time of 0 has no place on the logarithmic axis. Refresh fills them.
    for (QLineSeries* series : {h_, hEquilibrium_}) {
        series->clear();
        // Detached before the other axis is attached: Qt Charts gives axes of the same orientation
        // on one series the same range, which would tie the linear axis to the logarithmic one.
        if (series->attachedAxes().contains(from))
            series->detachAxis(from);
        if (!series->attachedAxes().contains(to))
            series->attachAxis(to);
    }
    // The unused axis is only hidden and stays in the chart, ready for the next toggle.
    from->setVisible(false);
    to->setVisible(true);
}

void DistributionsWindow::RefreshEnergy(const md2d::SimulationState& s) {
    // Each logged cycle's total energy at its time since the set-up, cycle * 20 dt. A long run
    // is drawn in buckets of cycles, each by its lowest and its highest energy in the order
    // they came, so that the line keeps the width of the energy's swings in EnergyPoints
    // points at most.
    const md2d::CycleLog& log = session_.LoggedCycles();
    const double cycleTime = md2d::StepsPerCycle * s.TimeStep;
    const std::size_t size = log.Size();
    // Each bucket yields up to two points, so there may be at most EnergyPoints / 2 = 1000
    // buckets, and the division rounds up to ensure it. 1000 cycles give buckets of 1; 2500 give
    // (2500 + 999) / 1000 = 3, hence 834 buckets and at most 1668 points. The lower limit of 1
    // matters only for an empty log.
    const std::size_t bucket =
        std::max<std::size_t>(1, (size + EnergyPoints / 2 - 1) / (EnergyPoints / 2));
    QList<QPointF> points;
    double low = NAN, high = NAN, last = NAN;
    const auto at = [&](std::size_t i) {
        const md2d::CycleLog::Entry& entry = log.At(i);
        return QPointF(static_cast<double>(entry.Cycle) * cycleTime, entry.Measured.Energy);
    };
    // Adds one logged cycle to the line and widens the energy range by it. The calls below come in
    // rising order of index, so `last` ends as the time of the last point drawn, where the axis
    // stops.
    const auto add = [&](std::size_t i) {
        const QPointF p = at(i);
        points.append(p);
        low = Finite(low) ? std::min(low, p.y()) : p.y();
        high = Finite(high) ? std::max(high, p.y()) : p.y();
        last = p.x();
    };
    for (std::size_t start = 0; start < size; start += bucket) {
        const std::size_t end = std::min(size, start + bucket);
        // `end` is not an index within the bucket, so it serves as the mark for "none found yet".
        std::size_t lowest = end, highest = end;
        for (std::size_t i = start; i < end; ++i) {
            const QPointF p = at(i);
            if (!Finite(p.x()) || !Finite(p.y()))
                continue;
            // The comparisons are strict, so the first of several equal energies is kept. In a
            // bucket of equal energies lowest and highest are therefore the same entry, and one
            // point is drawn.
            if (lowest == end || p.y() < at(lowest).y())
                lowest = i;
            if (highest == end || p.y() > at(highest).y())
                highest = i;
        }
        // A bucket without a finite energy adds nothing, and the line runs straight from the
        // bucket before it to the one after.
        if (lowest == end)
            continue;
        // The earlier of the two goes first so that the line does not run back in time. Energies
        // 5, 9, 3, 7 have their highest at index 1 and their lowest at index 2, so 9 is added and
        // then 3.
        add(std::min(lowest, highest));
        if (highest != lowest)
            add(std::max(lowest, highest));
    }
    SetRange(energyTimeAxis_, 0.0, Finite(last) && last > 0.0 ? last : 1.0);
    if (Finite(low) && Finite(high)) {
        const auto [y0, y1] = PaddedRange(
            low, high, PanelOf(DistributionChart::Energy).chart->plotArea().height(), 8.0);
        SetRange(energyAxis_, y0, y1);
    } else {
        SetRange(energyAxis_, 0.0, 100.0);
    }
    energy_->replace(points);

    const char separator = Separator();
    const md2d::RunSummary summary = md2d::Summarize(s);
    Panel& p = PanelOf(DistributionChart::Energy);
    p.notYet->setVisible(points.isEmpty());
    // "E now" is the newest log entry, asked for only when the log holds one. The mean and the
    // drift come from the run's summary instead, not from the points drawn above.
    QString text = QStringLiteral("E now = %1; after the warm-up %2; drift %3 energy/time.")
                       .arg(Number(size > 0 ? log.Last().Measured.Energy : NAN, 6, separator),
                            WithError(summary.Energy.Mean, summary.Energy.Error, separator),
                            Number(summary.EnergyDrift, 3, separator));
    text += QStringLiteral(" The main window's chart shows 0 to 100 only.");
    p.readout->setText(text);
}

void DistributionsWindow::RefreshRdf(const md2d::SimulationState& s,
                                     const md2d::StructureSummary& summary) {
    const std::vector<md2d::CurvePoint> curve = md2d::RdfCurve(s);
    QList<QPointF> points, upper, lower;
    double top = 0.0;
    for (const md2d::CurvePoint& p : curve) {
        if (!Finite(p.X) || !Finite(p.Value))
            continue;
        points.append(QPointF(p.X, p.Value));
        top = std::max(top, p.Value);
        // The two edges of the band are filled in pairs, so they share the same X values. Points
        // without a known error are on the curve but not in the band.
        if (Finite(p.Error)) {
            upper.append(QPointF(p.X, p.Value + p.Error));
            lower.append(QPointF(p.X, p.Value - p.Error));
            top = std::max(top, p.Value + p.Error);
        }
    }
    // g(r) runs to 1 far out: the axis holds at least 1.2.
    const double height = std::max(top * 1.05, 1.2);
    SetRange(rAxis_, 0.0, LargestOf({LastEdge(curve)}, 2.0 * md2d::HardCoreDistance));
    SetRange(rdfAxis_, 0.0, height);
    rdfUpper_->replace(upper);
    rdfLower_->replace(lower);
    rdf_->replace(points);
    // The core's edge goes with the curve, clear of the "not yet" in the middle of an empty chart.
    if (points.isEmpty())
        core_->clear();
    else
        core_->replace(
            {QPointF(md2d::HardCoreDistance, 0.0), QPointF(md2d::HardCoreDistance, height)});

    const char separator = Separator();
    Panel& p = PanelOf(DistributionChart::Rdf);
    p.notYet->setVisible(points.isEmpty());
    p.readout->setText(
        QStringLiteral("contact value g(3+) = %1; pressure from g(r) = %2 (Z = %3)")
            .arg(WithError(summary.ContactValue.Mean, summary.ContactValue.Error, separator),
                 WithError(summary.PressureRdf.Mean, summary.PressureRdf.Error, separator),
                 WithError(summary.CompressibilityRdf.Mean, summary.CompressibilityRdf.Error,
                           separator)));
}

// Goes through the curve twice: first to collect the points and the extent of the axes, then, with
// the axes set, to make the error bars, whose lower ends may have to be cut at the bottom of the
// axis.
void DistributionsWindow::RefreshMsd(const md2d::SimulationState& s,
                                     const md2d::StructureSummary& summary) {
    const std::vector<md2d::CurvePoint> curve = md2d::MsdCurve(s);
    QList<QPointF> points;
    // Keeps the smallest and the largest value seen. NaN marks it as still empty, and SetDecades
    // turns that into its default decade.
    struct Extent {
        double low = NAN, high = NAN;
        void Hold(double x) {
            low = Finite(low) ? std::min(low, x) : x;
            high = Finite(high) ? std::max(high, x) : x;
        }
    } times, values;
    // Only positive values have a place on logarithmic axes.
    for (const md2d::CurvePoint& p : curve) {
        if (!(Finite(p.X) && p.X > 0.0 && Finite(p.Value) && p.Value > 0.0))
            continue;
        points.append(QPointF(p.X, p.Value));
        times.Hold(p.X);
        values.Hold(p.Value);
        if (Finite(p.Error)) {
            values.Hold(p.Value + p.Error);
            // A lower end at or below zero has no logarithm and must stay out of the extent, or
            // SetDecades would fall back to 1 to 10 and lose the data.
            if (p.Value - p.Error > 0.0)
                values.Hold(p.Value - p.Error);
        }
    }
    SetDecades(msdTimeAxis_, times.low, times.high);
    SetDecades(msdAxis_, values.low, values.high);
    // The bars once the range is known: a lower end at or below zero ends at the axis.
    QList<ChartMarks::Bar> bars;
    // The same conditions as in the first loop, so that each bar belongs to a drawn point. A value
    // of 0.02 ± 0.05 alone gives an axis from 0.01 to 0.1: its lower end, -0.03, is raised to 0.01
    // and its upper end stays at 0.07.
    for (const md2d::CurvePoint& p : curve)
        if (Finite(p.X) && p.X > 0.0 && Finite(p.Value) && p.Value > 0.0 && Finite(p.Error))
            bars.append({p.X, std::max(p.Value - p.Error, msdAxis_->min()), p.Value + p.Error});
    msd_->replace(points);
    msdBars_->SetBars(bars);

    // The guides over the whole time axis, evenly spaced in its logarithm.
    const double t0 = msdTimeAxis_->min();
    const double t1 = msdTimeAxis_->max();
    // Samples coefficient * t^power over the time axis. It gives no line on an empty chart, or for
    // a coefficient that is unknown or not positive and so has no place on a logarithmic axis. The
    // guides do not take part in the axis ranges and may leave the plot.
    const auto guide = [&](double coefficient, double power) {
        QList<QPointF> line;
        if (points.isEmpty() || !Finite(coefficient) || !(coefficient > 0.0))
            return line;
        for (int i = 0; i <= GuideSamples; ++i) {
            // Equal steps in the exponent: from 0.01 to 100 the ratio is 10000, so the middle
            // sample, i = 16, lies at 0.01 * 10000^0.5 = 1.
            const double t = t0 * std::pow(t1 / t0, static_cast<double>(i) / GuideSamples);
            line.append(QPointF(t, coefficient * std::pow(t, power)));
        }
        return line;
    };
    // In two dimensions with unit mass, <v^2> = 2 T: the MSD of free flight is 2 T t^2.
    ballistic_->replace(guide(2.0 * summary.VelocityTemperature, 2.0));
    // In two dimensions the mean-square displacement of diffusion is 4 D t. While D is unknown the
    // coefficient is NaN and the guide stays empty.
    diffusive_->replace(guide(4.0 * summary.Diffusion.Mean, 1.0));

    const char separator = Separator();
    Panel& p = PanelOf(DistributionChart::Msd);
    p.notYet->setVisible(points.isEmpty());
    QString text = QStringLiteral("self-diffusion D = ") +
                   WithError(summary.Diffusion.Mean, summary.Diffusion.Error, separator);
    if (Finite(summary.Diffusion.Mean))
        text += QStringLiteral(" length\u00b2/time");
    if (Finite(summary.DiffusionTime))
        text += QStringLiteral(" at time %1").arg(Number(summary.DiffusionTime, 4, separator));
    text += QStringLiteral("; Enskog's D of hard discs = %1")
                .arg(Number(summary.DiffusionEnskog, 4, separator));
    p.readout->setText(text);
}

void DistributionsWindow::RefreshDiffusion(const md2d::SimulationState& s,
                                           const md2d::StructureSummary& summary) {
    const std::vector<md2d::CurvePoint> curve = md2d::DiffusionCurve(s);
    QList<QPointF> points;
    QList<ChartMarks::Bar> bars;
    // Starting low at 0 keeps zero on the axis; only a negative value or bar end takes it lower.
    // `high` starts as NaN because an empty chart has no top yet. With low 0 and high 2.5 the axis
    // reaches 2.5 * 1.08 = 2.7.
    double first = NAN, last = NAN, low = 0.0, high = NAN;
    const auto hold = [&](double y) { high = Finite(high) ? std::max(high, y) : y; };
    // Only positive time scales have a place on the logarithmic axis.
    for (const md2d::CurvePoint& p : curve) {
        // Unlike in RefreshMsd, a value at or below zero is kept, because the vertical axis here
        // is linear. For the same reason the bars need no clipping and can be made in this one
        // pass.
        if (!(Finite(p.X) && p.X > 0.0 && Finite(p.Value)))
            continue;
        points.append(QPointF(p.X, p.Value));
        first = Finite(first) ? std::min(first, p.X) : p.X;
        last = Finite(last) ? std::max(last, p.X) : p.X;
        low = std::min(low, p.Value);
        hold(p.Value);
        if (Finite(p.Error)) {
            bars.append({p.X, p.Value - p.Error, p.Value + p.Error});
            low = std::min(low, p.Value - p.Error);
            hold(p.Value + p.Error);
        }
    }
    // Enskog's value widens the axis and is drawn only together with measured points, so that an
    // empty chart keeps its default range and shows nothing but its "not yet".
    const bool enskog = !points.isEmpty() && Finite(summary.DiffusionEnskog);
    if (enskog)
        hold(summary.DiffusionEnskog);
    SetDecades(diffusionTimeAxis_, first, last);
    // From 0, so that D's rise with time is seen against its size.
    SetRange(diffusionAxis_, low, Finite(high) && high > low ? low + (high - low) * 1.08 : 1.0);
    diffusion_->replace(points);
    diffusionBars_->SetBars(bars);
    // Taken after SetDecades, so that the line for Enskog's D crosses the whole plot and not just
    // the span of the points.
    const double t0 = diffusionTimeAxis_->min();
    const double t1 = diffusionTimeAxis_->max();
    if (enskog)
        enskog_->replace(
            {QPointF(t0, summary.DiffusionEnskog), QPointF(t1, summary.DiffusionEnskog)});
    else
        enskog_->clear();
    // The line runs from the bottom to the top of the vertical axis, so that axis must have its
    // range before this point. Without a positive reported time there is no place for it on the
    // logarithmic axis.
    if (!points.isEmpty() && Finite(summary.DiffusionTime) && summary.DiffusionTime > 0.0)
        reportedAt_->replace({QPointF(summary.DiffusionTime, diffusionAxis_->min()),
                              QPointF(summary.DiffusionTime, diffusionAxis_->max())});
    else
        reportedAt_->clear();

    const char separator = Separator();
    Panel& p = PanelOf(DistributionChart::Diffusion);
    p.notYet->setVisible(points.isEmpty());
    QString text = QStringLiteral("D = ") +
                   WithError(summary.Diffusion.Mean, summary.Diffusion.Error, separator);
    if (Finite(summary.DiffusionTime))
        text += QStringLiteral(" at t = %1").arg(Number(summary.DiffusionTime, 4, separator));
    text += QStringLiteral("; Enskog's D = %1. In two dimensions D(t) keeps rising as ln t: the "
                           "velocities' correlation decays as 1/t.")
                .arg(Number(summary.DiffusionEnskog, 4, separator));
    p.readout->setText(text);
}

}  // namespace md2d::ui
