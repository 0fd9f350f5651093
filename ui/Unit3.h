// The read-me window: the help text in a memo, and OK to put the window away.
#pragma once

#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace md2d::ui {

class BevelPanel;

class TForm3 : public QWidget {
    Q_OBJECT

public:
    TForm3();  // created hidden

    void Button1Click();  // OK: hides the window

private:
    // The controls, under their numbered names (also their objectName).
    BevelPanel* Panel1;
    QPlainTextEdit* Memo1;  // the help text; the user may edit it
    QPushButton* Button1;   // OK
};

// The 47 lines of the help text, as the memo starts with them.
QStringList ReadMeLines();

}  // namespace md2d::ui
