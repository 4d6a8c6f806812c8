// The application object: its title, the error report, errors from event
// handlers, and the entry function from start to exit.

#include <optional>
#include <stdexcept>
#include <string>

#include "SignalFixture.h"
#include "app/Entry.h"
#include "classlib/layout/LayoutReader.h"

namespace shingo::test {
namespace {

using classlib::ApplicationTitleFromPath;
using classlib::ErrorReportText;

// The title is the last path component, after either kind of slash, cut at its first dot. A name
// all in capitals keeps only its first capital, while other names keep their case: "ABC.DEF.EXE"
// becomes "ABC" and then "Abc", but "Prog.EXE" stays "Prog".
TEST(ApplicationTitle, ComesFromTheProgramFileName) {
    struct Case {
        const char* path;
        const char* title;
    };
    // The edge rows are a path ending in a separator, a name starting with a dot and an empty
    // path. Each leaves nothing before the cut, so the title is empty.
    for (const Case& c : {Case{"ABC.DEF.EXE", "Abc"}, Case{"/usr/local/bin/shingo", "shingo"},
                          Case{"./build/SHINGO", "Shingo"}, Case{"Shingo.bin", "Shingo"},
                          Case{"/opt/x.y/Prog", "Prog"}, Case{"", ""}, Case{".hidden", ""}, Case{"a", "a"},
                          Case{"C:\\dir\\ABC.DEF.EXE", "Abc"},
                          Case{"C:\\Program Files\\shingo\\shingo.exe", "shingo"},
                          Case{"C:\\x.y\\Prog.EXE", "Prog"}, Case{"\\\\server\\share\\SHINGO.EXE", "Shingo"},
                          Case{"C:/mixed\\sep/Tool.exe", "Tool"}, Case{"C:\\dir\\", ""}}) {
        EXPECT_EQ(ApplicationTitleFromPath(c.path), c.title) << c.path;
    }
}

// The last character decides. The rows fit one boundary in character order: anything up to '.'
// (0x2E), such as tab, space, '!', ',' or '-', ends the message as it is, while '/' (0x2F),
// digits, ':', '?' and letters get a full stop. An empty message stays empty.
TEST(ErrorReport, AppendsAFullStopUnlessTheMessageEndsInOneAlready) {
    struct Case {
        std::string message;
        std::string shown;
    };
    for (const Case& c : {Case{"", ""}, Case{"Done.", "Done."}, Case{"dash-", "dash-"}, Case{"space ", "space "},
                          Case{"bang!", "bang!"}, Case{"comma,", "comma,"}, Case{"tab\t", "tab\t"},
                          Case{"word", "word."}, Case{"42", "42."}, Case{"why?", "why?."}, Case{"colon:", "colon:."},
                          Case{"slash/", "slash/."},
                          Case{"タイマーを取得できません", "タイマーを取得できません."}}) {
        EXPECT_EQ(ErrorReportText(c.message), c.shown) << c.message;
    }
}

TEST_F(SignalWindow, AnErrorInAHandlerIsReportedAndTheWindowGoesOn) {
    // The exception must not escape from clickOn: it is caught on the way out of the handler and
    // turned into one box, whose text went through the full stop rule ("Broken" is shown as
    // "Broken.").
    form->BtnYellow->OnClick = [](classlib::TObject*) { throw classlib::Exception("Broken"); };
    clickOn(*form->BtnYellow);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Shingo");
    EXPECT_EQ(boxes.shown[0].text, "Broken.");
    EXPECT_EQ(boxes.shown[0].icon, classlib::platform::MessageIcon::Error);
    EXPECT_FALSE(app.Terminated());
    clickOn(*form->BtnRed);  // the next click is answered
    EXPECT_EQ(lamps(), kRedLit);
}

// EAbort ends the handler as any exception does but puts up no box, so a handler can use it to
// stop quietly.
TEST_F(SignalWindow, AnAbortIsSilent) {
    form->BtnYellow->OnClick = [](classlib::TObject*) { throw classlib::EAbort("quiet"); };
    clickOn(*form->BtnYellow);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SignalWindow, WhatAHandlerWroteBeforeItsErrorStays) {
    form->BtnYellow->OnClick = [this](classlib::TObject*) {
        // Called directly, so that the lamp change and the throw happen inside one handler.
        // Nothing is rolled back when the error is reported.
        form->BtnRedClick(form->Owner());
        throw classlib::Exception("after red");
    };
    clickOn(*form->BtnYellow);
    EXPECT_EQ(lamps(), kRedLit);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// ---- The entry function, start to exit ---------------------------------

class EntryFunction : public ::testing::Test {
protected:
    // Both are globals that outlive a test: a step count left from an earlier test would spoil the
    // exact counts expected below.
    void SetUp() override {
        ContinueCount = 0;
        Form1 = nullptr;
    }
    // The application is a local of each test body, so it is already destroyed here and Form1 must
    // not keep pointing at its form.
    void TearDown() override { Form1 = nullptr; }
    // A fixture member, so it outlives the application in the test body and can still be asked
    // about timers and windows afterwards.
    HeadlessBackend backend;
};

TEST_F(EntryFunction, RunsTheWindowUntilItClosesAndReturnsZero) {
    classlib::TApplication app(backend, "Shingo", MainIcon());
    bool sawWindow = false;
    // RunShingo does not return until the loop ends, so everything the user does is queued
    // beforehand and runs in order inside the loop.
    backend.post([&] {
        backend.activate();
        sawWindow = backend.window().shown() && Form1 != nullptr;
        backend.press(Key::Enter);  // lights blue
    });
    // C is the close button's access key, typed here in lower case. It ends the loop, so the post
    // queued after it must never run.
    backend.post([&] { backend.type(U'c'); });
    backend.post([&] { ADD_FAILURE() << "the loop went on after the window closed"; });
    EXPECT_EQ(RunShingo(app), 0);
    EXPECT_TRUE(sawWindow);
    EXPECT_FALSE(backend.loopRanDry());
    ASSERT_NE(Form1, nullptr);
    // The form can still be read after the entry returns, since it lives until the application is
    // destroyed. The blue lamp shows that Enter reached the focused button.
    EXPECT_EQ(Form1->Shape1->Brush.Color(), classlib::clBlue);
    EXPECT_EQ(app.MainForm(), Form1);
}

TEST_F(EntryFunction, ClosingWhileSteppingRunsEndsWithoutAQuestion) {
    classlib::TApplication app(backend, "Shingo", MainIcon());
    ErrorBoxes boxes(backend, app);
    backend.post([&] {
        backend.activate();
        backend.click(CentreOf(*Form1->BtnStart));
        // The period starts at 1000 ms, so 2500 ms holds the steps at 1000 and 2000 and stops
        // halfway to the third: ContinueCount is 2.
        backend.advance(2500);
    });
    backend.post([&] { backend.requestClose(); });
    EXPECT_EQ(RunShingo(app), 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(ContinueCount, 2);
}

TEST_F(EntryFunction, DestroyingTheApplicationStopsTheTimer) {
    {
        // The inner block destroys the application while the backend lives on, so the timer count
        // can be compared before and after: 1, then 0.
        classlib::TApplication app(backend, "Shingo", MainIcon());
        backend.post([&] {
            backend.activate();
            backend.click(CentreOf(*Form1->BtnStart));
            backend.requestClose();
        });
        EXPECT_EQ(RunShingo(app), 0);
        EXPECT_EQ(backend.runningTimers(), 1u);  // still running: nothing stops it by hand
    }
    EXPECT_EQ(backend.runningTimers(), 0u);
    EXPECT_FALSE(backend.hasWindow());
}

TEST_F(EntryFunction, TheMainWindowFirstComesUpInTheStartUpShowState) {
    using classlib::platform::ShowState;
    for (ShowState state : {ShowState::Normal, ShowState::Maximized, ShowState::MinimizedNoActivate}) {
        // Each round needs its own backend, because the state is set before the first window comes
        // up. It is declared before the application so that it is destroyed after it.
        HeadlessBackend started;
        started.setStartupShowState(state);
        Form1 = nullptr;
        classlib::TApplication app(started, "Shingo", MainIcon());
        // Stays empty if the posted check never runs, and then the comparison with the state fails
        // instead of passing by chance.
        std::optional<ShowState> shownAs;
        started.post([&] {
            shownAs = started.window().showState();
            started.requestClose();
        });
        EXPECT_EQ(RunShingo(app), 0);
        EXPECT_EQ(shownAs, state);
    }
}

// A form whose layout names a handler it does not have fails to build.
class TBrokenForm : public classlib::TForm {
public:
    // ReadLayout throws at the Nonsense entry, which the form does not know. The exception leaves
    // the constructor, so the language destroys only the base part that was already built.
    explicit TBrokenForm(classlib::TComponent* owner) : classlib::TForm(owner) {
        classlib::PublishedMembers published("TBrokenForm");
        classlib::ReadLayout(*this, "Broken.layout", "form Broken: TBrokenForm\n  Caption = \"x\"\n  Nonsense = 1\n",
                             published);
    }
};

TEST_F(EntryFunction, AFailedConstructionLeavesTheReferenceNull) {
    classlib::TApplication app(backend, "Shingo", MainIcon());
    TBrokenForm* broken = reinterpret_cast<TBrokenForm*>(&app);  // anything but null
    EXPECT_THROW(app.CreateForm(broken), classlib::Exception);
    EXPECT_EQ(broken, nullptr);
    // The base constructor had already been given the application as owner, so this checks that
    // unwinding left no half-built form in its list.
    EXPECT_TRUE(app.Components().empty());
    EXPECT_EQ(app.MainForm(), nullptr);
    EXPECT_FALSE(backend.hasWindow());
}

// The real entry function, with a window system that will not create the
// main window: the entry reports the error under the title and returns 0,
// and the loop never runs.
TEST_F(EntryFunction, AnErrorDuringStartUpIsReportedAndTheEntryReturnsZero) {
    classlib::TApplication app(backend, "Shingo", MainIcon());
    ErrorBoxes boxes(backend, app);
    // Refuses one window only: the main window fails, and the error box that comes next can still
    // be created.
    backend.refuseNextWindow();
    backend.post([] { ADD_FAILURE() << "the event loop ran after a failed start-up"; });
    EXPECT_EQ(RunShingo(app), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "Shingo");
    EXPECT_EQ(boxes.shown[0].text, "Error creating window.");
    EXPECT_EQ(boxes.shown[0].icon, classlib::platform::MessageIcon::Error);
    EXPECT_FALSE(backend.hasWindow());  // the box is gone too
}

// A system that refuses every window refuses the box too: nothing can be
// shown, and the entry still returns 0 rather than failing on the report.
TEST_F(EntryFunction, AnErrorThatNoBoxCanShowStillEndsWithZero) {
    classlib::TApplication app(backend, "Shingo", MainIcon());
    // Stays in force for the box as well, so no modal loop is ever entered and the count below
    // remains 0.
    backend.refuseWindows(true);
    EXPECT_EQ(RunShingo(app), 0);
    EXPECT_EQ(backend.modalLoops, 0);
    EXPECT_FALSE(backend.hasWindow());
}

}  // namespace
}  // namespace shingo::test
