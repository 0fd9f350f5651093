/*
 * Shows the sweep's record as a scatter chart of pressure against temperature, read from the
 * session's state and never written to it. START sets a periodic timer going, and each tick
 * rebuilds all the points from the record; an opened run triggers the same rebuild at once. The
 * overlay works on the same chart and is switched separately.
 */
#include "Unit2.h"

#include "Fonts.h"
#include "PressureOverlay.h"
#include "ScatterChart.h"
#include "Session.h"
#include "WindowBounds.h"
#include "WindowParts.h"

#include <QList>
#include <QPointF>
#include <QPushButton>
#include <QScatterSeries>
#include <QTimer>

namespace md2d::ui {

TForm2::TForm2(const Session& session) : session_(session) {
    SetUpSecondaryWindow(*this, "Form2", QStringLiteral("Form2"));

    // ---- Layout of the client area: left, top, width, height in pixels --------------------
    const QRect chart1Bounds{8, 16, 361, 217};
    const QRect button1Bounds{8, 256, 73, 33};    // EXIT
    const QRect button2Bounds{104, 256, 73, 33};  // START
    constexpr int replotMilliseconds = 20000;
    // The window's outer bounds on the screen, frame included.
    const QRect outerBounds{553, 204, 403, 326};
    // ----------------------------------------------------------------------------------------

    const QFont command = SansSerifFont(11, FontStyle::Bold);

    Button1 = MakeButton(this, "Button1", QStringLiteral("EXIT"), command);
    Button1->setGeometry(button1Bounds);

    Chart1 = new ScatterChartView(this, ScatterChartLook{
                                            .title = QStringLiteral("P-T DIAGRAM"),
                                            .titlePixels = 13,
                                            .titleColour = Blue,
                                            .frame = Bevel::Raised,
                                            .frameWidth = 1,
                                            .markerFill = Red,
                                            .fixedVertical = std::nullopt,
                                        });
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setGeometry(chart1Bounds);
    Series1 = Chart1->Series();
    Series1->setObjectName(QStringLiteral("Series1"));

    Button2 = MakeButton(this, "Button2", QStringLiteral("START"), command);
    Button2->setGeometry(button2Bounds);

    // Created stopped; only Button2Click starts it, so until then the chart changes only when a
    // run is opened.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(replotMilliseconds);

    setTabOrder(Button1, Chart1);
    setTabOrder(Chart1, Button2);

    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);

    Chart1->setAccessibleName(QStringLiteral("P-T DIAGRAM chart"));
    Chart1->setAccessibleDescription(QStringLiteral(
        "The sweep's record: each swept run's average pressure against its average temperature."));
    // Takes a reference to the chart, so Chart1 must have been created by now.
    overlay_ = new PressureOverlay(*Chart1, session_);
    // An opened run brings its own record, which is shown at once.
    connect(&session_, &Session::RunOpened, this, &TForm2::Timer1Timer);

    PlaceWindow(*this, outerBounds);
}

void TForm2::Button1Click() { close(); }

// The first replot comes one full period after the press, not at once. QTimer::start on an active
// timer would begin the period afresh, so without the check repeated presses would keep putting
// the replot off.
void TForm2::Button2Click() {
    // Enabling an enabled timer changes nothing: the running period is not restarted.
    if (!Timer1->isActive())
        Timer1->start();
}

void TForm2::Timer1Timer() {
    // All 300 slots, recorded or not: a slot without a record plots at the origin.
    QList<QPointF> points;
    points.reserve(md2d::HistorySlotsUsed);
    const md2d::SimulationState& state = session_.State();
    // Slots are numbered from 1, so element 0 is skipped and the last index read is
    // HistorySlotsUsed itself; the arrays need one element more than that.
    for (int k = 1; k <= md2d::HistorySlotsUsed; ++k)
        points.append(QPointF(state.PTTemperature[k], state.PTPressure[k]));
    // The list is local and not used again, so it is moved rather than copied.
    Chart1->Plot(std::move(points));
}

// Affects the overlay only; the recorded points and the replot timer carry on unchanged.
void TForm2::ShowPhysicalPressure(bool shown) { overlay_->SetShown(shown); }

}  // namespace md2d::ui
