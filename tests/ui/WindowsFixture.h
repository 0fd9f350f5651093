// What the windows' tests share: the program's windows on a fresh simulation state, and a
// watcher that answers error boxes.
#pragma once

#include "Forms.h"
#include "ParticleView.h"
#include "SimulationState.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Readable failure messages for the Qt values the tests compare.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (const QString& text : texts)
        *out << " \"" << text.toStdString() << '"';
    *out << " }";
}
inline void PrintTo(const QRect& r, std::ostream* out) {
    *out << '(' << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ')';
}
inline void PrintTo(const QPointF& p, std::ostream* out) {
    *out << '(' << p.x() << ", " << p.y() << ')';
}
inline void PrintTo(const QColor& c, std::ostream* out) {
    *out << "rgb(" << c.red() << ", " << c.green() << ", " << c.blue() << ')';
}

namespace md2d::ui::test {

// Answers every error box that opens while it lives: notes what the box shows, runs
// `whileOpen` while the box is on screen, then presses OK.
class ErrorBoxWatcher {
public:
    struct Box {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QList<QAbstractButton*>::size_type buttonCount;
        bool hasOk;
    };

    explicit ErrorBoxWatcher(std::function<void()> whileOpen = {})
        : whileOpen_(std::move(whileOpen)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }

    const std::vector<Box>& Boxes() const { return boxes_; }
    QStringList Texts() const {
        QStringList texts;
        for (const Box& box : boxes_)
            texts.append(box.text);
        return texts;
    }

private:
    void Answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        boxes_.push_back({box->icon(), box->windowTitle(), box->text(), box->buttons().size(),
                          box->button(QMessageBox::Ok) != nullptr});
        if (whileOpen_)
            whileOpen_();
        box->button(QMessageBox::Ok)->click();
    }

    std::function<void()> whileOpen_;
    QTimer timer_;
    std::vector<Box> boxes_;
};

// The three windows as start-up creates them, with Form1 shown, on a state fresh as at program
// start.
class WindowsTest : public testing::Test {
protected:
    WindowsTest()
        : state(std::make_unique<md2d::SimulationState>()), forms(std::make_unique<Forms>(*state)),
          form1(forms->Form1), form2(forms->Form2), form3(forms->Form3) {
        form1.show();
    }

    // Types the four inputs (empty: leave as they are) and presses INITIALIZE.
    void Initialize(const char* particles, const char* density = nullptr,
                    const char* timeInterval = nullptr, const char* vmax = nullptr) {
        if (particles)
            form1.Edit1->setText(QString::fromUtf8(particles));
        if (density)
            form1.Edit2->setText(QString::fromUtf8(density));
        if (timeInterval)
            form1.Edit3->setText(QString::fromUtf8(timeInterval));
        if (vmax)
            form1.Edit4->setText(QString::fromUtf8(vmax));
        form1.Button1Click();
    }

    const QImage& Picture() const { return form1.Image1->Picture(); }

    std::unique_ptr<md2d::SimulationState> state;
    std::unique_ptr<Forms> forms;
    TForm1& form1;
    TForm2& form2;
    TForm3& form3;
};

}  // namespace md2d::ui::test
