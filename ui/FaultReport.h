// The error box that reports a command's fault, and the hold that keeps a fault repeating
// cycle after cycle from burying the user under boxes.
//
// A box is modal: while it is open the program keeps serving events (the step timer among
// them), so without the hold a fault that comes back every 1 ms cycle would open box after box.
// The rules:
//   - while a box is open, no further box opens (and the step timer runs no cycle: TForm1
//     asks BoxOpen());
//   - after a box has been dismissed, a step cycle that fails with the same message is not
//     reported again until a cycle completes or the user gives a command;
//   - a fault of a command the user gave is always reported.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace md2d::ui {

class FaultReport {
public:
    enum class Source { UserCommand, StepCycle };

    // Shows the box modally and returns when it is dismissed.
    using ShowBox = std::function<void(QWidget* parent, const QString& text)>;

    // The box: critical icon, one OK button, caption "md2d", centred on `parent`.
    static void ShowErrorBox(QWidget* parent, const QString& text);

    explicit FaultReport(QWidget* parent, ShowBox show = &FaultReport::ShowErrorBox);

    // The window the box is centred on.
    void SetParent(QWidget* parent) { parent_ = parent; }

    bool BoxOpen() const { return boxOpen_; }

    // `message` is the fault's message without its full stop; the box appends one.
    void Report(const QString& message, Source source);

    // Either releases the hold, so the next fault is reported whatever it is.
    void CycleCompleted() { heldMessage_.reset(); }
    void CommandGiven() { heldMessage_.reset(); }

private:
    QWidget* parent_;
    ShowBox show_;
    bool boxOpen_ = false;
    std::optional<QString> heldMessage_;  // the last reported message, until released
};

}  // namespace md2d::ui
