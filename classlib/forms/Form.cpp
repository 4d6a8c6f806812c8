#include "classlib/forms/Form.h"

#include <utility>

#include <algorithm>

#include "classlib/core/ApplicationServices.h"
#include "classlib/core/SysUtils.h"
#include "classlib/forms/FormAccessibility.h"
#include "classlib/platform/Accessibility.h"

namespace classlib {

TCustomForm::TCustomForm(TComponent* owner) : TControlParent(owner) {
    SetVisible(false);  // created hidden; the application shows it
    Font.SetHeight(-11);
    // Last: a form whose construction failed before this never joined.
    joined_ = owner != nullptr ? owner->FindApplication() : nullptr;
    if (joined_ != nullptr) joined_->FormJoined(*this);
}

TCustomForm::~TCustomForm() {
    // The application publishes through its forms after every dispatch;
    // this one is gone from that list before any of it goes. (The
    // application destroys its forms before it goes itself.)
    if (joined_ != nullptr) joined_->FormLeaving(*this);
    // Readers lose the window first, while every node still has its control.
    accessible_.reset();
    // The controls refer back to the form: destroy them while it is whole,
    // then the window.
    DestroyComponents();
    window_.reset();
}

void TCustomForm::SetClientWidth(int width) {
    if (width == clientWidth_) return;
    clientWidth_ = width;
    if (window_ != nullptr && !Loading()) window_->setClientSize({clientWidth_, clientHeight_});
    AccessibleChanged(*this);
}

void TCustomForm::SetClientHeight(int height) {
    if (height == clientHeight_) return;
    clientHeight_ = height;
    if (window_ != nullptr && !Loading()) window_->setClientSize({clientWidth_, clientHeight_});
    AccessibleChanged(*this);
}

void TCustomForm::ControlLeaving(TControl& control) {
    std::erase_if(designed_, [&control](const DesignedControl& d) { return d.control == &control; });
    if (accessible_ != nullptr) accessible_->Removed(control);
    if (captured_ == &control) captured_ = nullptr;
}

void TCustomForm::AccessibleChanged(TControl& control) {
    if (accessible_ != nullptr) accessible_->Changed(control);
}

void TCustomForm::PublishAccessibleChanges() {
    if (accessible_ != nullptr) accessible_->Publish();
}

void TCustomForm::AnnounceStatus(std::string message) {
    if (accessible_ != nullptr) accessible_->Announce(std::move(message));
}

void TCustomForm::AnnounceStatusWhenSettled(std::string message) {
    if (accessible_ != nullptr) accessible_->AnnounceWhenSettled(std::move(message));
}

platform::AccessibleRole TCustomForm::AccessibilityRole() const { return platform::AccessibleRole::Window; }

platform::AccessibleStates TCustomForm::AccessibilityStates() const {
    platform::AccessibleStates states = TControl::AccessibilityStates();
    states.active = active_;
    return states;
}

Rect TCustomForm::AccessibleBounds() const { return {0, 0, clientWidth_, clientHeight_}; }

void TCustomForm::Invalidate(const Rect& rect) {
    if (window_ != nullptr) window_->invalidate(rect);
}

bool TCustomForm::CloseQuery() { return true; }

void TCustomForm::Close() {
    if (!CloseQuery()) return;
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    TApplicationServices* app = FindApplication();
    if (app != nullptr && app->CloseEndsApplication(*this)) return;
    if (window_ != nullptr) window_->hide();
}

void TCustomForm::HandleNeeded() {
    if (window_ != nullptr) return;
    TApplicationServices* app = FindApplication();
    if (app == nullptr) throw Exception("a form needs an application to create its window");
    // Through the application, whose one guarded dispatch every event of
    // the window passes.
    window_ = app->CreateNativeWindow(*this);
    window_->setCaption(Caption());
    window_->setClientSize({clientWidth_, clientHeight_});
    window_->setIcon(app->Icon());
    accessible_ = app->FormAccessibilityFor(*this, *window_);
}

void TCustomForm::Show(platform::ShowState state) {
    HandleNeeded();
    SetVisible(true);
    window_->show(state);
}

int TCustomForm::ShowModal() {
    TApplicationServices* app = FindApplication();
    if (app == nullptr) throw Exception("a form needs an application to be shown modally");
    if (modal_) throw Exception("the form is shown modally already");
    TCustomForm* const outer = app->ModalForm();
    TCustomForm* const below = outer != nullptr ? outer : app->MainFormOfApplication();
    HandleNeeded();
    window_->makeModalOver(below != nullptr && below != this ? below->window_.get() : nullptr);
    modal_ = true;
    modalResult_ = 0;
    app->SetModalForm(this);
    // Whatever ends the loop, the form is a plain one again and the forms
    // below take input again.
    struct Restore {
        TCustomForm& form;
        TApplicationServices& app;
        TCustomForm* outer;
        ~Restore() {
            form.modal_ = false;
            if (app.ModalForm() == &form) app.SetModalForm(outer);
            form.SetVisible(false);
            if (form.window_ != nullptr) form.window_->hide();
        }
    } restore{*this, *app, outer};
    Show();
    Backend().runModalLoop([this] { return modalResult_ != 0; });
    return modalResult_;
}

bool TCustomForm::InputBlocked() {
    TApplicationServices* app = FindApplication();
    return app != nullptr && app->ModalForm() != nullptr && app->ModalForm() != this;
}

void TCustomForm::CaptionChanged() {
    if (window_ != nullptr) window_->setCaption(Caption());
}


void TCustomForm::FontChanged() {
    for (TControl* control : Controls()) control->ParentFontChanged();
}

void TCustomForm::ColorChanged() {
    Invalidate(Rect{0, 0, clientWidth_, clientHeight_});
    for (TControl* control : Controls()) control->ParentColorChanged();
}

void TCustomForm::Loaded() {
    ApplyScaling();
    TWinControl::Loaded();
    for (TComponent* component : Components()) {
        if (auto* control = dynamic_cast<TControl*>(component)) control->Loaded();
    }
    if (window_ != nullptr) window_->setClientSize({clientWidth_, clientHeight_});
}

void TCustomForm::ApplyScaling() {
    if (!scaled_ || FindApplication() == nullptr) return;
    designFontHeight_ = Font.Height();
    designClientWidth_ = clientWidth_;
    designClientHeight_ = clientHeight_;
    designed_.clear();
    for (TControl* control : Controls()) designed_.push_back({control, control->BoundsRect(), control->Font.Height()});
    auto& backend = Backend();
    const int dpi = backend.screenDpi();
    if (dpi != pixelsPerInch_ && pixelsPerInch_ > 0) {
        Font.SetHeight(MulDivRound(Font.Height(), dpi, pixelsPerInch_));
    }
    // The reference: the height of "0" in the window font as it now is.
    const int measured = backend.fontMetrics(Font.ToFontSpec()).height;
    appliedTextHeight_ = textHeight_;
    if (textHeight_ <= 0 || measured == textHeight_) return;
    for (TControl* control : Controls()) control->ChangeScale(measured, textHeight_);
    clientWidth_ = MulDivRound(clientWidth_, measured, textHeight_);
    clientHeight_ = MulDivRound(clientHeight_, measured, textHeight_);
    appliedTextHeight_ = measured;
}

void TCustomForm::screenDpiChanged(int dpi) {
    if (!scaled_ || textHeight_ <= 0 || appliedTextHeight_ <= 0 || pixelsPerInch_ <= 0 ||
        FindApplication() == nullptr)
        return;
    Font.SetHeight(dpi == pixelsPerInch_ ? designFontHeight_ : MulDivRound(designFontHeight_, dpi, pixelsPerInch_));
    const int measured = Backend().fontMetrics(Font.ToFontSpec()).height;
    if (measured != appliedTextHeight_) ScaleTo(measured);
    // The same places may still need new pixels (another scale of the
    // screen draws them finer): the whole window is painted again.
    Invalidate(Rect{0, 0, clientWidth_, clientHeight_});
}

void TCustomForm::ScaleTo(int measured) {
    // What the controls keep of their own (the scroll bar's and the close
    // button's parts) follows the step from the old height to the new...
    for (TControl* control : Controls()) control->ChangeScale(measured, appliedTextHeight_);
    // ...while the places and fonts come from the layout as read, exactly
    // as if the window had started at this resolution.
    for (const DesignedControl& d : designed_) {
        const Rect& b = d.bounds;
        const int left = MulDivRound(b.left, measured, textHeight_);
        const int top = MulDivRound(b.top, measured, textHeight_);
        d.control->SetBounds(left, top, MulDivRound(b.right, measured, textHeight_) - left,
                             MulDivRound(b.bottom, measured, textHeight_) - top);
        if (!d.control->ParentFont()) d.control->Font.SetHeight(MulDivRound(d.fontHeight, measured, textHeight_));
        // A label fits itself to its caption again in its font as it is now.
        d.control->Loaded();
    }
    appliedTextHeight_ = measured;
    clientWidth_ = MulDivRound(designClientWidth_, measured, textHeight_);
    clientHeight_ = MulDivRound(designClientHeight_, measured, textHeight_);
    if (window_ != nullptr) window_->setClientSize({clientWidth_, clientHeight_});
}

TControl* TCustomForm::ControlAt(Point where) const {
    // Windowed controls lie above the windowless ones; within each group
    // the later control lies on top.
    for (bool windowed : {true, false}) {
        for (auto it = Controls().rbegin(); it != Controls().rend(); ++it) {
            TControl* c = *it;
            if (c->IsWindowed() == windowed && c->Visible() && c->BoundsRect().contains(where))
                return c;
        }
    }
    return nullptr;
}

void TCustomForm::paint(platform::Canvas& target, const Rect& dirty) {
    const Rect client{0, 0, std::max(clientWidth_, dirty.right), std::max(clientHeight_, dirty.bottom)};
    {
        TCanvas background(target, client.intersected(dirty));
        background.FillRect(client, Color());
    }
    for (bool windowed : {false, true}) {
        for (TControl* control : Controls()) {
            if (control->IsWindowed() != windowed || !control->Visible()) continue;
            const Rect box = control->BoundsRect().intersected(dirty);
            if (box.empty()) continue;
            TCanvas canvas(target, control->BoundsRect());
            target.setClip(box);
            control->Paint(canvas);
        }
    }
}

void TCustomForm::mouseDown(Point where, platform::MouseButton button) {
    if (InputBlocked()) return;
    // A press belongs to the button that started it; other buttons pressed
    // meanwhile do nothing to any control.
    if (pressing_.has_value()) return;
    pressing_ = button;
    TControl* control = ControlAt(where);
    if (control == nullptr || !control->Enabled()) return;
    if (auto* win = dynamic_cast<TWinControl*>(control); win != nullptr && button == platform::MouseButton::Left) {
        win->SetFocus();
    }
    captured_ = control;
    control->MouseDown({where.x - control->Left(), where.y - control->Top()}, button);
}

void TCustomForm::mouseMove(Point where) {
    if (InputBlocked()) return;
    if (captured_ == nullptr) return;
    captured_->MouseMove({where.x - captured_->Left(), where.y - captured_->Top()});
}

void TCustomForm::mouseUp(Point where, platform::MouseButton button) {
    if (InputBlocked()) return;
    // Only the release of the button that started the press ends it.
    if (pressing_ != button) return;
    pressing_.reset();
    TControl* control = captured_;
    if (control == nullptr) return;
    captured_ = nullptr;
    control->MouseUp({where.x - control->Left(), where.y - control->Top()}, button);
}

bool TCustomForm::HandleNavigationKey(const platform::KeyEvent& key) {
    using platform::Key;
    if (key.modifiers.alt || key.modifiers.control) return false;
    if (key.key == Key::Tab) {
        SelectNext(!key.modifiers.shift);
        return true;
    }
    if (ActiveControl() != nullptr && ActiveControl()->ArrowsNavigate()) {
        if (key.key == Key::Left || key.key == Key::Up) {
            SelectNext(false);
            return true;
        }
        if (key.key == Key::Right || key.key == Key::Down) {
            SelectNext(true);
            return true;
        }
    }
    return false;
}

bool TCustomForm::HandleAccelerator(const platform::KeyEvent& key) {
    if (key.key != platform::Key::Character || key.modifiers.control) return false;
    // None of the library's focusable controls takes typed characters, so a
    // character goes to the accelerators whatever has the focus.
    for (TControl* control : Controls()) {
        if (control->Visible() && control->Enabled() && control->DialogChar(key.character)) return true;
    }
    return false;
}

void TCustomForm::keyDown(const platform::KeyEvent& key) {
    if (InputBlocked()) return;
    if (key.key == platform::Key::F4 && key.modifiers.alt && !key.modifiers.control) {
        Close();  // the system close command, for a desktop that leaves Alt+F4 to us
        return;
    }
    if (DialogKey(key)) return;
    if (key.key == platform::Key::Tab && HandleNavigationKey(key)) return;
    if (ActiveControl() != nullptr && ActiveControl()->KeyDown(key)) return;
    if (HandleNavigationKey(key)) return;
    (void)HandleAccelerator(key);
}

void TCustomForm::keyUp(const platform::KeyEvent& key) {
    if (InputBlocked()) return;
    if (ActiveControl() != nullptr) ActiveControl()->KeyUp(key);
}

void TCustomForm::activeChanged(bool active) {
    if (active == active_) return;
    active_ = active;
    // The window's own state, and the focus, which counts only in the
    // active window.
    AccessibleChanged(*this);
    if (!active_) ReleaseCapture();
    if (active_ && !everActivated_) {
        everActivated_ = true;
        // With no active control named, the focus goes to the first
        // control in tab order.
        if (ActiveControl() == nullptr) SelectNext(true);
    }
    if (ActiveControl() != nullptr) ActiveControl()->Invalidate();  // focus look
}

void TCustomForm::captureLost() {
    ReleaseCapture();
}

// A press that ends without its release: the control under it hears so and
// clicks nothing.
void TCustomForm::ReleaseCapture() {
    pressing_.reset();
    if (captured_ == nullptr) return;
    TControl* control = captured_;
    captured_ = nullptr;
    control->CaptureLost();
}

void TCustomForm::closeRequested() {
    // Under a modal form the close box does nothing, as the other input.
    if (InputBlocked()) return;
    Close();
}

void TCustomForm::resized(platform::Size) {
    // Controls keep their places; the window shows more or less background.
}

}  // namespace classlib
