#pragma once
// What a form class publishes to its layout: the members that receive the
// components the layout creates, and the handlers its events may name. Both
// are looked up by name, with the component's class checked.

#include <functional>
#include <map>
#include <string>

#include "classlib/core/Classes.h"

namespace classlib {

class TCustomForm;

class PublishedMembers {
public:
    explicit PublishedMembers(std::string className) : className_(std::move(className)) {}

    template <class Form, class T>
    PublishedMembers& Field(const std::string& name, T* Form::*member) {
        fields_[name] = [member](TCustomForm& form, TComponent* component) {
            auto* typed = dynamic_cast<T*>(component);
            if (typed == nullptr) return false;
            static_cast<Form&>(form).*member = typed;
            return true;
        };
        return *this;
    }

    template <class Form>
    PublishedMembers& Method(const std::string& name, void (Form::*method)(TObject*)) {
        methods_[name] = [method](TCustomForm& form) -> TNotifyEvent {
            Form* self = &static_cast<Form&>(form);
            return [self, method](TObject* sender) { (self->*method)(sender); };
        };
        return *this;
    }

    [[nodiscard]] const std::string& ClassName() const { return className_; }
    [[nodiscard]] bool HasField(const std::string& name) const { return fields_.contains(name); }
    // Stores `component` in the field `name`; false if its class does not fit.
    [[nodiscard]] bool AssignField(TCustomForm& form, const std::string& name, TComponent* component) const {
        return fields_.at(name)(form, component);
    }
    [[nodiscard]] bool HasMethod(const std::string& name) const { return methods_.contains(name); }
    [[nodiscard]] TNotifyEvent BindMethod(TCustomForm& form, const std::string& name) const {
        return methods_.at(name)(form);
    }
    [[nodiscard]] const auto& Fields() const { return fields_; }

private:
    std::string className_;
    std::map<std::string, std::function<bool(TCustomForm&, TComponent*)>> fields_;
    std::map<std::string, std::function<TNotifyEvent(TCustomForm&)>> methods_;
};

}  // namespace classlib
