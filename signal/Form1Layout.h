#pragma once
// The window's layout description, built into the program from Form1.layout.

#include <string_view>

extern const std::string_view kForm1Layout;
extern const std::string_view kForm1LayoutName;
