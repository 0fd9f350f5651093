// What the windows' tests share: the program's windows on a fresh simulation state, and a
// watcher that answers error boxes.
#pragma once

#include "BevelPanel.h"
#include "Forms.h"
#include "ParticleView.h"
#include "ScatterChart.h"
#include "SimulationState.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScatterSeries>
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

// A window's control, found by its object name as a tool that drives the window finds it.
template <typename Control> Control* Find(const QObject& window, const char* name) {
    auto* control = window.findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << "no control named " << name << " in "
                                << window.objectName().toStdString();
    return control;
}

// The main window's controls.
struct MainControls {
    explicit MainControls(const QObject& form1)
        : Panel1(Find<BevelPanel>(form1, "Panel1")), Image1(Find<ParticleView>(form1, "Image1")),
          Chart1(Find<ScatterChartView>(form1, "Chart1")),
          Series1(Chart1 != nullptr ? Chart1->Series() : nullptr),
          MainMenu1(Find<QMenuBar>(form1, "MainMenu1")), Edit1(Find<QLineEdit>(form1, "Edit1")),
          Edit2(Find<QLineEdit>(form1, "Edit2")), Edit3(Find<QLineEdit>(form1, "Edit3")),
          Edit4(Find<QLineEdit>(form1, "Edit4")), Edit5(Find<QLineEdit>(form1, "Edit5")),
          Edit6(Find<QLineEdit>(form1, "Edit6")), Edit7(Find<QLineEdit>(form1, "Edit7")),
          Edit8(Find<QLineEdit>(form1, "Edit8")), Button1(Find<QPushButton>(form1, "Button1")),
          Button2(Find<QPushButton>(form1, "Button2")),
          Button3(Find<QPushButton>(form1, "Button3")),
          Button4(Find<QPushButton>(form1, "Button4")),
          Button6(Find<QPushButton>(form1, "Button6")),
          Button7(Find<QPushButton>(form1, "Button7")), README1(Find<QMenu>(form1, "README1")),
          INTRODUCTION1(Find<QAction>(form1, "INTRODUCTION1")),
          Timer1(Find<QTimer>(form1, "Timer1")) {}

    BevelPanel* Panel1;
    ParticleView* Image1;
    ScatterChartView* Chart1;
    QScatterSeries* Series1;
    QMenuBar* MainMenu1;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;  // the inputs
    QLineEdit *Edit5, *Edit6, *Edit7, *Edit8;  // the outputs
    QPushButton *Button1, *Button2, *Button3, *Button4, *Button6, *Button7;
    QMenu* README1;
    QAction* INTRODUCTION1;
    QTimer* Timer1;
};

// The P-T diagram window's controls.
struct DiagramControls {
    explicit DiagramControls(const QObject& form2)
        : Button1(Find<QPushButton>(form2, "Button1")),
          Chart1(Find<ScatterChartView>(form2, "Chart1")),
          Series1(Chart1 != nullptr ? Chart1->Series() : nullptr),
          Button2(Find<QPushButton>(form2, "Button2")), Timer1(Find<QTimer>(form2, "Timer1")) {}

    QPushButton* Button1;  // EXIT
    ScatterChartView* Chart1;
    QScatterSeries* Series1;
    QPushButton* Button2;  // START
    QTimer* Timer1;
};

// The read-me window's controls.
struct ReadMeControls {
    explicit ReadMeControls(const QObject& form3)
        : Panel1(Find<BevelPanel>(form3, "Panel1")), Memo1(Find<QPlainTextEdit>(form3, "Memo1")),
          Button1(Find<QPushButton>(form3, "Button1")) {}

    BevelPanel* Panel1;
    QPlainTextEdit* Memo1;
    QPushButton* Button1;  // OK
};

// The whole content of a file; empty when there is none.
inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#ifdef MD2D_BATCH
// What md2d-batch prints for `arguments` (the run and the table), expected to succeed.
inline QByteArray BatchTable(const QStringList& arguments) {
    QProcess batch;
    batch.start(QStringLiteral(MD2D_BATCH), arguments + QStringList{QStringLiteral("--quiet")});
    EXPECT_TRUE(batch.waitForFinished(60000));
    EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    return batch.readAllStandardOutput();
}
#endif

// Answers the file dialogs as a user would: each question gets the next of `answers` (empty:
// cancelled), and what the dialog proposed is noted.
struct FileDialogAnswers {
    QStringList answers;
    QStringList proposed;  // the proposed path of a save, the folder of an open
    QStringList filters;

    FileDialogs Dialogs() {
        const auto answer = [this](QWidget*, const QString&, const QString& proposal,
                                   const QString& filter) {
            proposed.append(proposal);
            filters.append(filter);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
        return {.askSave = answer, .askOpen = answer};
    }
};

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

// The windows as start-up creates them, with Form1 shown, on a state fresh as at program
// start; ui1 to ui3 are their controls.
class WindowsTest : public testing::Test {
protected:
    WindowsTest()
        : state(std::make_unique<md2d::SimulationState>()), forms(std::make_unique<Forms>(*state)),
          form1(forms->Main), form2(forms->Diagram), form3(forms->ReadMe), ui1(form1), ui2(form2),
          ui3(form3) {
        form1.show();
    }

    // Types the four inputs (empty: leave as they are) and presses INITIALIZE.
    void Initialize(const char* particles, const char* density = nullptr,
                    const char* timeInterval = nullptr, const char* vmax = nullptr) {
        if (particles)
            ui1.Edit1->setText(QString::fromUtf8(particles));
        if (density)
            ui1.Edit2->setText(QString::fromUtf8(density));
        if (timeInterval)
            ui1.Edit3->setText(QString::fromUtf8(timeInterval));
        if (vmax)
            ui1.Edit4->setText(QString::fromUtf8(vmax));
        form1.Button1Click();
    }

    const QImage& Picture() const { return ui1.Image1->Picture(); }
    const FaultReport& Faults() const { return forms->RunSession.Faults(); }

    std::unique_ptr<md2d::SimulationState> state;
    std::unique_ptr<Forms> forms;
    TForm1& form1;
    TForm2& form2;
    TForm3& form3;
    MainControls ui1;
    DiagramControls ui2;
    ReadMeControls ui3;
};

}  // namespace md2d::ui::test
