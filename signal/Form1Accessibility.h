#pragma once
// What a screen reader says of the signal window beyond its captions: the
// lamps, which show nothing but colour, get names and say in words whether
// they are lit; the scroll bar is named by the label beside it; and each
// press that changes the lamps, starts or stops the automatic stepping, or
// (while it runs) a new period, is said as a status message, once, without
// moving the focus. Every word a reader hears of the signal is here.

class TForm1;

void DescribeForAssistiveTechnology(TForm1& form);
