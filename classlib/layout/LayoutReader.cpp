/*
 * Builds a form from its layout text in one pass. The text is cut into numbered, trimmed lines; an
 * unindented line then picks the object to configure, and the indented lines after it set its
 * properties through setters from the component registry. The form's published members serve as a
 * checklist: each component needs a matching member, and a member left without a component is an
 * error at the end. The form is marked as loading before the first line is read and told it is
 * loaded only once the last check has passed.
 */
#include "classlib/layout/LayoutReader.h"

#include <cctype>
#include <charconv>
#include <set>
#include <string>
#include <vector>

#include "classlib/forms/Form.h"
#include "classlib/layout/ComponentRegistry.h"

namespace classlib {
namespace {

// The text is a view into the layout, which must outlive it. The number starts at 1 and counts
// dropped lines too.
struct Line {
    int number = 0;
    bool indented = false;
    std::string_view text;  // without indentation and trailing blanks
};

// Drops blank lines and those whose first visible character is '#'. A '#' further along stays part
// of the line.
std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        ++number;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        // Trimming below removes only spaces and tabs, so the carriage return of a CRLF ending has
        // to go first.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const auto first = raw.find_first_not_of(" \t");
        if (first == std::string_view::npos || raw[first] == '#') continue;
        const auto last = raw.find_last_not_of(" \t");
        // For "  Left = 16", first is 2 and last is 10, giving the nine characters "Left = 16".
        lines.push_back({number, first > 0, raw.substr(first, last - first + 1)});
    }
    return lines;
}

bool isIdentifier(std::string_view s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
    return true;
}

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

class Reader {
public:
    Reader(TCustomForm& form, std::string_view source, const PublishedMembers& published)
        : form_(form), source_(source), published_(published) {}

    void read(std::string_view text) {
        const std::vector<Line> lines = splitLines(text);
        bool sawForm = false;
        TComponent* current = nullptr;
        const ComponentClass* currentClass = nullptr;
        for (const Line& line : lines) {
            // Set before anything on the line can fail, because fail reports this number.
            line_ = line.number;
            // A block lasts until the next header. Each line takes effect at once, so an error
            // leaves the earlier ones applied.
            if (line.indented) {
                if (current == nullptr) fail("a property outside any form or component");
                applyProperty(*current, *currentClass, line.text);
                continue;
            }
            const auto [keyword, name, className] = parseHeader(line.text);
            if (keyword == "form") {
                if (sawForm) fail("a second form");
                if (className != published_.ClassName())
                    fail("the form class is '" + className + "', expected '" + published_.ClassName() + "'");
                sawForm = true;
                form_.SetName(name);
                current = &form_;
                currentClass = FindComponentClass("TForm");
            } else {
                if (!sawForm) fail("a component before the form");
                currentClass = FindComponentClass(className);
                if (currentClass == nullptr || !currentClass->create) fail("unknown class '" + className + "'");
                // Tested before creation because AssignField uses at(), whose exception would
                // carry no file or line.
                if (!published_.HasField(name)) fail("unknown component '" + name + "': the form has no such member");
                // Recording the name first refuses a repeat before a second component is created.
                if (!created_.insert(name).second) fail("component '" + name + "' appears twice");
                current = currentClass->create(form_);
                current->SetName(name);
                if (auto* control = dynamic_cast<TControl*>(current)) control->SetLoading(true);
                // The member's type is tested with a dynamic_cast, so the component must already
                // exist.
                if (!published_.AssignField(form_, name, current))
                    fail("component '" + name + "' is a " + className + ", which its member cannot hold");
            }
        }
        // The closing checks concern the whole layout, so they report its last significant line,
        // or 1 if there is none.
        line_ = lines.empty() ? 1 : lines.back().number;
        if (!sawForm) fail("no form");
        for (const auto& [field, assign] : published_.Fields())
            if (!created_.contains(field)) fail("no component for the member '" + field + "'");
    }

private:
    struct Header {
        std::string keyword, name, className;
    };

    // In "component Shape1: TShape" the space is at 9 and the colon at 16, so the name is the 6
    // characters from 10.
    Header parseHeader(std::string_view text) {
        const auto space = text.find(' ');
        const auto colon = text.find(':');
        if (space == std::string_view::npos || colon == std::string_view::npos || colon < space)
            fail("expected 'form Name: Class' or 'component Name: Class'");
        Header h{std::string(text.substr(0, space)), std::string(trim(text.substr(space + 1, colon - space - 1))),
                 std::string(trim(text.substr(colon + 1)))};
        if (h.keyword != "form" && h.keyword != "component") fail("unknown keyword '" + h.keyword + "'");
        if (!isIdentifier(h.name) || !isIdentifier(h.className)) fail("malformed name or class");
        return h;
    }

    void applyProperty(TComponent& component, const ComponentClass& cls, std::string_view text) {
        // Only the first '=' separates, so a quoted value may contain more of them.
        const auto eq = text.find('=');
        if (eq == std::string_view::npos) fail("expected 'Property = value'");
        const std::string property(trim(text.substr(0, eq)));
        const PropertySetter* setter = cls.FindProperty(property);
        if (setter == nullptr) fail("unknown property '" + property + "' of " + cls.name);
        const LayoutValue value = parseValue(trim(text.substr(eq + 1)));
        // The resulting event holds the form and the method, not this Reader, so it stays usable
        // after reading ends.
        const HandlerResolver handlers = [this](const std::string& name) {
            if (!published_.HasMethod(name)) fail("unknown handler '" + name + "'");
            return published_.BindMethod(form_, name);
        };
        try {
            (*setter)(component, value, handlers);
        } catch (const ELayoutError&) {
            // The resolver's own failure already carries its position; wrapping it again would add
            // a second one.
            throw;
        } catch (const Exception& e) {
            fail(property + ": " + e.Message());
        }
    }

    // The first character alone decides the kind, so "16px" is a malformed number, not a name.
    LayoutValue parseValue(std::string_view text) {
        if (text.empty()) fail("a property without a value");
        if (text.front() == '"') return {parseString(text)};
        if (text.front() == '-' || std::isdigit(static_cast<unsigned char>(text.front()))) {
            std::int64_t n = 0;
            int base = 10;
            std::string_view digits = text;
            bool negative = false;
            if (digits.front() == '-') {
                negative = true;
                digits.remove_prefix(1);
            }
            // from_chars does not accept a 0x prefix, so it is removed here: "-0x10" is read as 10
            // in base 16 and returned as -16.
            if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
                base = 16;
                digits.remove_prefix(2);
            }
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n, base);
            if (ec != std::errc{} || end != digits.data() + digits.size()) fail("malformed number '" + std::string(text) + "'");
            return {negative ? -n : n};
        }
        if (!isIdentifier(text)) fail("malformed value '" + std::string(text) + "'");
        return {LayoutValue::Name{std::string(text)}};
    }

    // The only escapes are \" and \\, so "a\"b" yields a"b.
    std::string parseString(std::string_view text) {
        std::string out;
        std::size_t i = 1;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') break;
            if (c == '\\') {
                if (++i >= text.size()) break;
                if (text[i] != '"' && text[i] != '\\') fail("unknown escape in a string");
            }
            out.push_back(text[i]);
        }
        // The closing quote must exist and be the last character, which rejects both an unclosed
        // string and text after it.
        if (i >= text.size() || i + 1 != text.size()) fail("malformed string");
        return out;
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw ELayoutError(std::string(source_) + ":" + std::to_string(line_) + ": " + what);
    }

    TCustomForm& form_;
    std::string_view source_;
    const PublishedMembers& published_;
    // Grows during read and is not cleared, so a Reader serves one layout.
    std::set<std::string> created_;
    int line_ = 0;
};

}  // namespace

void ReadLayout(TCustomForm& form, std::string_view sourceName, std::string_view text,
                const PublishedMembers& published) {
    form.SetLoading(true);
    Reader(form, sourceName, published).read(text);
    form.Loaded();
}

}  // namespace classlib
