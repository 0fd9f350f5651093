#include "PressureOverlay.h"

#include "Fonts.h"
#include "References.h"
#include "ScatterChart.h"
#include "Session.h"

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

}  // namespace

// Vertical bars from P - error to P + error with short caps, drawn over the plot area.
class ErrorBarsItem final : public QGraphicsItem {
public:
    ErrorBarsItem(QChart* chart, QScatterSeries* series)
        : QGraphicsItem(chart), chart_(chart), series_(series) {
        setZValue(1000.0);  // over the series
    }

    void SetPoints(const QList<PressureOverlay::Point>& points) {
        points_ = points;
        update();
    }
    void AreaChanged() {
        prepareGeometryChange();
        update();
    }

    QList<std::pair<QPointF, QPointF>> Bars() const {
        QList<std::pair<QPointF, QPointF>> bars;
        for (const PressureOverlay::Point& p : points_) {
            if (!std::isfinite(p.error) || !std::isfinite(p.pressure))
                continue;
            bars.append(
                {chart_->mapToPosition(QPointF(p.temperature, p.pressure - p.error), series_),
                 chart_->mapToPosition(QPointF(p.temperature, p.pressure + p.error), series_)});
        }
        return bars;
    }

    QRectF boundingRect() const override { return chart_->plotArea(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        painter->setClipRect(chart_->plotArea());
        painter->setPen(QPen(PhysicalColour, 1.0));
        for (const auto& [low, high] : Bars()) {
            painter->drawLine(low, high);
            painter->drawLine(low - QPointF(CapHalfWidth, 0), low + QPointF(CapHalfWidth, 0));
            painter->drawLine(high - QPointF(CapHalfWidth, 0), high + QPointF(CapHalfWidth, 0));
        }
    }

private:
    QChart* chart_;
    QScatterSeries* series_;
    QList<PressureOverlay::Point> points_;
};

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
    physical_->setName(QStringLiteral("virial P \u00b1 error (right)"));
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
    idealGas_ = curve("IdealGas", "ideal gas n T", IdealGasColour, Qt::DashLine);
    lowDensity_ = curve("LowDensity", "low-density virial", LowDensityColour, Qt::SolidLine);
    hardDiscs_ = curve("HardDiscs", "hard discs Z n T", HardDiscColour, Qt::DashDotLine);

    axis_ = new QValueAxis(this);
    axis_->setObjectName(QStringLiteral("PressureAxis"));
    axis_->setLabelsFont(WindowFont());
    axis_->setLabelFormat(QStringLiteral("%g"));
    axis_->setLabelsColor(PhysicalColour);
    axis_->setLinePenColor(PhysicalColour);
    axis_->setGridLineVisible(false);
    axis_->setTitleVisible(false);
    axis_->setTickType(QValueAxis::TicksDynamic);
    axis_->setTickAnchor(0.0);

    bars_ = new ErrorBarsItem(chart, physical_);
    bars_->setVisible(false);
    connect(chart, &QChart::plotAreaChanged, this, [this] {
        bars_->AreaChanged();
        FitPressureAxis();
        PlaceLegend();
    });
    connect(axis_, &QValueAxis::rangeChanged, this, [this] { bars_->update(); });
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
    if (shown) {
        chart->addAxis(axis_, Qt::AlignRight);
        ForEachSeries(idealGas_, lowDensity_, hardDiscs_, physical_, [&](QXYSeries* series) {
            chart->addSeries(series);
            series->attachAxis(view_.HorizontalAxis());
            series->attachAxis(axis_);
        });
        view_.Series()->setName(QStringLiteral("wall flux P (left)"));
        legend->setFont(SansSerifFont(9));
        legend->setMarkerShape(QLegend::MarkerShapeFromSeries);
        legend->setAlignment(Qt::AlignLeft);  // one entry a line
        legend->detachFromChart();
        legend->setBackgroundVisible(true);
        legend->layout()->getContentsMargins(&legendMargins_[0], &legendMargins_[1],
                                             &legendMargins_[2], &legendMargins_[3]);
        legend->layout()->setContentsMargins(3.0, 2.0, 3.0, 2.0);
        legend->setBrush(QColor(255, 255, 255, 210));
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
        ForEachSeries(idealGas_, lowDensity_, hardDiscs_, physical_, [&](QXYSeries* series) {
            // removeSeries hands the series back to its caller: this overlay keeps them.
            chart->removeSeries(series);
            series->setParent(this);
        });
        chart->removeAxis(axis_);
        axis_->setParent(this);
        view_.SetExtraHorizontal(std::nullopt);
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
        points_.append({r.Temperature, r.Pressure, r.PressureError});
        positions.append(QPointF(r.Temperature, r.Pressure));
        temperatures = temperatures ? std::pair(std::min(temperatures->first, r.Temperature),
                                                std::max(temperatures->second, r.Temperature))
                                    : std::pair(r.Temperature, r.Temperature);
    }
    physical_->replace(positions);
    bars_->SetPoints(points_);
    FitPressureAxis();
    view_.SetExtraHorizontal(temperatures);  // resamples the curves when the range moves
    Resample();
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
    // A detached legend lays its entries out in the rectangle it is given, a column at a time,
    // and asks for the size of its largest entry: it gets room for all of them, one above the
    // other. Pressures grow with the temperature, so the plot's lower right corner is free.
    const QRectF area = view_.chart()->plotArea();
    QLegend* legend = view_.chart()->legend();
    QGraphicsLayout* layout = legend->layout();
    layout->invalidate();  // the size hint anew, for the present entries and font
    qreal left, top, right, bottom;
    layout->getContentsMargins(&left, &top, &right, &bottom);
    const QSizeF largest = legend->effectiveSizeHint(Qt::PreferredSize);
    const qreal entry = largest.height() - top - bottom;
    const QSizeF size(largest.width(), entry * legend->markers().size() + top + bottom);
    legend->setGeometry(
        QRectF(area.bottomRight() - QPointF(size.width() + 2.0, size.height() + 2.0), size));
    legend->update();
}

void PressureOverlay::Resample() {
    if (!shown_)
        return;
    const md2d::SimulationState& s = session_.State();
    // The sweep keeps the particle count and the box, so the runs share the present density.
    double n = std::numeric_limits<double>::quiet_NaN();
    if (s.ParticleCount > 0)
        n = md2d::NumberDensity(s.ParticleCount, s.BoxLength);
    QList<QPointF> ideal, low, hard;
    const double high = view_.HorizontalAxis()->max();
    const double low0 = std::max(view_.HorizontalAxis()->min(), 0.0);
    if (std::isfinite(n) && n > 0.0 && high > low0) {
        for (int i = 0; i <= CurveSamples; ++i) {
            const double t = low0 + (high - low0) * i / CurveSamples;
            if (!(t > 0.0))
                continue;  // the low-density pressure needs T > 0
            const md2d::ReferencePressure p = md2d::ReferencePressures(n, t);
            ideal.append(QPointF(t, p.IdealGas));
            if (std::isfinite(p.LowDensity))
                low.append(QPointF(t, p.LowDensity));
            if (std::isfinite(p.HardDiscs))
                hard.append(QPointF(t, p.HardDiscs));
        }
    }
    idealGas_->replace(ideal);
    lowDensity_->replace(low);
    hardDiscs_->replace(hard);
}

QList<std::pair<QPointF, QPointF>> PressureOverlay::BarPositions() const {
    if (bars_ == nullptr || !shown_)
        return {};
    return bars_->Bars();
}

}  // namespace md2d::ui
