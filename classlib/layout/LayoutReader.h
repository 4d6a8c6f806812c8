#pragma once
// Reads a form's layout description and applies it to the form.
//
// The format, line by line:
//
//     # a comment
//     form Form1: TForm1           the form itself, by name and class
//       Caption = "Form1"          its properties, indented, in order
//     component Shape1: TShape     a component, created on the form
//       Left = 16
//       Shape = stCircle           a name: an enumeration value, a colour,
//       OnClick = BtnBlueClick       True/False, or a handler of the form
//
// Components are created in the order they appear, with the form as owner
// and parent, and their properties are applied one at a time in the order
// written. A handler can only be bound after the settings above it, which
// is what keeps handlers from running while the layout is applied. When all
// is read, the form scales to the screen and its labels fit their text.
//
// Reading is strict: an unknown class, property, component, value or
// handler stops it with an ELayoutError naming the file and line.

#include <string_view>

#include "classlib/core/SysUtils.h"
#include "classlib/layout/Published.h"

namespace classlib {

class TCustomForm;

class ELayoutError : public Exception {
public:
    using Exception::Exception;
};

void ReadLayout(TCustomForm& form, std::string_view sourceName, std::string_view text,
                const PublishedMembers& published);

}  // namespace classlib
