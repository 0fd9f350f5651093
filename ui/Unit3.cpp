#include "Unit3.h"

#include "BevelPanel.h"
#include "Fonts.h"
#include "WindowBounds.h"
#include "WindowParts.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace md2d::ui {

namespace {

// The count comes second here but first in the QString constructor. A count of 0 gives an empty
// string.
QString Repeated(char character, int count) { return QString(count, QLatin1Char(character)); }

}  // namespace

// Each entry is one line of the memo and carries no line break of its own, since the constructor
// adds those when joining. An empty QString() entry therefore shows as a blank line.
QStringList ReadMeLines() {
    // Spaces at the ends of lines are part of the text.
    const QString rule57 = Repeated('*', 57);
    // One star longer than rule57. The shorter rule is used once, under the heading, and this one
    // after each of the four rows of the title block.
    const QString rule58 = Repeated('*', 58);
    // Runs of padding in the title and name rows are written as counts so that they can be
    // checked: the name row is 12 + 13 + 4 + 33 + 1 = 63 characters. The rows and the star rules
    // differ in length, so their right edges depend on the widths of the font's characters.
    return {
        QStringLiteral("Read Me"),
        rule57,
        // The title row and the name row carry this program's label and name.
        QStringLiteral("*      Program:      Molecular  Dynamics") + Repeated(' ', 13) + '*',
        rule58,
        QStringLiteral("*      Version:          1.0 .1                                     *"),
        rule58,
        QStringLiteral("*      Name:") + Repeated(' ', 13) + QStringLiteral("md2d") +
            Repeated(' ', 33) + '*',
        rule58,
        QStringLiteral("*      Date:               March  29,  2000                  *"),
        rule58,
        QString(),
        QStringLiteral("@@@  Overview"),
        QStringLiteral("*********************"),
        QStringLiteral("     This is the molecular dynamics simulation of a two-dimensional "),
        QStringLiteral("     system of particles interacting via the Lennard-Jones potential. "),
        QStringLiteral("     We pick up periodic boundary condition."),
        QString(),
        QStringLiteral("@@@ INPUT"),
        QStringLiteral("*****************"),
        QStringLiteral("     *  # of Particles :  Default value is 30. "),
        QStringLiteral("     *  Density:    Default value is 0.5."),
        QStringLiteral("     so that we know the volume of system."),
        QStringLiteral("     *   Time Interval:   This is pretty sencitive to the whole "),
        QStringLiteral("simulation.             "),
        QStringLiteral("                                   Default value is 0.005."),
        QStringLiteral("     *    V-max:   Default value is 1.  Can give us the temperature."),
        QStringLiteral("   "),
        QStringLiteral("     (  You can change any one of them)"),
        QStringLiteral(" "),
        QStringLiteral("@@@ OUTPUT"),
        QStringLiteral("********************"),
        QStringLiteral("      *   Total Energy:  Total energy of system. Potential Energy and "),
        QStringLiteral("                                 kenetic energy."),
        QStringLiteral("      *   Volume:    This is 2-dimensional volume."),
        QStringLiteral("      *   Pressure:  Obtain from Computing flux."),
        QStringLiteral("      *   Temperature:   Obtain from average kinetic energy."),
        QStringLiteral("      *   There is \" Total Energy\" Graph to check the total energy of "),
        QStringLiteral("           the system."),
        QStringLiteral("      *   If you press \"P-V Diagram\" button, you can get the state "),
        QStringLiteral("diagram."),
        QStringLiteral("          In this program you can only get the relationship of constant "),
        QStringLiteral("volume."),
        QStringLiteral("   "),
        QStringLiteral("*********"),
        QStringLiteral(
            "      The new version is better than the first version. But it still not  "),
        QStringLiteral("      perfect work.  Too big fluctuation. Hard to find good equilibrium "),
        QStringLiteral("      state. "),
    };
}

// The memo is a child of the panel and the button a child of the window, so their bounds are
// measured from different origins.
TForm3::TForm3() {
    SetUpSecondaryWindow(*this, "Form3", QStringLiteral("Form3"));

    // ---- Layout of the client area: left, top, width, height in pixels --------------------
    const QRect panel1Bounds{8, 16, 329, 641};
    constexpr int panel1Bevel = 4;                // lowered
    // The panel's size less the bevel on both sides: 329 - 2 * 4 = 321 wide and 641 - 2 * 4 = 633
    // high. A change to the panel or its bevel has to be carried over here.
    const QRect memo1Bounds{4, 4, 321, 633};      // within Panel1: its whole client area
    const QRect button1Bounds{16, 664, 129, 32};  // OK, bold 16 px
    // The window's designed outer bounds, frame included: its top edge five pixels above the
    // screen's. It opens moved down onto the screen (PlaceWindow), its title bar reachable.
    const QRect outerBounds{277, -5, 361, 729};
    // ----------------------------------------------------------------------------------------

    Panel1 = new BevelPanel(this, Bevel::Lowered, panel1Bevel);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(panel1Bounds);
    Panel1->SetCaption(QStringLiteral("Panel1"));  // always covered by the memo

    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(memo1Bounds);
    // Long lines wrap at word boundaries; no scroll bars (the text scrolls with the caret).
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Breaks only between words, so a single word wider than the memo is not split, and with the
    // horizontal bar off its end would be cut from view.
    Memo1->setWordWrapMode(QTextOption::WordWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Joining puts a break between lines but none after the last, so the memo does not end in an
    // extra blank line.
    Memo1->setPlainText(ReadMeLines().join(QLatin1Char('\n')));

    Button1 = MakeButton(this, "Button1", QStringLiteral("OK"), SansSerifFont(16, FontStyle::Bold));
    Button1->setGeometry(button1Bounds);

    setTabOrder(Memo1, Button1);
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);

    PlaceWindow(*this, outerBounds);
}

// By Qt's default, close() hides the window and keeps the object, unless the delete-on-close
// attribute is set, so the window can be shown again without rebuilding the text.
void TForm3::Button1Click() { close(); }

}  // namespace md2d::ui
