// The measurements window: a live table of the run's physical readouts, each with its standard
// error where one exists, its unit (reduced units: energy in epsilon, length in sigma,
// temperature in epsilon / k_B, time in tau = sigma sqrt(m / epsilon)) and a tooltip saying
// what it is and how it is measured.
//
// The table reads the session's state a few times a second while the window is shown, not
// every cycle, so the step timer does not wait for it.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace md2d::ui {

class Session;

class MeasurementsWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int RefreshMilliseconds = 250;

    // Reads `session`'s state; created hidden.
    explicit MeasurementsWindow(const Session& session);

    void Refresh();    // reads the latest summary into the table
    void CopyTable();  // COPY TABLE: the table as tab-separated text on the clipboard

    // The table as tab-separated text, a header row first; a value that is not available is an
    // empty field, numbers as shown.
    QString TableText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableWidget* table_;
    QLabel* modelNote_;        // a box that is not the infinite fluid; hidden when it is
    QLabel* pressureNote_;     // which pressure is the physical one
    QLabel* explanation_;      // what the errors are
    QPushButton* copyButton_;  // COPY TABLE

    const Session& session_;
};

}  // namespace md2d::ui
