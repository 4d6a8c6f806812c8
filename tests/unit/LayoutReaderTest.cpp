// The layout reader: order of application, binding by name, and strict
// errors that name the line.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/MainIcon.h"
#include "classlib/backends/headless/HeadlessBackend.h"
#include "classlib/controls/Button.h"
#include "classlib/controls/ScrollBar.h"
#include "classlib/forms/Application.h"
#include "classlib/forms/Form.h"
#include "classlib/layout/LayoutReader.h"

namespace {

using classlib::TButton;
using classlib::TObject;
using classlib::TScrollBar;

// A small form with a button and a scroll bar that records its handler calls.
class TProbeForm : public classlib::TForm {
public:
    // Null until the layout reader binds the component of the same name to it.
    TButton* Button1 = nullptr;
    TScrollBar* Bar = nullptr;
    // Handler calls in the order they ran, including those made while the layout is still loading.
    std::vector<std::string> calls;

    void Button1Click(TObject*) { calls.push_back("click"); }
    // Records the position at the moment of the call. It goes through Bar, so the reader has to
    // set that member before any setting can fire the handler.
    void BarChange(TObject*) { calls.push_back("change " + std::to_string(Bar->Position())); }

    // The names must be published before the layout is read, since reading happens here and looks
    // up members and handlers by them. An error leaves through this constructor, so no finished
    // form ever exists for a bad layout.
    TProbeForm(classlib::TComponent* owner, std::string_view layout) : classlib::TForm(owner) {
        classlib::PublishedMembers published("TProbeForm");
        published.Field("Button1", &TProbeForm::Button1).Field("Bar", &TProbeForm::Bar);
        published.Method("Button1Click", &TProbeForm::Button1Click).Method("BarChange", &TProbeForm::BarChange);
        classlib::ReadLayout(*this, "probe.layout", layout, published);
    }
};

class LayoutReader : public ::testing::Test {
protected:
    // The application is passed as the form's owner. When the constructor throws, the assignment
    // does not happen and form stays null.
    void build(const std::string& layout) { form = new TProbeForm(&app, layout); }
    classlib::headless::HeadlessBackend backend;
    // Declared after the backend because it is constructed with it, and so is also destroyed
    // before it.
    classlib::TApplication app{backend, "t", MainIcon()};
    TProbeForm* form = nullptr;
};

const std::string kHeader = "form Probe: TProbeForm\n  ClientWidth = 100\n  ClientHeight = 50\n";
const std::string kButton = "component Button1: TButton\n  Caption = \"OK\"\n  OnClick = Button1Click\n";

TEST_F(LayoutReader, HandlersBoundAfterSettingsDoNotRunWhileLoading) {
    // OnChange comes last, so none of the three settings before it can reach the handler; the
    // later SetPosition shows that the binding did take place.
    build(kHeader + kButton + "component Bar: TScrollBar\n  Max = 1000\n  Min = 1\n  Position = 1000\n  OnChange = BarChange\n");
    EXPECT_TRUE(form->calls.empty());
    EXPECT_EQ(form->Bar->Position(), 1000);
    form->Bar->SetPosition(5);
    EXPECT_EQ(form->calls, (std::vector<std::string>{"change 5"}));
}

TEST_F(LayoutReader, TheOrderOfSettingsIsTheOrderWritten) {
    // The position comes before the maximum: clamped to the default range.
    build(kHeader + kButton + "component Bar: TScrollBar\n  Position = 1000\n  Max = 1000\n  Min = 1\n");
    // Raising the maximum afterwards does not bring the written 1000 back, and 100 still lies
    // within 1 to 1000, so it stays.
    EXPECT_EQ(form->Bar->Position(), 100);
}

TEST_F(LayoutReader, AHandlerBoundEarlyRunsForLaterSettings) {
    build(kHeader + kButton + "component Bar: TScrollBar\n  OnChange = BarChange\n  Max = 1000\n  Min = 1\n  Position = 7\n");
    // Max leaves the position alone. Min = 1 pushes it up from its default of 0, which gives
    // "change 1", and the written 7 gives the second call.
    EXPECT_EQ(form->calls, (std::vector<std::string>{"change 1", "change 7"}));
}

TEST_F(LayoutReader, CommentsBlankLinesAndEscapesAreRead) {
    build("# a comment\n\n" + kHeader + "  Caption = \"say \\\"hi\\\" \\\\ bye\"\n\n" + kButton +
          "component Bar: TScrollBar\n  # inside\n  Left = -3\n  Color = 0x00FF00\n");
    EXPECT_EQ(form->Caption(), "say \"hi\" \\ bye");
    EXPECT_EQ(form->Bar->Left(), -3);
    EXPECT_EQ(form->Bar->Color(), 0x00FF00u);
}

struct BadLayout {
    const char* name;
    std::string text;
    // The whole message, with the layout's name and line, so a change of wording in the reader has
    // to be repeated here.
    std::string error;
};

void PrintTo(const BadLayout& layout, std::ostream* out) { *out << layout.name; }

// Reuses the fixture for its build function and its application, which is inspected after the
// failed load.
class LayoutErrors : public LayoutReader, public ::testing::WithParamInterface<BadLayout> {};

TEST_P(LayoutErrors, StopTheLoadNamingTheLine) {
    try {
        build(GetParam().text);
        // Reached only if no error was thrown; it ends the test at once.
        FAIL() << "the layout was accepted";
    } catch (const classlib::ELayoutError& e) {
        EXPECT_EQ(e.Message(), GetParam().error);
    }
    // Whatever was created before the error is gone with the form.
    EXPECT_TRUE(app.Components().empty());
}

// Appended to many of the faulty layouts so that the fault under test is their only one: without
// it the member Bar would have no component.
const std::string kBar = "component Bar: TScrollBar\n";

INSTANTIATE_TEST_SUITE_P(
    Strictness, LayoutErrors,
    ::testing::Values(
        BadLayout{"UnknownClass", kHeader + "component Button1: TWidget\n", "probe.layout:4: unknown class 'TWidget'"},
        BadLayout{"UnknownProperty", kHeader + kButton + "  Colour = clRed\n" + kBar,
                  "probe.layout:7: unknown property 'Colour' of TButton"},
        BadLayout{"UnknownComponent", kHeader + kButton + kBar + "component Extra: TButton\n",
                  "probe.layout:8: unknown component 'Extra': the form has no such member"},
        BadLayout{"UnknownHandler", kHeader + "component Button1: TButton\n  OnClick = Nope\n" + kBar,
                  "probe.layout:5: unknown handler 'Nope'"},
        BadLayout{"WrongClassForMember", kHeader + "component Button1: TScrollBar\n" + kBar,
                  "probe.layout:4: component 'Button1' is a TScrollBar, which its member cannot hold"},
        BadLayout{"MissingComponent", kHeader + kButton, "probe.layout:6: no component for the member 'Bar'"},
        BadLayout{"UnknownEnumValue", kHeader + kButton + kBar + "  Visible = Maybe\n",
                  "probe.layout:8: Visible: expected True or False, not 'Maybe'"},
        BadLayout{"WrongValueType", kHeader + kButton + "  Left = \"ten\"\n" + kBar,
                  "probe.layout:7: Left: expected an integer"},
        BadLayout{"UnknownColour", kHeader + kButton + "  Color = clPink\n" + kBar,
                  "probe.layout:7: Color: unknown colour 'clPink'"},
        BadLayout{"BadRange", kHeader + kButton + kBar + "  Min = 10\n  Max = 5\n",
                  "probe.layout:9: Max: Scroll bar property out of range"},
        BadLayout{"UnterminatedString", kHeader + "  Caption = \"open\n" + kButton + kBar,
                  "probe.layout:4: malformed string"},
        BadLayout{"WrongFormClass", "form Probe: TOther\n", "probe.layout:1: the form class is 'TOther', expected 'TProbeForm'"},
        BadLayout{"PropertyBeforeForm", "  Caption = \"x\"\n", "probe.layout:1: a property outside any form or component"},
        BadLayout{"Duplicate", kHeader + kButton + kBar + "component Bar: TScrollBar\n",
                  "probe.layout:8: component 'Bar' appears twice"},
        BadLayout{"NoForm", "", "probe.layout:1: no form"},
        BadLayout{"MissingEquals", kHeader + kButton + "  Caption \"x\"\n" + kBar,
                  "probe.layout:7: expected 'Property = value'"},
        BadLayout{"NumberTooBig", kHeader + kButton + "  Left = 99999999999\n" + kBar,
                  "probe.layout:7: Left: integer out of range"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
