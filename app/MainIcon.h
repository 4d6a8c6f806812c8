#pragma once
// The application icon MAINICON (32 x 32, 16 colours), the window's and the
// taskbar's. Its one picture is app/resources/mainicon.txt; the build
// generates the image behind this function from it, as it does the desktop
// theme's PNGs and the Windows .ico, so all of them show the same pixels.

#include "classlib/platform/Backend.h"

const classlib::platform::Image& MainIcon();
