/*
 * Puts each fault through two tests, an open box and a held message, before handing its text to
 * the replaceable `show_`.
 */
#include "FaultReport.h"

#include "Application.h"

#include <QMessageBox>

namespace md2d::ui {

void FaultReport::ShowErrorBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(ApplicationTitle), text,
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

FaultReport::FaultReport(QWidget* parent, ShowBox show) : parent_(parent), show_(std::move(show)) {}

void FaultReport::Report(const QString& message, Source source) {
    if (boxOpen_)
        return;
    if (source == Source::StepCycle && heldMessage_ == message)
        return;
    // Held before the box runs, so a release during the box is not overwritten.
    heldMessage_ = message;
    boxOpen_ = true;
    // Clears the flag on scope exit, even if `show_` throws.
    struct Closed {
        bool& open;
        ~Closed() { open = false; }
    } closed{boxOpen_};
    show_(parent_, message + QLatin1Char('.'));
}

}  // namespace md2d::ui
