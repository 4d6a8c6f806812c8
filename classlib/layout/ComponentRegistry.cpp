/*
 * Maps the class and property names of a stored layout to code that creates components and sets
 * their properties. A single Registry, built on first use, holds one entry per class, linked to
 * the entry of its base class. FindComponentClass gives the entry for a name; its creator makes
 * the component on a form, and its FindProperty gives the setter for a property, walking up the
 * base links for inherited ones. The setters convert the stored value first and throw
 * ELayoutValueError on a wrong kind or range, so a bad value leaves the component unchanged.
 */
#include "classlib/layout/ComponentRegistry.h"

#include <limits>

#include "classlib/controls/BitBtn.h"
#include "classlib/controls/Button.h"
#include "classlib/controls/Label.h"
#include "classlib/controls/ScrollBar.h"
#include "classlib/controls/Shape.h"
#include "classlib/forms/Form.h"
#include "classlib/nonvisual/Timer.h"

namespace classlib {
namespace {

// ---- Reading values -------------------------------------------------------

int toInt(const LayoutValue& v) {
    // Matches the stored kind exactly: a quoted "12" is not converted but refused.
    const auto* n = std::get_if<std::int64_t>(&v.value);
    if (n == nullptr) throw ELayoutValueError("expected an integer");
    // Checked while still 64 bits wide; 2147483648 throws here instead of wrapping to a negative
    // int.
    if (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        throw ELayoutValueError("integer out of range");
    return static_cast<int>(*n);
}

// For unsigned settings such as a timer's Interval: refuses negative numbers but takes values up
// to 4294967295, which toInt would reject.
std::uint32_t toCardinal(const LayoutValue& v) {
    const auto* n = std::get_if<std::int64_t>(&v.value);
    if (n == nullptr) throw ELayoutValueError("expected an integer");
    if (*n < 0 || *n > std::numeric_limits<std::uint32_t>::max())
        throw ELayoutValueError("integer out of range");
    return static_cast<std::uint32_t>(*n);
}

// Returns a reference into v, so the result must not outlive the layout value.
const std::string& toString(const LayoutValue& v) {
    const auto* s = std::get_if<std::string>(&v.value);
    if (s == nullptr) throw ELayoutValueError("expected a quoted string");
    return *s;
}

// A bare name and a quoted string are different alternatives of the value, so True and 'True' are
// not interchangeable. The reference points into v, as in toString.
const std::string& toName(const LayoutValue& v) {
    const auto* s = std::get_if<LayoutValue::Name>(&v.value);
    if (s == nullptr) throw ELayoutValueError("expected a name");
    return s->text;
}

// The comparison is case-sensitive: "true" throws.
bool toBool(const LayoutValue& v) {
    const std::string& name = toName(v);
    if (name == "True") return true;
    if (name == "False") return false;
    throw ELayoutValueError("expected True or False, not '" + name + "'");
}

TColor toColor(const LayoutValue& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v.value)) {
        // The bound admits the whole unsigned 32-bit range: 0xFFFFFFFF passes, while 0x100000000
        // and -1 throw before the cast could drop bits.
        if (*n < 0 || *n > 0xFFFFFFFFLL) throw ELayoutValueError("colour out of range");
        return static_cast<TColor>(*n);
    }
    const std::string& name = toName(v);
    if (auto colour = ColorFromName(name)) return *colour;
    throw ELayoutValueError("unknown colour '" + name + "'");
}

// N is deduced from the table, so a new row needs no count or end marker. The match is exact and a
// name outside the table throws, which makes each table the full list of values its property
// accepts.
template <class E, std::size_t N>
E toEnum(const LayoutValue& v, const std::pair<const char*, E> (&names)[N]) {
    const std::string& name = toName(v);
    for (const auto& [text, value] : names)
        if (name == text) return value;
    throw ELayoutValueError("unknown value '" + name + "'");
}

// The cast has no run-time check. It holds only while the base links in Registry mirror the C++
// inheritance; a wrong link would hand a setter an object of another type, which is undefined
// behaviour.
template <class T>
T& as(TComponent& c) {
    // The registry only applies a class's setters to objects of that class.
    return static_cast<T&>(c);
}

// ---- Property sets ----------------------------------------------------------

using Props = std::map<std::string, PropertySetter>;

// The setters outlive this call and serve many components, so they capture the accessor by value
// and ask it for the font when applied. The dotted names are plain map keys; nothing splits them
// at the dot.
void addFontProperties(Props& props, TFont& (*font)(TComponent&)) {
    props["Font.Name"] = [font](TComponent& c, const LayoutValue& v, const HandlerResolver&) {
        font(c).SetName(toString(v));
    };
    props["Font.Height"] = [font](TComponent& c, const LayoutValue& v, const HandlerResolver&) {
        font(c).SetHeight(toInt(v));
    };
    props["Font.Color"] = [font](TComponent& c, const LayoutValue& v, const HandlerResolver&) {
        font(c).SetColor(toColor(v));
    };
    props["Font.Charset"] = [font](TComponent& c, const LayoutValue& v, const HandlerResolver&) {
        static constexpr std::pair<const char*, TFontCharset> names[] = {
            {"DEFAULT_CHARSET", TFontCharset::Default}, {"SHIFTJIS_CHARSET", TFontCharset::ShiftJis}};
        font(c).SetCharset(toEnum(v, names));
    };
}

Props controlProperties() {
    Props p;
    p["Left"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TControl>(c).SetLeft(toInt(v)); };
    p["Top"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TControl>(c).SetTop(toInt(v)); };
    p["Width"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TControl>(c).SetWidth(toInt(v)); };
    p["Height"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TControl>(c).SetHeight(toInt(v)); };
    p["Caption"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TControl>(c).SetCaption(toString(v)); };
    p["Visible"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TControl>(c).SetVisible(toBool(v)); };
    p["Enabled"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TControl>(c).SetEnabled(toBool(v)); };
    p["Color"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TControl>(c).SetColor(toColor(v)); };
    p["ParentColor"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TControl>(c).SetParentColor(toBool(v)); };
    p["ParentFont"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TControl>(c).SetParentFont(toBool(v)); };
    // The layout stores just the handler's name; the resolver passed with the value turns it into
    // the callable that is assigned here.
    p["OnClick"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver& h) { as<TControl>(c).OnClick = h(toName(v)); };
    // The lambda captures nothing, which is what lets it convert to the plain function pointer the
    // parameter asks for.
    addFontProperties(p, [](TComponent& c) -> TFont& { return as<TControl>(c).Font; });
    return p;
}

// Holds what a windowed control adds; Left, Caption and the rest are reached through the base link
// to TControl.
Props winControlProperties() {
    Props p;
    p["TabOrder"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TWinControl>(c).SetTabOrder(toInt(v)); };
    p["TabStop"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TWinControl>(c).SetTabStop(toBool(v)); };
    return p;
}

// Left and Top are declared again to hide the TControl setters, since FindProperty takes the most
// derived match. Without these entries the inherited setters would run on the form. The values are
// still converted, so a stored position that is not an integer throws.
Props formProperties() {
    Props p;
    // The stored design position; the window system places the window.
    p["Left"] = [](TComponent&, const LayoutValue& v, const HandlerResolver&) { (void)toInt(v); };
    p["Top"] = [](TComponent&, const LayoutValue& v, const HandlerResolver&) { (void)toInt(v); };
    p["ClientWidth"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TCustomForm>(c).SetClientWidth(toInt(v)); };
    p["ClientHeight"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TCustomForm>(c).SetClientHeight(toInt(v)); };
    // PixelsPerInch, TextHeight and Scaled are used by TCustomForm::ApplyScaling, which runs from
    // Loaded, so their order among the other properties in the layout does not matter. With
    // TextHeight 10 and a measured height of 12, a ClientWidth of 400 becomes 480.
    p["PixelsPerInch"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TCustomForm>(c).SetPixelsPerInch(toInt(v)); };
    p["TextHeight"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TCustomForm>(c).SetTextHeight(toInt(v)); };
    p["Scaled"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TCustomForm>(c).SetScaled(toBool(v)); };
    // The form creates itself the way it always has; kept for completeness.
    p["OldCreateOrder"] = [](TComponent&, const LayoutValue& v, const HandlerResolver&) { (void)toBool(v); };
    return p;
}

Props shapeProperties() {
    Props p;
    p["Shape"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) {
        static constexpr std::pair<const char*, TShapeType> names[] = {
            {"stRectangle", TShapeType::stRectangle}, {"stSquare", TShapeType::stSquare},
            {"stEllipse", TShapeType::stEllipse},     {"stCircle", TShapeType::stCircle}};
        as<TShape>(c).SetShape(toEnum(v, names));
    };
    // The setters write to the shape's own Pen and Brush, whose OnChange reports an actual change.
    p["Pen.Color"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TShape>(c).Pen.SetColor(toColor(v)); };
    p["Pen.Width"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TShape>(c).Pen.SetWidth(toInt(v)); };
    p["Brush.Color"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TShape>(c).Brush.SetColor(toColor(v)); };
    return p;
}

Props labelProperties() {
    Props p;
    p["AutoSize"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TLabel>(c).SetAutoSize(toBool(v)); };
    p["ShowAccelChar"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TLabel>(c).SetShowAccelChar(toBool(v)); };
    return p;
}

Props bitBtnProperties() {
    Props p;
    // Kind also exists for scroll bars with another enumeration; the two never meet, because each
    // class keeps its own map.
    p["Kind"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) {
        static constexpr std::pair<const char*, TBitBtnKind> names[] = {
            {"bkCustom", TBitBtnKind::bkCustom}, {"bkClose", TBitBtnKind::bkClose}};
        as<TBitBtn>(c).SetKind(toEnum(v, names));
    };
    return p;
}

Props scrollBarProperties() {
    Props p;
    p["Min"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TScrollBar>(c).SetMin(toInt(v)); };
    p["Max"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TScrollBar>(c).SetMax(toInt(v)); };
    p["Position"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TScrollBar>(c).SetPosition(toInt(v)); };
    p["SmallChange"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TScrollBar>(c).SetSmallChange(toInt(v)); };
    p["LargeChange"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TScrollBar>(c).SetLargeChange(toInt(v)); };
    p["PageSize"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TScrollBar>(c).SetPageSize(toInt(v)); };
    // The value is checked and then dropped: sbHorizontal passes without effect, and another name
    // throws.
    p["Kind"] = [](TComponent&, const LayoutValue& v, const HandlerResolver&) {
        static constexpr std::pair<const char*, TScrollBarKind> names[] = {{"sbHorizontal", TScrollBarKind::sbHorizontal}};
        (void)toEnum(v, names);
    };
    p["OnChange"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver& h) { as<TScrollBar>(c).OnChange = h(toName(v)); };
    return p;
}

// The timer entry derives from TComponent, not TControl, so it cannot inherit Enabled and supplies
// its own.
Props timerProperties() {
    Props p;
    p["Enabled"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TTimer>(c).SetEnabled(toBool(v)); };
    p["Interval"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver&) { as<TTimer>(c).SetInterval(toCardinal(v)); };
    p["OnTimer"] = [](TComponent& c, const LayoutValue& v, const HandlerResolver& h) { as<TTimer>(c).SetOnTimer(h(toName(v))); };
    return p;
}

// Builds the factory for one component class. The form is passed as owner to the constructor, so
// the returned pointer is for use, not for deletion by the caller.
template <class T>
std::function<TComponent*(TCustomForm&)> creator() {
    return [](TCustomForm& form) -> TComponent* {
        auto* component = new T(&form);  // owned by the form from here on
        // Decided at compile time: for a class that is not a control, such as TTimer, the
        // SetParent call is discarded. A control is already parented when the caller receives it,
        // before a property is applied.
        if constexpr (std::is_base_of_v<TControl, T>) component->SetParent(&form);
        return component;
    };
}

// Entries point at their siblings, so the struct must stay where it was built: the base links of a
// copy would still lead into the original. A null creator marks a class that cannot be made on a
// form from here, namely the three abstract-style bases and TForm itself, so test it before
// calling.
struct Registry {
    ComponentClass component{"TComponent", nullptr, nullptr, {}};
    ComponentClass control{"TControl", &component, nullptr, controlProperties()};
    ComponentClass winControl{"TWinControl", &control, nullptr, winControlProperties()};
    ComponentClass form{"TForm", &winControl, nullptr, formProperties()};
    ComponentClass shape{"TShape", &control, creator<TShape>(), shapeProperties()};
    ComponentClass label{"TLabel", &control, creator<TLabel>(), labelProperties()};
    ComponentClass button{"TButton", &winControl, creator<TButton>(), {}};
    // The longest chain: TBitBtn, TButton, TWinControl, TControl, TComponent. TButton has no
    // setters of its own but must stay in the chain as the link to the rest.
    ComponentClass bitBtn{"TBitBtn", &button, creator<TBitBtn>(), bitBtnProperties()};
    ComponentClass scrollBar{"TScrollBar", &winControl, creator<TScrollBar>(), scrollBarProperties()};
    ComponentClass timer{"TTimer", &component, creator<TTimer>(), timerProperties()};
};

const Registry& registry() {
    // Built at the first call and kept until the program ends, so pointers to its entries and
    // setters stay valid in between.
    static const Registry instance;
    return instance;
}

}  // namespace

const PropertySetter* ComponentClass::FindProperty(const std::string& property) const {
    // Starts at the class itself, so a derived entry wins over one of the same name in a base. For
    // TBitBtn, Kind is found at once, while Caption passes TButton and TWinControl before TControl
    // has it. An unknown name runs off the end of the chain and gives null.
    for (const ComponentClass* c = this; c != nullptr; c = c->base) {
        auto it = c->properties.find(property);
        if (it != c->properties.end()) return &it->second;
    }
    return nullptr;
}

const ComponentClass* FindComponentClass(const std::string& name) {
    const Registry& r = registry();
    // TComponent, TControl and TWinControl are left out: they serve as bases, and a layout that
    // names one gets null like an unknown class. TForm is listed although it has no creator, so
    // that its properties can be looked up. A new class needs a row here as well as a member in
    // Registry.
    for (const ComponentClass* c : {&r.form, &r.shape, &r.label, &r.button, &r.bitBtn, &r.scrollBar, &r.timer})
        if (c->name == name) return c;
    return nullptr;
}

}  // namespace classlib
