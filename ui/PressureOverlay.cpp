#include "PressureOverlay.h"

#include "ChartMarks.h"
#include "Fonts.h"
#include "Quantities.h"
#include "References.h"
#include "ScatterChart.h"
#include "Session.h"

#include <QAbstractAxis>
#include <QChart>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace md2d::ui {

namespace {

constexpr QColor PhysicalColour{0, 0, 160};
constexpr QColor IdealGasColour{96, 96, 96};
constexpr QColor LowDensityColour{0, 128, 0};
constexpr QColor HardDiscColour{160, 0, 160};
constexpr int CurveSamples = 64;
constexpr double CapHalfWidth = 3.0;  // pixels
// A red cross over the point of a swept run whose energy was not conserved.
constexpr QColor NotConservedColour{210, 0, 0};
constexpr double CrossHalfWidth = 5.0;  // pixels
constexpr int TitlePixels = 10;
constexpr QColor TitleColour{0, 0, 0};
// Pixels between the legend and the chart's lower edge, which the view's bevel covers, and
// between the legend and the horizontal axis' title.
constexpr double LegendBelow = 4.0;
constexpr double LegendAbove = 2.0;

// The axes' titles in md2d's units: a temperature is an energy (k_B = 1), a pressure in two
// dimensions an energy per area. The record's wall flux is the momentum crossing the walls in
// a cycle of 20 steps over one step's time.
QString Titled(const char* name, std::string_view unit, const char* after = "") {
    return QStringLiteral("%1 (%2)%3")
        .arg(QString::fromUtf8(name),
             QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size())),
             QString::fromUtf8(after));
}
const QString TemperatureTitle = Titled("temperature T", md2d::units::Energy);
const QString WallFluxTitle =
    QStringLiteral("wall-flux P:<br>momentum of 20 steps / dt<br>in %1")
        .arg(QString::fromUtf8(md2d::units::Pressure.data(),
                               static_cast<qsizetype>(md2d::units::Pressure.size())));
const QString VirialTitle = Titled("virial P", md2d::units::Pressure);

// How far right the legend's entries reach, in its own coordinates: the union of its visible
// descendants but the group that holds the entries, whose bounds stay those of its first
// layout.
qreal EntriesRight(const QGraphicsItem& legend) {
    qreal right = 0.0;
    QList<QGraphicsItem*> pending = legend.childItems();
    while (!pending.isEmpty()) {
        QGraphicsItem* item = pending.takeLast();
        if (!item->isVisible())
            continue;
        if (item->type() != QGraphicsItemGroup::Type)
            right = std::max(right, item->mapRectToItem(&legend, item->boundingRect()).right());
        pending.append(item->childItems());
    }
    return right;
}

}  // namespace

PressureOverlay::PressureOverlay(ScatterChartView& view, const Session& session)
    : QObject(&view), view_(view), session_(session) {
    connect(&session, &Session::RecordAdded, this, [this] { Refresh(); });
    connect(&session, &Session::RunSetUp, this, [this] { Resample(); });
    connect(&session, &Session::RunOpened, this, [this] { Refresh(); });
}

void PressureOverlay::Build() {
    QChart* chart = view_.chart();
    physical_ = new QScatterSeries(this);
    physical_->setObjectName(QStringLiteral("PhysicalPressure"));
    physical_->setName(QStringLiteral("virial P (right)"));
    physical_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    physical_->setMarkerSize(6);
    physical_->setColor(PhysicalColour);
    physical_->setBorderColor(PhysicalColour);

    const auto curve = [this](const char* name, const char* text, QColor colour,
                              Qt::PenStyle style) {
        auto* series = new QLineSeries(this);
        series->setObjectName(QString::fromLatin1(name));
        series->setName(QString::fromUtf8(text));
        series->setPen(QPen(colour, 1.0, style));
        return series;
    };
    idealGas_ = curve("IdealGas", "ideal gas", IdealGasColour, Qt::DashLine);
    lowDensity_ = curve("LowDensity", "low density", LowDensityColour, Qt::SolidLine);
    hardDiscs_ = curve("HardDiscs", "hard discs", HardDiscColour, Qt::DashDotLine);

    axis_ = new QValueAxis(this);
    axis_->setObjectName(QStringLiteral("PressureAxis"));
    axis_->setLabelsFont(WindowFont());
    axis_->setLabelFormat(QStringLiteral("%g"));
    axis_->setLabelsColor(PhysicalColour);
    axis_->setLinePenColor(PhysicalColour);
    axis_->setGridLineVisible(false);
    axis_->setTitleText(VirialTitle);
    axis_->setTitleFont(SansSerifFont(TitlePixels));
    axis_->setTitleBrush(PhysicalColour);
    axis_->setTitleVisible(true);
    axis_->setTickType(QValueAxis::TicksDynamic);
    axis_->setTickAnchor(0.0);

    bars_ = new ChartMarks(chart, physical_, PhysicalColour, CapHalfWidth);
    bars_->setVisible(false);
    connect(chart, &QChart::plotAreaChanged, this, [this] {
        FitPressureAxis();
        PlaceLegend();
    });
    connect(axis_, &QValueAxis::rangeChanged, this, [this] { bars_->update(); });
    connect(view_.Series(), &QXYSeries::pointsReplaced, this, [this] { HideUnfilledSlots(); });
    connect(view_.HorizontalAxis(), &QValueAxis::rangeChanged, this, [this] {
        bars_->update();
        Resample();
    });
}

namespace {

// The curves under the points, the points under the bars.
template <typename Each>
void ForEachSeries(QXYSeries* a, QXYSeries* b, QXYSeries* c, QXYSeries* d, Each each) {
    for (QXYSeries* series : {a, b, c, d})
        each(series);
}

}  // namespace

void PressureOverlay::SetShown(bool shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    QChart* chart = view_.chart();
    if (physical_ == nullptr)
        Build();
    QLegend* legend = chart->legend();
    QValueAxis* temperatureAxis = view_.HorizontalAxis();
    QValueAxis* fluxAxis = view_.VerticalAxis();
    if (shown) {
        chartMargins_ = chart->margins();
        horizontalTitle_ = TitleOf(*temperatureAxis);
        verticalTitle_ = TitleOf(*fluxAxis);
        temperatureLabels_ = temperatureAxis->labelsVisible();
        seriesName_ = view_.Series()->name();
        const QFont titleFont = SansSerifFont(TitlePixels);
        SetTitle(*temperatureAxis, {TemperatureTitle, true, titleFont, TitleColour});
        SetTitle(*fluxAxis, {WallFluxTitle, true, titleFont, TitleColour});
        // The temperatures get their numbers, which the title's unit goes with.
        temperatureAxis->setLabelsVisible(true);
        chart->addAxis(axis_, Qt::AlignRight);
        ForEachSeries(idealGas_, lowDensity_, hardDiscs_, physical_, [&](QXYSeries* series) {
            chart->addSeries(series);
            series->attachAxis(view_.HorizontalAxis());
            series->attachAxis(axis_);
        });
        view_.Series()->setName(QStringLiteral("wall flux (left)"));
        // The legend sizes its markers anew when their shape changes, after the font it sizes
        // them by: hiding gives it back its own shape, so each showing sizes the new series'.
        legendLook_ = {legend->font(), legend->markerShape(), legend->alignment()};
        legend->setFont(SansSerifFont(9));
        legend->setMarkerShape(QLegend::MarkerShapeFromSeries);
        legend->setAlignment(Qt::AlignLeft);  // a column of entries at a time
        legend->detachFromChart();
        legend->setBackgroundVisible(true);
        legend->layout()->getContentsMargins(&legendMargins_[0], &legendMargins_[1],
                                             &legendMargins_[2], &legendMargins_[3]);
        legend->layout()->setContentsMargins(3.0, 2.0, 3.0, 2.0);
        legend->setBrush(QColor(255, 255, 255));
        legend->setPen(QPen(QColor(160, 160, 160)));
        legend->show();
        bars_->setVisible(true);
        Refresh();
        PlaceLegend();
    } else {
        bars_->setVisible(false);
        legend->hide();
        legend->setBackgroundVisible(false);
        legend->layout()->setContentsMargins(legendMargins_[0], legendMargins_[1],
                                             legendMargins_[2], legendMargins_[3]);
        legend->attachToChart();
        legend->setFont(legendLook_.font);
        legend->setMarkerShape(legendLook_.markerShape);
        legend->setAlignment(legendLook_.alignment);
        ForEachSeries(idealGas_, lowDensity_, hardDiscs_, physical_, [&](QXYSeries* series) {
            // removeSeries hands the series back to its caller: this overlay keeps them.
            chart->removeSeries(series);
            series->setParent(this);
        });
        chart->removeAxis(axis_);
        axis_->setParent(this);
        view_.Series()->setName(seriesName_);
        temperatureAxis->setLabelsVisible(temperatureLabels_);
        SetTitle(*temperatureAxis, horizontalTitle_);
        SetTitle(*fluxAxis, verticalTitle_);
        chart->setMargins(chartMargins_);
        view_.SetExtraHorizontal(std::nullopt);
        HideUnfilledSlots();
    }
}

void PressureOverlay::Refresh() {
    if (!shown_)
        return;
    const md2d::SimulationState& s = session_.State();
    points_.clear();
    QList<QPointF> positions;
    std::optional<std::pair<double, double>> temperatures;
    for (int k = 1; k <= md2d::PhysicalRecordCapacity; ++k) {
        const md2d::PhysicalRecord& r = s.Physics.Records[k];
        if (!r.Written || !std::isfinite(r.Temperature) || !std::isfinite(r.Pressure))
            continue;
        points_.append(
            {r.Temperature, r.Pressure, r.PressureError, s.Physics.Check.RecordNotConserved[k]});
        positions.append(QPointF(r.Temperature, r.Pressure));
        temperatures = temperatures ? std::pair(std::min(temperatures->first, r.Temperature),
                                                std::max(temperatures->second, r.Temperature))
                                    : std::pair(r.Temperature, r.Temperature);
    }
    physical_->replace(positions);
    // Bars from P - error to P + error; a run that did not conserve its energy crossed out, its
    // average meaningless.
    QList<ChartMarks::Bar> bars;
    QList<QPointF> crosses;
    for (const Point& p : points_) {
        if (std::isfinite(p.error) && std::isfinite(p.pressure))
            bars.append({p.temperature, p.pressure - p.error, p.pressure + p.error});
        if (p.notConserved)
            crosses.append(QPointF(p.temperature, p.pressure));
    }
    bars_->SetBars(bars);
    bars_->SetCrosses(crosses, NotConservedColour, CrossHalfWidth);
    FitPressureAxis();
    view_.SetExtraHorizontal(temperatures);  // resamples the curves when the range moves
    Resample();
    HideUnfilledSlots();
}

void PressureOverlay::FitPressureAxis() {
    if (!shown_)
        return;
    double low = 0.0;
    double high = 0.0;
    for (const Point& p : points_) {
        const double error = std::isfinite(p.error) ? p.error : 0.0;
        low = std::min(low, p.pressure - error);
        high = std::max(high, p.pressure + error);
    }
    const auto [y0, y1] = PaddedRange(low, high, view_.chart()->plotArea().height(), 4.0);
    axis_->setRange(y0, y1);
    axis_->setTickInterval(NiceTickInterval(y1 - y0));
}

void PressureOverlay::PlaceLegend() {
    if (!shown_)
        return;
    QChart* chart = view_.chart();
    QLegend* legend = chart->legend();
    QGraphicsLayout* layout = legend->layout();
    layout->invalidate();  // the size hint anew, for the present entries and font
    qreal left, top, right, bottom;
    layout->getContentsMargins(&left, &top, &right, &bottom);
    // The size hint of a detached legend is that of its largest entry; all entries are one
    // line of the same font, so equally high.
    const qreal entry = legend->effectiveSizeHint(Qt::PreferredSize).height() - top - bottom;
    const qsizetype entries = legend->markers().size();
    const qreal width = chart->size().width() - chartMargins_.left() - chartMargins_.right();

    // A detached legend aligned left fills a column from the top and begins the next one where
    // another entry would reach into its bottom margin, which it counts twice: `lines` entries
    // a column in a height of lines entries, the top margin and twice the bottom one.
    QSizeF size;
    for (qsizetype lines = 1; lines <= entries; ++lines) {
        size = QSizeF(width, entry * static_cast<qreal>(lines) + top + 2.0 * bottom);
        legend->setGeometry(QRectF(QPointF(), size));
        layout->setGeometry(QRectF(QPointF(), size));  // lays the entries out now
        const qreal used = EntriesRight(*legend) + right;
        if (used <= width || lines == entries) {
            size.setWidth(std::min(used, width));
            break;
        }
    }
    const QSizeF chartSize = chart->size();
    const QPointF corner(chartMargins_.left() + (width - size.width()) / 2.0,
                         chartSize.height() - LegendBelow - size.height());
    legend->setGeometry(QRectF(corner, size));
    legend->update();

    // The plot area, its axes and their titles end above the legend.
    QMargins margins = chartMargins_;
    margins.setBottom(static_cast<int>(std::ceil(LegendAbove + size.height() + LegendBelow)));
    if (chart->margins() != margins)
        chart->setMargins(margins);
}

PressureOverlay::AxisTitle PressureOverlay::TitleOf(const QAbstractAxis& axis) {
    return {axis.titleText(), axis.isTitleVisible(), axis.titleFont(), axis.titleBrush()};
}

void PressureOverlay::SetTitle(QAbstractAxis& axis, const AxisTitle& title) {
    axis.setTitleText(title.text);
    axis.setTitleFont(title.font);
    axis.setTitleBrush(title.brush);
    axis.setTitleVisible(title.visible);
}

ReferenceCurves SampleReferenceCurves(const md2d::SimulationState& s, double from, double to,
                                      int samples) {
    // The sweep keeps the particle count and the box, so the runs share the present ones.
    double n = std::numeric_limits<double>::quiet_NaN();
    if (s.ParticleCount > 0)
        n = md2d::NumberDensity(s.ParticleCount, s.BoxLength);
    QList<QPointF> ideal, low, hard;
    const double high = to;
    const double low0 = std::max(from, 0.0);
    if (std::isfinite(n) && n > 0.0 && high > low0 && samples > 0) {
        for (int i = 0; i <= samples; ++i) {
            const double t = low0 + (high - low0) * i / samples;
            if (!(t > 0.0))
                continue;  // the low-density pressure needs T > 0
            const md2d::ReferencePressure p =
                md2d::ReferencePressures(s.ParticleCount, s.BoxLength, t);
            ideal.append(QPointF(t, p.IdealGas));
            if (std::isfinite(p.LowDensity))
                low.append(QPointF(t, p.LowDensity));
            if (std::isfinite(p.HardDiscs))
                hard.append(QPointF(t, p.HardDiscs));
        }
    }
    return {std::move(ideal), std::move(low), std::move(hard)};
}

bool RecordSlotFilled(const md2d::SimulationState& s, int k) {
    return k >= 1 && k <= md2d::HistorySlotsUsed && k < s.PTIndex;
}

void PressureOverlay::Resample() {
    if (!shown_)
        return;
    ReferenceCurves curves = SampleReferenceCurves(session_.State(), view_.HorizontalAxis()->min(),
                                                   view_.HorizontalAxis()->max(), CurveSamples);
    idealGas_->replace(curves.idealGas);
    lowDensity_->replace(curves.lowDensity);
    hardDiscs_->replace(curves.hardDiscs);
}

void PressureOverlay::HideUnfilledSlots() {
    QScatterSeries* record = view_.Series();
    record->clearPointsConfiguration(QXYSeries::PointConfiguration::Visibility);
    if (!shown_)
        return;
    // A slot without a record holds (0, 0). The series may be a tick older than the record,
    // so every point at the origin goes but as many as the filled slots hold there (a swept
    // run measured at exactly T = 0, P = 0 keeps its point).
    const md2d::SimulationState& s = session_.State();
    int kept = 0;
    for (int k = 1; k <= md2d::HistorySlotsUsed; ++k)
        kept += RecordSlotFilled(s, k) && s.PTTemperature[k] == 0.0 && s.PTPressure[k] == 0.0;
    const QList<QPointF> points = record->points();
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (points[i] != QPointF(0.0, 0.0))
            continue;
        if (kept > 0)
            --kept;
        else
            record->setPointConfiguration(static_cast<int>(i),
                                          QXYSeries::PointConfiguration::Visibility, false);
    }
}

QList<std::pair<QPointF, QPointF>> PressureOverlay::BarPositions() const {
    if (bars_ == nullptr || !shown_)
        return {};
    return bars_->BarPositions();
}

QList<QPointF> PressureOverlay::CrossPositions() const {
    if (bars_ == nullptr || !shown_)
        return {};
    return bars_->CrossPositions();
}

}  // namespace md2d::ui
