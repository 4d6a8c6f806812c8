#pragma once
// The signal window: three lamps (blue, yellow, red), buttons that light one
// lamp or darken all three, a step through the cycle blue → yellow → red,
// and automatic stepping at the period set on the scroll bar.

#include <cstdint>

#include "classlib/controls/BitBtn.h"
#include "classlib/controls/Button.h"
#include "classlib/controls/Label.h"
#include "classlib/controls/ScrollBar.h"
#include "classlib/controls/Shape.h"
#include "classlib/forms/Form.h"
#include "classlib/nonvisual/Timer.h"

class TForm1 : public classlib::TForm {
public:
    // The class library's names as the window uses them, inside the class
    // so that they reach no file that merely includes this header.
    using TBitBtn = classlib::TBitBtn;
    using TButton = classlib::TButton;
    using TComponent = classlib::TComponent;
    using TLabel = classlib::TLabel;
    using TObject = classlib::TObject;
    using TScrollBar = classlib::TScrollBar;
    using TShape = classlib::TShape;
    using TTimer = classlib::TTimer;

    // Components, created by the layout and owned by the window.
    TShape* Shape1 = nullptr;
    TShape* Shape2 = nullptr;
    TShape* Shape3 = nullptr;
    TButton* BtnBlue = nullptr;
    TButton* BtnYellow = nullptr;
    TButton* BtnRed = nullptr;
    TButton* BtnReset = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TButton* BtnContinue = nullptr;
    TTimer* Timer1 = nullptr;
    TScrollBar* ScrollBar1 = nullptr;
    TButton* BtnStart = nullptr;
    TButton* BtnStop = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;

    void BtnBlueClick(TObject* Sender);
    void BtnYellowClick(TObject* Sender);
    void BtnRedClick(TObject* Sender);
    void BtnResetClick(TObject* Sender);
    void BtnContinueClick(TObject* Sender);
    void BtnStopClick(TObject* Sender);
    void BtnStartClick(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void ScrollBar1Change(TObject* Sender);

    explicit TForm1(TComponent* Owner);
};

// The main window, once the application has created it.
extern TForm1* Form1;

// The number of steps taken since the program started; the next step's lamp
// follows from it alone. Nothing resets it.
extern std::int32_t ContinueCount;
