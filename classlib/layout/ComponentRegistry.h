#pragma once
// The classes a layout may name, how each is created, and the properties
// each accepts with how to apply them. A class inherits its base class's
// properties.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>

#include "classlib/core/Classes.h"
#include "classlib/core/SysUtils.h"

namespace classlib {

class TCustomForm;

// A value written in a layout: an integer, a quoted string or a bare name
// (an enumeration value, a colour, True/False, a handler).
struct LayoutValue {
    struct Name {
        std::string text;
    };
    std::variant<std::int64_t, std::string, Name> value;
};

// A property write that does not fit; the reader adds the file and line.
class ELayoutValueError : public Exception {
public:
    using Exception::Exception;
};

// Resolves the handler named in an event property, or throws.
using HandlerResolver = std::function<TNotifyEvent(const std::string& name)>;

using PropertySetter =
    std::function<void(TComponent& component, const LayoutValue& value, const HandlerResolver& handlers)>;

struct ComponentClass {
    std::string name;
    const ComponentClass* base = nullptr;
    std::function<TComponent*(TCustomForm& form)> create;  // null: not creatable
    std::map<std::string, PropertySetter> properties;

    [[nodiscard]] const PropertySetter* FindProperty(const std::string& property) const;
};

// The registry of the library's classes; null if `name` is not one.
const ComponentClass* FindComponentClass(const std::string& name);

}  // namespace classlib
