#pragma once
// What a screen reader says of the signal window beyond its captions: the
// lamps, which show nothing but colour, get names and say in words whether
// they are lit; the scroll bar is named by the label beside it.

class TForm1;

void DescribeForAssistiveTechnology(TForm1& form);
