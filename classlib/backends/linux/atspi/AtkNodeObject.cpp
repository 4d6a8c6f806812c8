/*
 * Presents the program's accessible nodes to ATK as GObjects, one class per kind of role with the
 * interfaces that role has, under one object for the application. ATK calls the functions put into
 * the class and interface tables; each finds its node through NodeData and asks it afresh, so an
 * answer reflects the node at that moment. Requests that change something go through
 * AtkBridge::Guarded. An object can outlive its node, because others may hold references to it:
 * DetachNodeObject then clears the node pointer, and the callbacks must cope with null.
 */
#include "classlib/backends/linux/atspi/AtkNodeObject.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "classlib/backends/linux/atspi/AtkBridge.h"

namespace classlib::atspi {
namespace {

using platform::AccessibleNode;
using platform::AccessibleRole;

// What an object keeps beside its GObject part. ATK hands out borrowed
// strings, valid until the next call; these are the ones handed out last.
struct NodeData {
    // Set by NewNodeObject and left as it is when the node is detached, so callbacks test `node`
    // before they use the bridge.
    AtkBridge* bridge = nullptr;
    // Null once the node is gone. The object then has no children, no actions and a zero box, and
    // its state set holds only "defunct".
    AccessibleNode* node = nullptr;
    std::string name;
    std::string description;
    std::string actionName;
    std::string keyBinding;
};

// GObject allocates this as plain zeroed memory and runs no C++ constructor, so the strings live
// in a NodeData of their own behind a pointer. `parent` must stay the first member, since GObject
// and ATK treat a pointer to this struct as a pointer to an AtkObject.
struct NodeObject {
    AtkObject parent;
    NodeData* data;
};

struct NodeObjectClass {
    AtkObjectClass parent;
};

// AtkObject's class, kept for NodeFinalize to chain up to. NodeClassInit belongs to the shared
// base type only; if a role's type ran it too, this would become the base class itself and
// NodeFinalize would call itself without end.
gpointer nodeParentClass = nullptr;

// One cast serves AtkObject, AtkComponent, AtkValue and the rest, because a GObject interface
// pointer is the instance's own address. The argument must be a node object: the application
// object has another layout and no NodeData.
NodeData& Data(gpointer object) { return *reinterpret_cast<NodeObject*>(object)->data; }
AccessibleNode* Node(gpointer object) { return Data(object).node; }
AtkBridge& Bridge(gpointer object) { return *Data(object).bridge; }

// ---- AtkObject ------------------------------------------------------------

const gchar* GetName(AtkObject* object) {
    NodeData& d = Data(object);
    if (d.node == nullptr) return nullptr;
    d.name = d.node->name();
    return d.name.c_str();
}

const gchar* GetDescription(AtkObject* object) {
    NodeData& d = Data(object);
    if (d.node == nullptr) return nullptr;
    d.description = d.node->description();
    return d.description.c_str();
}

AtkObject* GetParent(AtkObject* object) {
    AccessibleNode* node = Node(object);
    if (node == nullptr) return nullptr;
    AccessibleNode* parent = node->parent();
    // A window has no parent node, but in ATK its parent is the application object. The result is
    // borrowed, unlike RefChild's, so no reference is added.
    return parent == nullptr ? Bridge(object).Root() : Bridge(object).ObjectFor(parent);
}

gint GetNChildren(AtkObject* object) {
    AccessibleNode* node = Node(object);
    return node == nullptr ? 0 : static_cast<gint>(node->children().size());
}

AtkObject* RefChild(AtkObject* object, gint index) {
    AccessibleNode* node = Node(object);
    if (node == nullptr || index < 0) return nullptr;
    const auto children = node->children();
    if (static_cast<std::size_t>(index) >= children.size()) return nullptr;
    // The caller owns the reference it receives, so one is added here; the bridge keeps its own
    // for as long as the object is in its map.
    return ATK_OBJECT(g_object_ref(Bridge(object).ObjectFor(children[static_cast<std::size_t>(index)])));
}

gint GetIndexInParent(AtkObject* object) {
    AccessibleNode* node = Node(object);
    if (node == nullptr) return -1;
    // A window's siblings are the bridge's list of windows, the same list and order that
    // AppRefChild serves, so index and child agree. A node that is in neither list gets -1.
    const std::vector<AccessibleNode*> siblings =
        node->parent() == nullptr ? Bridge(object).Windows() : node->parent()->children();
    const auto it = std::find(siblings.begin(), siblings.end(), node);
    return it == siblings.end() ? -1 : static_cast<gint>(it - siblings.begin());
}

AtkStateSet* RefStateSet(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    AccessibleNode* node = Node(object);
    if (node == nullptr) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    const platform::AccessibleStates s = node->states();
    auto add = [set](bool on, AtkStateType state) {
        if (on) atk_state_set_add_state(set, state);
    };
    add(s.focusable, ATK_STATE_FOCUSABLE);
    add(s.focused, ATK_STATE_FOCUSED);
    // ATK's readers expect the two together for anything that takes input.
    add(s.enabled, ATK_STATE_ENABLED);
    add(s.enabled, ATK_STATE_SENSITIVE);
    add(s.visible, ATK_STATE_VISIBLE);
    add(s.showing, ATK_STATE_SHOWING);
    add(s.active, ATK_STATE_ACTIVE);
    // A push button held down is "armed" in ATK, as GTK's are; "pressed"
    // is a toggle button's on state there, which readers say as such.
    add(s.pressed, ATK_STATE_ARMED);
    // These last three states come from the role alone, not from what the node reports in
    // states().
    add(node->role() == AccessibleRole::ScrollBar, ATK_STATE_HORIZONTAL);
    add(node->role() == AccessibleRole::Window, ATK_STATE_RESIZABLE);
    add(node->role() == AccessibleRole::Alert, ATK_STATE_MODAL);
    return set;
}

AtkRelationSet* RefRelationSet(AtkObject* object) {
    AtkRelationSet* set = atk_relation_set_new();
    AccessibleNode* node = Node(object);
    if (node == nullptr) return set;
    auto add = [&](const std::vector<AccessibleNode*>& nodes, AtkRelationType type) {
        // A node without labels gets no relation at all rather than one with no targets.
        if (nodes.empty()) return;
        std::vector<AtkObject*> targets;
        // ObjectFor makes the target's object if nobody has asked for it yet, so a relation can
        // name a control that no reader has visited.
        for (AccessibleNode* n : nodes) targets.push_back(Bridge(object).ObjectFor(n));
        AtkRelation* relation = atk_relation_new(targets.data(), static_cast<gint>(targets.size()), type);
        atk_relation_set_add(set, relation);
        // The relation set holds its own reference, so the one from atk_relation_new is given up
        // here.
        g_object_unref(relation);
    };
    add(node->labelledBy(), ATK_RELATION_LABELLED_BY);
    add(node->labelFor(), ATK_RELATION_LABEL_FOR);
    return set;
}

// ---- AtkComponent ---------------------------------------------------------

platform::Point Origin(gpointer object, const AccessibleNode& node, AtkCoordType coords) {
    // Window coordinates are the node's own client coordinates; screen
    // ones start at the window's client area; a window's parent is the
    // desktop, so its parent coordinates are screen ones.
    if (coords == ATK_XY_SCREEN || (coords == ATK_XY_PARENT && node.parent() == nullptr))
        return Bridge(object).ScreenOrigin(node);
    // This also serves parent coordinates for a control directly in a window: its parent's client
    // area starts at the same point its own bounds are measured from.
    return {0, 0};
}

// Pixels to desktop units, rounded outwards: the box still covers every
// pixel of the node.
int Down(int value, int unit) { return value >= 0 ? value / unit : -((-value + unit - 1) / unit); }
// Rounds up by mirroring Down. With unit 2, Down(5) is 2 and Up(5) is 3; Down(-5) is -3 and Up(-5)
// is -2. Plain division would turn -5 into -2 on the left edge and lose a pixel. The unit must be
// positive, which PixelsPerDesktopUnit ensures by returning at least 1.
int Up(int value, int unit) { return -Down(-value, unit); }

// A window drawn at scale 2 on Wayland has two pixels to each of the
// desktop's units; readers and magnifiers speak in those.
platform::Rect InDesktopUnits(gpointer object, const AccessibleNode& node, const platform::Rect& pixels) {
    const int unit = Bridge(object).PixelsPerDesktopUnit(node);
    // The edges are rounded, not the size: at unit 2, pixels 3 to 8 become units 1 to 4, which
    // cover pixels 2 to 8. Halving the width of 5 would give 2 units, too few.
    return {Down(pixels.left, unit), Down(pixels.top, unit), Up(pixels.right, unit), Up(pixels.bottom, unit)};
}

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
    AccessibleNode* node = Node(component);
    platform::Rect r{};
    platform::Point origin{};
    if (node != nullptr) {
        // Only the box is scaled; the origin is added afterwards as it comes, so it has to be in
        // desktop units already.
        r = InDesktopUnits(component, *node, node->bounds());
        origin = Origin(component, *node, coords);
    }
    // A caller may pass null for the values it doesn't want. For a detached node the ones it does
    // want are all zero.
    if (x != nullptr) *x = r.left + origin.x;
    if (y != nullptr) *y = r.top + origin.y;
    if (width != nullptr) *width = r.width();
    if (height != nullptr) *height = r.height();
}

gboolean GrabFocus(AtkComponent* component) {
    AccessibleNode* node = Node(component);
    bool done = false;
    // `done` starts as false, so a request that ends in an exception before the assignment is
    // reported as refused.
    if (node != nullptr) Bridge(component).Guarded([&] { done = node->grabFocus(); });
    return done ? TRUE : FALSE;
}

AtkLayer GetLayer(AtkComponent* component) {
    AccessibleNode* node = Node(component);
    return node != nullptr && node->parent() == nullptr ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void InitComponent(gpointer iface, gpointer) {
    auto* c = static_cast<AtkComponentIface*>(iface);
    c->get_extents = GetExtents;
    c->grab_focus = GrabFocus;
    c->get_layer = GetLayer;
}

// ---- AtkAction ------------------------------------------------------------

std::vector<platform::AccessibleAction> Actions(gpointer object) {
    AccessibleNode* node = Node(object);
    // The list is fetched anew for each call, so an index that was valid when the actions were
    // counted may no longer be; the functions that read an entry check the range again.
    return node == nullptr ? std::vector<platform::AccessibleAction>{} : node->actions();
}

gboolean DoAction(AtkAction* action, gint index) {
    AccessibleNode* node = Node(action);
    bool done = false;
    // A negative index must be stopped before the cast, which would turn -1 into a huge number.
    // The upper limit is left to the node's doAction.
    if (node != nullptr && index >= 0)
        Bridge(action).Guarded([&] { done = node->doAction(static_cast<std::size_t>(index)); });
    return done ? TRUE : FALSE;
}

gint GetNActions(AtkAction* action) { return static_cast<gint>(Actions(action).size()); }

const gchar* GetActionName(AtkAction* action, gint index) {
    const auto actions = Actions(action);
    if (index < 0 || static_cast<std::size_t>(index) >= actions.size()) return nullptr;
    // `actions` is a local copy that dies on return, so the name is moved to storage that lives as
    // long as the object before its pointer is handed out.
    Data(action).actionName = actions[static_cast<std::size_t>(index)].name;
    return Data(action).actionName.c_str();
}

const gchar* GetKeyBinding(AtkAction* action, gint index) {
    const auto actions = Actions(action);
    if (index < 0 || static_cast<std::size_t>(index) >= actions.size()) return nullptr;
    // ATK writes a mnemonic as GTK names the key: "<Alt>c". The window also
    // takes the bare key; readers say the Alt form, which works everywhere.
    std::string key = actions[static_cast<std::size_t>(index)].accessKey;
    if (key.empty()) return nullptr;
    // Only ASCII capitals change: an access key "C" gives "<Alt>c", while digits and the bytes of
    // longer UTF-8 characters pass through untouched.
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    Data(action).keyBinding = "<Alt>" + key;
    return Data(action).keyBinding.c_str();
}

void InitAction(gpointer iface, gpointer) {
    auto* a = static_cast<AtkActionIface*>(iface);
    a->do_action = DoAction;
    a->get_n_actions = GetNActions;
    a->get_name = GetActionName;
    a->get_localized_name = GetActionName;
    a->get_keybinding = GetKeyBinding;
}

// ---- AtkValue -------------------------------------------------------------

platform::AccessibleRange Range(gpointer object) {
    AccessibleNode* node = Node(object);
    if (node == nullptr) return {};
    // A node that has no range answers like a detached one, with a default AccessibleRange.
    return node->range().value_or(platform::AccessibleRange{});
}

void SetDouble(GValue* value, double number) {
    // g_value_init requires a value that holds no type yet, so this may run only once on each
    // `value` handed in.
    g_value_init(value, G_TYPE_DOUBLE);
    g_value_set_double(value, number);
}

void GetCurrentValue(AtkValue* v, GValue* out) { SetDouble(out, Range(v).current); }
void GetMaximumValue(AtkValue* v, GValue* out) { SetDouble(out, Range(v).maximum); }
void GetMinimumValue(AtkValue* v, GValue* out) { SetDouble(out, Range(v).minimum); }
void GetMinimumIncrement(AtkValue* v, GValue* out) { SetDouble(out, Range(v).step); }

bool SetNumber(gpointer object, double number) {
    AccessibleNode* node = Node(object);
    bool done = false;
    if (node != nullptr) Bridge(object).Guarded([&] { done = node->setValue(number); });
    return done;
}

gboolean SetCurrentValue(AtkValue* v, const GValue* value) {
    GValue number = G_VALUE_INIT;
    g_value_init(&number, G_TYPE_DOUBLE);
    // Accepts whatever number type the caller sent, as long as GLib can convert it to double. If
    // it can't, the node is not asked at all, but `number` must still be unset below.
    const bool converted = g_value_transform(value, &number) != FALSE;
    const bool done = converted && SetNumber(v, g_value_get_double(&number));
    g_value_unset(&number);
    return done ? TRUE : FALSE;
}

void GetValueAndText(AtkValue* v, gdouble* value, gchar** text) {
    const double current = Range(v).current;
    if (value != nullptr) *value = current;
    // The text is the value cut to a whole number, so 42.7 reads "42". It is allocated with GLib
    // because the caller frees it with g_free.
    if (text != nullptr) *text = g_strdup(std::to_string(static_cast<long long>(current)).c_str());
}

AtkRange* GetRange(AtkValue* v) {
    const platform::AccessibleRange r = Range(v);
    return atk_range_new(r.minimum, r.maximum, nullptr);
}

gdouble GetIncrement(AtkValue* v) { return Range(v).step; }
// ATK's set_value returns nothing, so a refusal by the node is dropped here; SetCurrentValue does
// report it.
void SetValue(AtkValue* v, const gdouble value) { (void)SetNumber(v, value); }

// ATK has an older set of GValue functions and a newer one with plain doubles. Both are filled in,
// and both end in Range and SetNumber, so a client gets the same numbers whichever it uses.
void InitValue(gpointer iface, gpointer) {
    auto* v = static_cast<AtkValueIface*>(iface);
    v->get_current_value = GetCurrentValue;
    v->get_maximum_value = GetMaximumValue;
    v->get_minimum_value = GetMinimumValue;
    v->get_minimum_increment = GetMinimumIncrement;
    v->set_current_value = SetCurrentValue;
    v->get_value_and_text = GetValueAndText;
    v->get_range = GetRange;
    v->get_increment = GetIncrement;
    v->set_value = SetValue;
}

// ---- AtkText (a label's one line) -------------------------------------------

std::string TextOf(gpointer object) {
    AccessibleNode* node = Node(object);
    return node == nullptr ? std::string{} : node->text().value_or("");
}

// Characters from `start` to `end` (offsets in characters, end -1 for all).
gchar* Slice(const std::string& text, gint start, gint end, gint* startOut = nullptr, gint* endOut = nullptr) {
    const auto length = static_cast<gint>(g_utf8_strlen(text.c_str(), -1));
    // `end` is settled first because it is the upper bound for `start`. In "点灯", 1 to 2 gives "灯",
    // bytes 3 to 6; 5 to 9 becomes 2 to 2, an empty string. The offsets reported back are the
    // corrected ones.
    if (end < 0 || end > length) end = length;
    start = std::clamp(start, 0, end);
    if (startOut != nullptr) *startOut = start;
    if (endOut != nullptr) *endOut = end;
    const gchar* from = g_utf8_offset_to_pointer(text.c_str(), start);
    const gchar* to = g_utf8_offset_to_pointer(text.c_str(), end);
    return g_strndup(from, static_cast<gsize>(to - from));
}

gchar* GetText(AtkText* t, gint start, gint end) { return Slice(TextOf(t), start, end); }

gint GetCharacterCount(AtkText* t) { return static_cast<gint>(g_utf8_strlen(TextOf(t).c_str(), -1)); }

gunichar GetCharacterAtOffset(AtkText* t, gint offset) {
    const std::string text = TextOf(t);
    // The check is needed because g_utf8_offset_to_pointer doesn't stop at the end of the string
    // and would walk past it.
    if (offset < 0 || offset >= static_cast<gint>(g_utf8_strlen(text.c_str(), -1))) return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(text.c_str(), offset));
}

// A label is one line of one run: every unit larger than a character is the
// whole text.
gchar* Unit(AtkText* t, gint offset, bool character, gint* start, gint* end) {
    const std::string text = TextOf(t);
    // An offset equal to the length gives an empty string: Slice cuts offset + 1 back to the
    // length, and the start is the length too.
    if (character) return Slice(text, offset, offset + 1, start, end);
    return Slice(text, 0, -1, start, end);
}

gchar* GetStringAtOffset(AtkText* t, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
    return Unit(t, offset, granularity == ATK_TEXT_GRANULARITY_CHAR, start, end);
}

gchar* GetTextAtOffset(AtkText* t, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    return Unit(t, offset, boundary == ATK_TEXT_BOUNDARY_CHAR, start, end);
}

gchar* GetTextBeforeOffset(AtkText* t, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    // At offset 0 this asks for -1 to 0, which Slice turns into an empty string. The max keeps a
    // negative offset from reaching Slice as `end`, where it would mean the whole text.
    if (boundary == ATK_TEXT_BOUNDARY_CHAR) return Slice(TextOf(t), offset - 1, std::max(offset, 0), start, end);
    // The larger units span the whole label, so nothing lies before them: an empty string at 0.
    // GetTextAfterOffset likewise answers with an empty string at the end.
    return Slice(TextOf(t), 0, 0, start, end);
}

gchar* GetTextAfterOffset(AtkText* t, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    const gint count = GetCharacterCount(t);
    if (boundary == ATK_TEXT_BOUNDARY_CHAR) return Slice(TextOf(t), offset + 1, offset + 2, start, end);
    return Slice(TextOf(t), count, count, start, end);
}

gint GetCaretOffset(AtkText*) { return -1; }  // static text has no caret
gint GetNSelections(AtkText*) { return 0; }

// The whole text is a single run without attributes. AtkAttributeSet is a GSList, for which null
// is the empty list.
AtkAttributeSet* GetRunAttributes(AtkText* t, gint, gint* start, gint* end) {
    if (start != nullptr) *start = 0;
    if (end != nullptr) *end = GetCharacterCount(t);
    return nullptr;
}

void InitText(gpointer iface, gpointer) {
    auto* t = static_cast<AtkTextIface*>(iface);
    t->get_text = GetText;
    t->get_character_count = GetCharacterCount;
    t->get_character_at_offset = GetCharacterAtOffset;
    t->get_string_at_offset = GetStringAtOffset;
    t->get_text_at_offset = GetTextAtOffset;
    t->get_text_before_offset = GetTextBeforeOffset;
    t->get_text_after_offset = GetTextAfterOffset;
    t->get_caret_offset = GetCaretOffset;
    t->get_n_selections = GetNSelections;
    t->get_run_attributes = GetRunAttributes;
}

// ---- AtkImage (a lamp) ------------------------------------------------------

platform::Rect ImageRect(gpointer object) {
    AccessibleNode* node = Node(object);
    if (node == nullptr) return {};
    // An image node that names no separate picture area is taken to be all picture.
    return InDesktopUnits(object, *node, node->imageBounds().value_or(node->bounds()));
}

void GetImagePosition(AtkImage* image, gint* x, gint* y, AtkCoordType coords) {
    AccessibleNode* node = Node(image);
    const platform::Rect r = ImageRect(image);
    const platform::Point origin = node == nullptr ? platform::Point{} : Origin(image, *node, coords);
    if (x != nullptr) *x = r.left + origin.x;
    if (y != nullptr) *y = r.top + origin.y;
}

void GetImageSize(AtkImage* image, gint* width, gint* height) {
    const platform::Rect r = ImageRect(image);
    if (width != nullptr) *width = r.width();
    if (height != nullptr) *height = r.height();
}

// What the picture shows now is its description ("点灯", "消灯").
const gchar* GetImageDescription(AtkImage* image) { return GetDescription(ATK_OBJECT(image)); }

void InitImage(gpointer iface, gpointer) {
    auto* i = static_cast<AtkImageIface*>(iface);
    i->get_image_position = GetImagePosition;
    i->get_image_size = GetImageSize;
    i->get_image_description = GetImageDescription;
}

void InitWindow(gpointer, gpointer) {}  // AtkWindow is its signals only

// ---- The classes --------------------------------------------------------------

void NodeInstanceInit(GTypeInstance* instance, gpointer) {
    // Also runs for the role types, since GObject runs a base type's instance init for derived
    // ones. `node` and `bridge` stay null until NewNodeObject fills them in.
    reinterpret_cast<NodeObject*>(instance)->data = new NodeData();
}

// Runs when the last reference goes, which may be long after the bridge has dropped its own. The
// parent's finalize has to follow, or what AtkObject holds itself would leak.
void NodeFinalize(GObject* object) {
    delete reinterpret_cast<NodeObject*>(object)->data;
    reinterpret_cast<NodeObject*>(object)->data = nullptr;
    G_OBJECT_CLASS(nodeParentClass)->finalize(object);
}

void NodeClassInit(gpointer klass, gpointer) {
    nodeParentClass = g_type_class_peek_parent(klass);
    G_OBJECT_CLASS(klass)->finalize = NodeFinalize;
    auto* a = ATK_OBJECT_CLASS(klass);
    a->get_name = GetName;
    a->get_description = GetDescription;
    a->get_parent = GetParent;
    a->get_n_children = GetNChildren;
    a->ref_child = RefChild;
    a->get_index_in_parent = GetIndexInParent;
    a->ref_state_set = RefStateSet;
    a->ref_relation_set = RefRelationSet;
}

GType NodeBaseType() {
    // A type name can be registered only once in a process, so the static keeps the result for
    // later calls.
    static const GType type = [] {
        GTypeInfo info{};
        info.class_size = sizeof(NodeObjectClass);
        info.class_init = NodeClassInit;
        info.instance_size = sizeof(NodeObject);
        info.instance_init = NodeInstanceInit;
        return g_type_register_static(ATK_TYPE_OBJECT, "ShingoAccessible", &info, GTypeFlags{});
    }();
    return type;
}

// One class per role, with the interfaces that the role has.
GType RegisterRoleType(const char* name, std::initializer_list<std::pair<GType, GInterfaceInitFunc>> interfaces) {
    // No class_init is given: GObject copies the base type's class table into the new class, so
    // the AtkObject functions set by NodeClassInit carry over. The sizes are the base type's
    // because nothing is added to it.
    GTypeInfo info{};
    info.class_size = sizeof(NodeObjectClass);
    info.instance_size = sizeof(NodeObject);
    const GType type = g_type_register_static(NodeBaseType(), name, &info, GTypeFlags{});
    for (const auto& [iface, init] : interfaces) {
        GInterfaceInfo implementation{init, nullptr, nullptr};
        g_type_add_interface_static(type, iface, &implementation);
    }
    return type;
}

GType TypeFor(AccessibleRole role) {
    // The first call registers all six types. The switch below picks them by position, so the
    // order here and the indices there must change together.
    static const std::array<GType, 6> types = {
        RegisterRoleType("ShingoAccessibleWindow", {{ATK_TYPE_COMPONENT, InitComponent}, {ATK_TYPE_WINDOW, InitWindow}}),
        RegisterRoleType("ShingoAccessibleButton", {{ATK_TYPE_COMPONENT, InitComponent}, {ATK_TYPE_ACTION, InitAction}}),
        RegisterRoleType("ShingoAccessibleScrollBar", {{ATK_TYPE_COMPONENT, InitComponent}, {ATK_TYPE_VALUE, InitValue}}),
        RegisterRoleType("ShingoAccessibleLabel", {{ATK_TYPE_COMPONENT, InitComponent}, {ATK_TYPE_TEXT, InitText}}),
        RegisterRoleType("ShingoAccessibleImage", {{ATK_TYPE_COMPONENT, InitComponent}, {ATK_TYPE_IMAGE, InitImage}}),
        RegisterRoleType("ShingoAccessibleStatus", {{ATK_TYPE_COMPONENT, InitComponent}}),
    };
    switch (role) {
        case AccessibleRole::Window:
        case AccessibleRole::Alert: return types[0];
        case AccessibleRole::PushButton: return types[1];
        case AccessibleRole::ScrollBar: return types[2];
        case AccessibleRole::Label: return types[3];
        case AccessibleRole::Image: return types[4];
        case AccessibleRole::Status: return types[5];
    }
    // Reached only by a value outside the enum, which is treated as a label; AtkRoleFor gives it
    // the unknown role.
    return types[3];
}

AtkRole AtkRoleFor(AccessibleRole role) {
    // The role is chosen apart from the class: an alert shares the window's class and interfaces
    // but is still announced as an alert.
    switch (role) {
        case AccessibleRole::Window: return ATK_ROLE_FRAME;
        case AccessibleRole::Alert: return ATK_ROLE_ALERT;
        case AccessibleRole::PushButton: return ATK_ROLE_PUSH_BUTTON;
        case AccessibleRole::ScrollBar: return ATK_ROLE_SCROLL_BAR;
        case AccessibleRole::Label: return ATK_ROLE_LABEL;
        case AccessibleRole::Image: return ATK_ROLE_IMAGE;
        // Orca's default script speaks a notification, by its name, when
        // it becomes showing (AtkBridge::notify); it says nothing of an
        // alert, a status bar's new text or ATK's announcement signal.
        case AccessibleRole::Status: return ATK_ROLE_NOTIFICATION;
    }
    return ATK_ROLE_UNKNOWN;
}

// ---- The application ------------------------------------------------------------

struct AppObject {
    // Must stay first, as in NodeObject. A bare pointer needs no constructor, so it sits in the
    // struct itself; GObject's zeroed memory makes it null until NewApplicationObject sets it.
    AtkObject parent;
    AtkBridge* bridge;
};

struct AppObjectClass {
    AtkObjectClass parent;
};

AtkBridge* AppBridge(gpointer object) { return reinterpret_cast<AppObject*>(object)->bridge; }

const gchar* AppName(AtkObject* object) {
    AtkBridge* bridge = AppBridge(object);
    // No copy is needed here: the string is a member of the bridge and lives as long as the bridge
    // does.
    return bridge == nullptr ? nullptr : bridge->ProgramName().c_str();
}

gint AppNChildren(AtkObject* object) {
    AtkBridge* bridge = AppBridge(object);
    return bridge == nullptr ? 0 : static_cast<gint>(bridge->Windows().size());
}

AtkObject* AppRefChild(AtkObject* object, gint index) {
    AtkBridge* bridge = AppBridge(object);
    if (bridge == nullptr || index < 0 || static_cast<std::size_t>(index) >= bridge->Windows().size()) return nullptr;
    return ATK_OBJECT(g_object_ref(bridge->ObjectFor(bridge->Windows()[static_cast<std::size_t>(index)])));
}

AtkObject* AppParent(AtkObject*) { return nullptr; }
gint AppIndexInParent(AtkObject*) { return -1; }

void AppClassInit(gpointer klass, gpointer) {
    auto* a = ATK_OBJECT_CLASS(klass);
    a->get_name = AppName;
    a->get_n_children = AppNChildren;
    a->ref_child = AppRefChild;
    a->get_parent = AppParent;
    a->get_index_in_parent = AppIndexInParent;
}

GType AppType() {
    static const GType type = [] {
        GTypeInfo info{};
        info.class_size = sizeof(AppObjectClass);
        info.class_init = AppClassInit;
        info.instance_size = sizeof(AppObject);
        return g_type_register_static(ATK_TYPE_OBJECT, "ShingoApplicationAccessible", &info, GTypeFlags{});
    }();
    return type;
}

}  // namespace

// The caller owns the reference returned. AtkBridge::ObjectFor keeps it in its map, one object to
// a node, and Forget or Stop detaches the object and gives the reference up.
AtkObject* NewNodeObject(AtkBridge& bridge, platform::AccessibleNode& node) {
    auto* object = ATK_OBJECT(g_object_new(TypeFor(node.role()), nullptr));
    Data(object).bridge = &bridge;
    Data(object).node = &node;
    // Set before any reader can see the object, so no change is announced.
    object->role = AtkRoleFor(node.role());
    return object;
}

void DetachNodeObject(AtkObject* object) {
    // A second call does nothing, so "defunct" is announced once.
    if (Data(object).node == nullptr) return;
    // Cleared before the announcement, so a listener that asks for the states in reply already
    // finds the object defunct and can't reach the node.
    Data(object).node = nullptr;
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}


AtkObject* NewApplicationObject(AtkBridge& bridge) {
    auto* object = ATK_OBJECT(g_object_new(AppType(), nullptr));
    reinterpret_cast<AppObject*>(object)->bridge = &bridge;
    object->role = ATK_ROLE_APPLICATION;
    return object;
}

// From here on the application has no name and no children. The bridge does this before it
// releases its reference, because another holder may still call the object.
void DetachApplicationObject(AtkObject* object) { reinterpret_cast<AppObject*>(object)->bridge = nullptr; }

}  // namespace classlib::atspi
