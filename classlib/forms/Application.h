#pragma once
// TApplication: the application object. It creates the main form, runs the
// event loop until the main form closes, and reports errors that escape an
// event handler in a message box under its title.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/core/ApplicationServices.h"
#include "classlib/core/Classes.h"
#include "classlib/core/SysUtils.h"
#include "classlib/forms/FormAccessibility.h"
#include "classlib/platform/Backend.h"

namespace classlib {

class TCustomForm;

class TApplication : public TComponent, public TApplicationServices {
public:
    TApplication(platform::Backend& backend, std::string title, const platform::Image& icon);
    ~TApplication() override;

    [[nodiscard]] const std::string& Title() const { return title_; }
    [[nodiscard]] const platform::Image& Icon() const override { return icon_; }
    [[nodiscard]] TCustomForm* MainForm() const { return mainForm_; }
    [[nodiscard]] platform::Backend& PlatformBackend() const override { return backend_; }
    [[nodiscard]] bool Terminated() const { return terminated_; }

    // Runs the initialisation hook; there is none, so nothing changes.
    void Initialize() {}

    // Constructs a form of class F owned by the application and stores it in
    // `reference`; if construction fails, `reference` is null and the error
    // goes on. The first form becomes the main form, its window created
    // hidden.
    template <class F>
    void CreateForm(F*& reference) {
        reference = nullptr;
        reference = new F(this);  // owned by the application from here on
        FormCreated(*reference);
    }

    // Shows the main form in the show state the program was started with
    // and runs the event loop until Terminate().
    void Run();
    void Terminate();

    // The error report: a message box with the message (and a full stop
    // where ErrorReportText says so), the title as caption and the error
    // icon.
    void ShowException(const Exception& error);
    // The report for errors from event handlers: everything but EAbort.
    void HandleException(const Exception& error);

    // The ways the platform calls the library back: a window's events, a
    // timer's ticks and posted tasks. Every call comes through Dispatch
    // below, so an error from any source of events - input, painting, a
    // timer, a control's own repeat timer, posted work - is reported and
    // the program goes on. Components reach the platform's windows, timers
    // and loop only through these.
    [[nodiscard]] std::unique_ptr<platform::NativeWindow> CreateNativeWindow(
        platform::WindowEvents& events) override;
    // Null when the system refuses a timer.
    [[nodiscard]] std::unique_ptr<platform::SystemTimer> StartSystemTimer(std::uint32_t intervalMs,
                                                                          std::function<void()> tick) override;

    void PostToEventLoop(std::function<void()> task) override;

    // How each form's window gets its accessible model, once the backend
    // publishes one. The accessibility layer, above this one, installs it;
    // without it the forms publish nothing.
    void SetFormAccessibility(TFormAccessibilityFactory factory) { formAccessibility_ = std::move(factory); }

    // What a form asks of its application (see TApplicationServices).
    void FormJoined(TCustomForm& form) override;
    void FormLeaving(TCustomForm& form) override;
    bool CloseEndsApplication(TCustomForm& form) override;
    [[nodiscard]] std::unique_ptr<TFormAccessibility> FormAccessibilityFor(TCustomForm& form,
                                                                           platform::NativeWindow& window) override;
    void DispatchForAssistiveTechnology(const std::function<void()>& action) override;
    [[nodiscard]] TCustomForm* ModalForm() const override { return modalForm_; }
    void SetModalForm(TCustomForm* form) override { modalForm_ = form; }
    [[nodiscard]] TCustomForm* MainFormOfApplication() const override { return mainForm_; }

    // Runs `action`, reporting any Exception it throws; the caller goes on.
    // What the handler leaves is published to assistive technology when it
    // ends, before an error report, as the screen shows it then too.
    template <class F>
    void Dispatch(F&& action) {
        try {
            action();
        } catch (const Exception& error) {
            PublishAccessibleChanges();
            HandleException(error);
            return;
        }
        PublishAccessibleChanges();
    }

    // Tells each form's accessible model to publish what changed.
    void PublishAccessibleChanges();

private:
    void FormCreated(TCustomForm& form);

    platform::Backend& backend_;
    std::string title_;
    const platform::Image& icon_;
    TCustomForm* mainForm_ = nullptr;
    TCustomForm* modalForm_ = nullptr;
    bool terminated_ = false;
    TFormAccessibilityFactory formAccessibility_;
    // The forms among the owned components, in the order they were made.
    // Every dispatch publishes through them, at each step of the lamps;
    // picking them out of Components() took a dynamic_cast per component
    // per dispatch, some 2 % of the program's time while stepping at 1 ms.
    std::vector<TCustomForm*> forms_;
    // Lets a task posted to the event loop tell whether the application
    // still exists when its turn comes.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The title for a program file: its name without folders ("/" and "\\" both
// separate them), cut at the first ".", every character after the first in
// lower case ("C:\\dir\\ABC.DEF.EXE" → "Abc").
std::string ApplicationTitleFromPath(std::string_view path);

// The error report's text: the message with "." appended unless it is empty
// or ends in a single-byte character of code 0x2E or lower.
std::string ErrorReportText(std::string_view message);

}  // namespace classlib
