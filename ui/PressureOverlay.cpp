#include "PressureOverlay.h"

#include "Fonts.h"
#include "References.h"
#include "ScatterChart.h"
#include "Session.h"

#include <QChart>
#include <QGraphicsItem>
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
    physical_->setName(QStringLiteral("virial pressure \u00b1 error"));
    physical_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    physical_->setMarkerSize(6);
    physical_->setColor(PhysicalColour);
    physical_->setBorderColor(PhysicalColour);

    const auto curve = [this](const char* name, const char* text, QColor colour,
                              Qt::PenStyle style) {
        auto* series = new QLineSeries(this);
        series->setObjectName(QString::fromLatin1(name));
        series->setName(QString::fromUtf8(text));
        QPen pen(colour, 1.0, style);
        series->setPen(pen);
        return series;
    };
    idealGas_ = curve("IdealGas", "ideal gas n T", IdealGasColour, Qt::DashLine);
    lowDensity_ = curve("LowDensity", "low-density virial", LowDensityColour, Qt::SolidLine);
    hardDiscs_ = curve("HardDiscs", "hard discs Z n T", HardDiscColour, Qt::DashDotLine);

    bars_ = new ErrorBarsItem(chart, physical_);
    bars_->setVisible(false);
    connect(chart, &QChart::plotAreaChanged, this, [this] { bars_->AreaChanged(); });
    connect(view_.VerticalAxis(), &QValueAxis::rangeChanged, this, [this] { bars_->update(); });
    connect(view_.HorizontalAxis(), &QValueAxis::rangeChanged, this, [this] {
        bars_->update();
        Resample();
    });
}

void PressureOverlay::SetShown(bool shown) {
    if (shown == shown_)
        return;
    shown_ = shown;
    QChart* chart = view_.chart();
    if (physical_ == nullptr)
        Build();
    QLegend* legend = chart->legend();
    if (shown) {
        // The curves under the points, the points under the bars.
        for (QXYSeries* series :
             {static_cast<QXYSeries*>(idealGas_), static_cast<QXYSeries*>(lowDensity_),
              static_cast<QXYSeries*>(hardDiscs_), static_cast<QXYSeries*>(physical_)}) {
            chart->addSeries(series);
            series->attachAxis(view_.HorizontalAxis());
            series->attachAxis(view_.VerticalAxis());
        }
        view_.Series()->setName(QStringLiteral("wall flux (P-T record)"));
        legend->setFont(SansSerifFont(9));
        legend->setAlignment(Qt::AlignBottom);
        legend->setMarkerShape(QLegend::MarkerShapeFromSeries);
        legend->show();
        bars_->setVisible(true);
        Refresh();
    } else {
        bars_->setVisible(false);
        legend->hide();
        for (QXYSeries* series :
             {static_cast<QXYSeries*>(idealGas_), static_cast<QXYSeries*>(lowDensity_),
              static_cast<QXYSeries*>(hardDiscs_), static_cast<QXYSeries*>(physical_)}) {
            // removeSeries hands the series back to its caller: this overlay keeps them.
            chart->removeSeries(series);
            series->setParent(this);
        }
        view_.SetExtraExtent(std::nullopt);
    }
}

void PressureOverlay::Refresh() {
    if (!shown_)
        return;
    const md2d::SimulationState& s = session_.State();
    points_.clear();
    QList<QPointF> positions;
    std::optional<ScatterChartView::Extent> extent;
    for (int k = 1; k <= md2d::PhysicalRecordCapacity; ++k) {
        const md2d::PhysicalRecord& r = s.Physics.Records[k];
        if (!r.Written || !std::isfinite(r.Temperature) || !std::isfinite(r.Pressure))
            continue;
        points_.append({r.Temperature, r.Pressure, r.PressureError});
        positions.append(QPointF(r.Temperature, r.Pressure));
        const double error = std::isfinite(r.PressureError) ? r.PressureError : 0.0;
        const ScatterChartView::Extent e{r.Temperature, r.Temperature, r.Pressure - error,
                                         r.Pressure + error};
        if (!extent) {
            extent = e;
        } else {
            extent->minX = std::min(extent->minX, e.minX);
            extent->maxX = std::max(extent->maxX, e.maxX);
            extent->minY = std::min(extent->minY, e.minY);
            extent->maxY = std::max(extent->maxY, e.maxY);
        }
    }
    physical_->replace(positions);
    bars_->SetPoints(points_);
    view_.SetExtraExtent(extent);
    Resample();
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
        const double eta = md2d::PackingFraction(n);
        const double z = eta >= 0.0 && eta < 1.0 ? md2d::HardDiscCompressibility(eta)
                                                 : std::numeric_limits<double>::quiet_NaN();
        for (int i = 0; i <= CurveSamples; ++i) {
            const double t = low0 + (high - low0) * i / CurveSamples;
            if (!(t > 0.0))
                continue;  // the low-density pressure needs T > 0
            const double nt = n * t;
            ideal.append(QPointF(t, nt));
            if (const double p = md2d::LowDensityPressure(n, t); std::isfinite(p))
                low.append(QPointF(t, p));
            if (std::isfinite(z))
                hard.append(QPointF(t, z * nt));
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
