// A screen reader's view of shingo, from another process, through
// Microsoft Active Accessibility:
//
//   a11yclient tree                 the window's client object and every
//                                   object below it, one line each
//   a11yclient do ROLE:NAME         its default action (accDoDefaultAction)
//   a11yclient set ROLE:NAME VALUE  put_accValue
//   a11yclient watch SECONDS        WinEvents of the program's client
//                                   objects (out of context), one line each,
//                                   for SECONDS or until the window goes
//   a11yclient count SECONDS        the same, counting them without asking
//                                   the objects anything
//   a11yclient listen SECONDS       as watch, for every process from now on,
//                                   without waiting for the window (for the
//                                   benchmark: a screen reader already
//                                   running when the program starts); ends
//                                   when the window it first heard from goes
//   a11yclient tally SECONDS        as listen, counting the events without
//                                   asking the objects anything
//   a11yclient reader SECONDS       as listen, the way a screen reader
//                                   reads: an event whose object already
//                                   has the same one waiting is dropped,
//                                   and so are events of a window gone
//   a11yclient hold ROLE:NAME       keeps the object; after a line on
//                                   standard input, asks it again
//   a11yclient read ROLE:NAME N     N times, without listening to any
//                                   event: the window's client object
//                                   (AccessibleObjectFromWindow), then the
//                                   object's description, as a reader
//                                   polling a control does; one line per
//                                   read with the description and the
//                                   read's microseconds, then a summary
//
// ROLE is a role word as `tree` prints it ("push button", "graphic"). Lines
// are UTF-8, fields separated by tabs; `tree` prints
//   depth role name description value states shortcut action x,y,w,h
// with "-" for a property the object does not have. An HRESULT that is not
// a success is printed as "error 0x........" and the exit status is 1.
// The arguments come in UTF-16 (wmain): under Wine a console program's
// narrow arguments are in the ANSI code page.
#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

namespace {

const IID& kIAccessible = __uuidof(IAccessible);

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

void Say(const std::wstring& line) {
    const std::string bytes = Utf8(line + L"\n");
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
              nullptr);
}

std::wstring Hex(HRESULT hr) {
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08lx", static_cast<unsigned long>(hr));
    return text;
}

int Fail(const std::wstring& what, HRESULT hr) {
    Say(L"error " + Hex(hr) + L" " + what);
    return 1;
}

VARIANT Self() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

// A property's text, "-" when the object has none.
std::wstring Property(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), IAccessible* object,
                      const VARIANT& child) {
    BSTR text = nullptr;
    const HRESULT hr = (object->*get)(child, &text);
    std::wstring out = hr == S_OK && text != nullptr ? std::wstring(text, SysStringLen(text)) : L"-";
    if (FAILED(hr) && hr != DISP_E_MEMBERNOTFOUND) out = L"error " + Hex(hr);
    SysFreeString(text);
    return out;
}

std::wstring RoleWord(LONG role) {
    switch (role) {
        case ROLE_SYSTEM_CLIENT: return L"client";
        case ROLE_SYSTEM_WINDOW: return L"window";
        case ROLE_SYSTEM_PUSHBUTTON: return L"push button";
        case ROLE_SYSTEM_SCROLLBAR: return L"scroll bar";
        case ROLE_SYSTEM_STATICTEXT: return L"static text";
        case ROLE_SYSTEM_GRAPHIC: return L"graphic";
        case ROLE_SYSTEM_ALERT: return L"alert";
        default: return L"role " + std::to_wstring(role);
    }
}

std::wstring Role(IAccessible* object, const VARIANT& child) {
    VARIANT role;
    VariantInit(&role);
    const HRESULT hr = object->get_accRole(child, &role);
    if (FAILED(hr)) return L"error " + Hex(hr);
    const std::wstring word = role.vt == VT_I4 ? RoleWord(role.lVal) : L"?";
    VariantClear(&role);
    return word;
}

std::wstring States(IAccessible* object, const VARIANT& child) {
    VARIANT state;
    VariantInit(&state);
    const HRESULT hr = object->get_accState(child, &state);
    if (FAILED(hr)) return L"error " + Hex(hr);
    if (state.vt != VT_I4) return L"?";
    LONG bits = state.lVal;
    static const std::pair<LONG, const wchar_t*> kNames[] = {
        {STATE_SYSTEM_FOCUSABLE, L"focusable"}, {STATE_SYSTEM_FOCUSED, L"focused"},
        {STATE_SYSTEM_UNAVAILABLE, L"unavailable"}, {STATE_SYSTEM_INVISIBLE, L"invisible"},
        {STATE_SYSTEM_OFFSCREEN, L"offscreen"}, {STATE_SYSTEM_READONLY, L"readonly"},
        {STATE_SYSTEM_PRESSED, L"pressed"},
    };
    std::wstring out;
    for (const auto& [bit, name] : kNames) {
        if ((bits & bit) == 0) continue;
        bits &= ~bit;
        out += (out.empty() ? L"" : L"+") + std::wstring(name);
    }
    if (bits != 0) out += (out.empty() ? L"" : L"+") + Hex(bits);
    return out.empty() ? L"normal" : out;
}

std::wstring Location(IAccessible* object, const VARIANT& child) {
    LONG x = 0, y = 0, w = 0, h = 0;
    const HRESULT hr = object->accLocation(&x, &y, &w, &h, child);
    if (FAILED(hr)) return L"error " + Hex(hr);
    return std::to_wstring(x) + L"," + std::to_wstring(y) + L"," + std::to_wstring(w) + L"," +
           std::to_wstring(h);
}

std::wstring Line(IAccessible* object, const VARIANT& child) {
    return Role(object, child) + L"\t" + Property(&IAccessible::get_accName, object, child) + L"\t" +
           Property(&IAccessible::get_accDescription, object, child) + L"\t" +
           Property(&IAccessible::get_accValue, object, child) + L"\t" + States(object, child) + L"\t" +
           Property(&IAccessible::get_accKeyboardShortcut, object, child) + L"\t" +
           Property(&IAccessible::get_accDefaultAction, object, child) + L"\t" + Location(object, child);
}

HWND FindProgramWindow(DWORD waitMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND window = FindWindowW(L"ShingoForm", nullptr)) return window;
        if (GetTickCount() - start > waitMs) return nullptr;
        Sleep(50);
    }
}

bool IsProgramWindow(HWND window) {
    wchar_t name[32] = {};
    return GetClassNameW(window, name, 32) > 0 && std::wcscmp(name, L"ShingoForm") == 0;
}

// The window's client object.
HRESULT ClientObject(IAccessible** out) {
    *out = nullptr;
    const HWND window = FindProgramWindow(20000);
    if (window == nullptr) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    return AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kIAccessible,
                                      reinterpret_cast<void**>(out));
}

// A child of the client object: an object of its own (VT_DISPATCH), or a
// child id of the client object (VT_I4).
struct Child {
    IAccessible* object = nullptr;  // owned
    VARIANT id = Self();
};

HRESULT Children(IAccessible* parent, std::vector<Child>& out) {
    LONG count = 0;
    HRESULT hr = parent->get_accChildCount(&count);
    if (FAILED(hr)) return hr;
    if (count == 0) return S_OK;
    std::vector<VARIANT> found(static_cast<std::size_t>(count));
    LONG obtained = 0;
    hr = AccessibleChildren(parent, 0, count, found.data(), &obtained);
    if (FAILED(hr)) return hr;
    for (LONG i = 0; i < obtained; ++i) {
        Child child;
        if (found[i].vt == VT_DISPATCH && found[i].pdispVal != nullptr) {
            found[i].pdispVal->QueryInterface(kIAccessible, reinterpret_cast<void**>(&child.object));
        } else if (found[i].vt == VT_I4) {
            child.object = parent;
            parent->AddRef();
            child.id = found[i];
        }
        VariantClear(&found[i]);
        if (child.object != nullptr) out.push_back(child);
    }
    return S_OK;
}

void Release(std::vector<Child>& children) {
    for (Child& c : children) c.object->Release();
    children.clear();
}

int Tree() {
    IAccessible* client = nullptr;
    HRESULT hr = ClientObject(&client);
    if (FAILED(hr)) return Fail(L"AccessibleObjectFromWindow", hr);
    Say(L"0\t" + Line(client, Self()));
    std::vector<Child> children;
    hr = Children(client, children);
    if (FAILED(hr)) return Fail(L"AccessibleChildren", hr);
    for (const Child& c : children) Say(L"1\t" + Line(c.object, c.id));
    Release(children);
    client->Release();
    return 0;
}

// Finds "ROLE:NAME" among the client object's children.
HRESULT Find(const std::wstring& selector, Child& out) {
    const auto colon = selector.find(L':');
    if (colon == std::wstring::npos) return E_INVALIDARG;
    const std::wstring role = selector.substr(0, colon);
    const std::wstring name = selector.substr(colon + 1);
    IAccessible* client = nullptr;
    HRESULT hr = ClientObject(&client);
    if (FAILED(hr)) return hr;
    std::vector<Child> children;
    hr = Children(client, children);
    client->Release();
    if (FAILED(hr)) return hr;
    hr = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    for (Child& c : children) {
        if (hr != S_OK && Role(c.object, c.id) == role && Property(&IAccessible::get_accName, c.object, c.id) == name) {
            out = c;
            c.object->AddRef();
            hr = S_OK;
        }
    }
    Release(children);
    return hr;
}

int Do(const std::wstring& selector) {
    Child c;
    HRESULT hr = Find(selector, c);
    if (FAILED(hr)) return Fail(L"find " + selector, hr);
    hr = c.object->accDoDefaultAction(c.id);
    c.object->Release();
    if (FAILED(hr)) return Fail(L"accDoDefaultAction", hr);
    Say(L"done");
    return 0;
}

int Set(const std::wstring& selector, const std::wstring& value) {
    Child c;
    HRESULT hr = Find(selector, c);
    if (FAILED(hr)) return Fail(L"find " + selector, hr);
    BSTR text = SysAllocString(value.c_str());
    hr = c.object->put_accValue(c.id, text);
    SysFreeString(text);
    c.object->Release();
    if (FAILED(hr)) return Fail(L"put_accValue", hr);
    Say(L"done");
    return 0;
}

struct Event {
    DWORD kind;
    HWND window;
    LONG object;
    LONG child;
};

std::deque<Event>* g_events = nullptr;  // the hook's only way to this program's queue
HWND g_heard = nullptr;                 // the first program window heard from
bool g_reading = false;                 // a call to the program is under way
unsigned long g_heardWhileReading = 0;  // events the hook got during such a call
unsigned long g_received = 0;           // every event the hook got
bool g_coalesce = false;                // one waiting event per object and kind
unsigned long g_coalesced = 0;          // events dropped for one already waiting

bool IsProgramWindow(HWND window);

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD kind, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (g_events == nullptr || object != OBJID_CLIENT) return;
    ++g_received;
    if (g_reading) ++g_heardWhileReading;
    // A reader that has not yet read an object's change does not need to
    // hear of the same change again: it reads the object as it is then.
    const auto same = [&](const Event& e) {
        return e.kind == kind && e.window == window && e.object == object && e.child == child;
    };
    if (g_coalesce && std::find_if(g_events->begin(), g_events->end(), same) != g_events->end()) {
        ++g_coalesced;
    } else {
        g_events->push_back({kind, window, object, child});
    }
    // Told here, while the window surely exists; the queue may be read
    // only after it has gone.
    if (g_heard == nullptr && IsProgramWindow(window)) g_heard = window;
}

std::wstring KindWord(DWORD kind) {
    switch (kind) {
        case EVENT_OBJECT_FOCUS: return L"focus";
        case EVENT_OBJECT_STATECHANGE: return L"state";
        case EVENT_OBJECT_LOCATIONCHANGE: return L"location";
        case EVENT_OBJECT_NAMECHANGE: return L"name";
        case EVENT_OBJECT_DESCRIPTIONCHANGE: return L"description";
        case EVENT_OBJECT_VALUECHANGE: return L"value";
        case EVENT_SYSTEM_ALERT: return L"alert";
        default: return L"event " + Hex(static_cast<HRESULT>(kind));
    }
}

// Events are read from the loop, not from the hook: asking the object is a
// call to the other process, during which further events arrive.
// As a screen reader (`reader`), the events waiting are coalesced (see
// OnWinEvent) and those of a window that has gone are dropped unread, as
// NVDA does; otherwise every event is read, in order, whatever came since,
// for as long as the program's window is there.
int Watch(DWORD seconds, bool describe, bool anyProcess, bool reader = false) {
    g_coalesce = reader;
    const HWND window = anyProcess ? nullptr : FindProgramWindow(20000);
    if (!anyProcess && window == nullptr) return Fail(L"no window", HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    DWORD process = 0;
    if (window != nullptr) GetWindowThreadProcessId(window, &process);
    std::deque<Event> events;
    g_events = &events;
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, &OnWinEvent,
                                         process, 0, WINEVENT_OUTOFCONTEXT);
    if (hook == nullptr) return Fail(L"SetWinEventHook", HRESULT_FROM_WIN32(GetLastError()));
    // Alerts, which screen readers speak whatever the focus, are system
    // events, far below the object events' range.
    HWINEVENTHOOK alerts = SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr, &OnWinEvent, process, 0,
                                           WINEVENT_OUTOFCONTEXT);
    if (alerts == nullptr) return Fail(L"SetWinEventHook", HRESULT_FROM_WIN32(GetLastError()));
    Say(L"ready");
    unsigned long answered = 0;  // events whose object the program gave
    std::size_t maxQueued = 0;   // the longest the queue was when a read began
    unsigned long read = 0;      // events whose object was asked for
    std::size_t dropped = 0;     // a reader's events of windows gone, not read
    const DWORD end = GetTickCount() + seconds * 1000;
    // Listening to every process, the first window heard from is the one
    // whose end ends the listening.
    g_heard = window;
    while (g_heard == nullptr ? anyProcess : IsWindow(g_heard) != FALSE) {
        const DWORD now = GetTickCount();
        if (static_cast<LONG>(end - now) <= 0) break;
        // The program's last events can come before its window has gone,
        // and nothing wakes us after that: look again every 100 ms rather
        // than waiting out the whole limit.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(end - now, 100), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        while (!events.empty()) {
            const Event e = events.front();
            events.pop_front();
            if (!describe) continue;
            // Once the program's window has gone, no object is left to
            // read: what waits is dropped in every mode, so that a client
            // that fell behind ends with the program instead of asking for
            // each of thousands of objects in vain.
            if (g_heard != nullptr && IsWindow(g_heard) == FALSE) {
                dropped += 1 + events.size();
                events.clear();
                break;
            }
            if (reader && IsWindow(e.window) == FALSE) {
                ++dropped;
                continue;
            }
            ++read;
            IAccessible* object = nullptr;
            VARIANT child;
            VariantInit(&child);
            maxQueued = std::max(maxQueued, events.size() + 1);
            g_reading = true;
            const HRESULT hr = AccessibleObjectFromEvent(e.window, static_cast<DWORD>(e.object),
                                                         static_cast<DWORD>(e.child), &object, &child);
            if (FAILED(hr) || object == nullptr) {
                g_reading = false;
                Say(KindWord(e.kind) + L"\t" + std::to_wstring(e.child) + L"\terror " + Hex(hr));
                continue;
            }
            ++answered;
            // What a reader says of it: role, name, description.
            Say(KindWord(e.kind) + L"\t" + std::to_wstring(e.child) + L"\t" + Role(object, child) + L"\t" +
                Property(&IAccessible::get_accName, object, child) + L"\t" +
                Property(&IAccessible::get_accDescription, object, child));
            object->Release();
            VariantClear(&child);
            g_reading = false;
        }
    }
    UnhookWinEvent(hook);
    UnhookWinEvent(alerts);
    g_events = nullptr;
    // The events received first, then (when it read them) how many objects
    // the program gave back, of how many asked for.
    Say(L"events " + std::to_wstring(g_received) +
        (describe ? L" answered " + std::to_wstring(answered) + L" read " + std::to_wstring(read) +
                        L" coalesced " + std::to_wstring(g_coalesced) + L" dropped " +
                        std::to_wstring(dropped) + L" heard_while_reading " +
                        std::to_wstring(g_heardWhileReading) + L" max_queued " + std::to_wstring(maxQueued)
                  : L""));
    return 0;
}

int Hold(const std::wstring& selector) {
    Child c;
    HRESULT hr = Find(selector, c);
    if (FAILED(hr)) return Fail(L"find " + selector, hr);
    Say(L"held\t" + Line(c.object, c.id));
    char byte = 0;
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr) && got == 1 && byte != '\n') {
    }
    BSTR text = nullptr;
    const HRESULT name = c.object->get_accName(c.id, &text);
    SysFreeString(text);
    text = nullptr;
    const HRESULT description = c.object->get_accDescription(c.id, &text);
    SysFreeString(text);
    const HRESULT action = c.object->accDoDefaultAction(c.id);
    c.object->Release();
    Say(L"after\tname " + Hex(name) + L"\tdescription " + Hex(description) + L"\taction " + Hex(action));
    return 0;
}

double Microseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1e6 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The lamp is found once, by role and name, as its index among the client
// object's children; each read then starts from the window again.
int Read(const std::wstring& selector, unsigned long count) {
    Child found;
    HRESULT hr = Find(selector, found);
    if (FAILED(hr)) return Fail(L"find " + selector, hr);
    found.object->Release();
    const HWND window = FindProgramWindow(0);
    if (window == nullptr) return Fail(L"no window", HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    // Its index: the children are asked once more, in the same order.
    IAccessible* client = nullptr;
    hr = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kIAccessible,
                                    reinterpret_cast<void**>(&client));
    if (FAILED(hr)) return Fail(L"AccessibleObjectFromWindow", hr);
    std::vector<Child> children;
    hr = Children(client, children);
    client->Release();
    if (FAILED(hr)) return Fail(L"AccessibleChildren", hr);
    LONG index = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (Role(children[i].object, children[i].id) + L":" +
                Property(&IAccessible::get_accName, children[i].object, children[i].id) == selector)
            index = static_cast<LONG>(i) + 1;
    }
    Release(children);
    if (index == 0) return Fail(L"find " + selector, HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    std::vector<double> took;   // each read, from the window to the description
    std::vector<double> asked;  // the description's call alone, on the object in hand
    std::wstring last;
    unsigned long changes = 0;
    for (unsigned long n = 0; n < count; ++n) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        hr = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kIAccessible,
                                        reinterpret_cast<void**>(&client));
        if (FAILED(hr)) return Fail(L"AccessibleObjectFromWindow", hr);
        VARIANT child = Self();
        child.lVal = index;
        IDispatch* dispatch = nullptr;
        hr = client->get_accChild(child, &dispatch);
        IAccessible* lamp = nullptr;
        if (SUCCEEDED(hr) && dispatch != nullptr) {
            hr = dispatch->QueryInterface(kIAccessible, reinterpret_cast<void**>(&lamp));
            dispatch->Release();
        }
        LARGE_INTEGER inHand;
        QueryPerformanceCounter(&inHand);
        BSTR text = nullptr;
        if (SUCCEEDED(hr) && lamp != nullptr) hr = lamp->get_accDescription(Self(), &text);
        QueryPerformanceCounter(&end);
        if (lamp != nullptr) lamp->Release();
        client->Release();
        if (FAILED(hr) || text == nullptr) {
            SysFreeString(text);
            return Fail(L"read " + selector, FAILED(hr) ? hr : E_FAIL);
        }
        const std::wstring description(text, SysStringLen(text));
        SysFreeString(text);
        if (n > 0 && description != last) ++changes;
        last = description;
        took.push_back(Microseconds(start, end));
        asked.push_back(Microseconds(inHand, end));
        Say(L"read\t" + description + L"\t" + std::to_wstring(std::llround(took.back())));
    }
    const auto at = [](std::vector<double> values, double q) {
        if (values.empty()) return std::wstring(L"-");
        std::sort(values.begin(), values.end());
        return std::to_wstring(
            std::llround(values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))]));
    };
    Say(L"reads " + std::to_wstring(took.size()) + L" changes " + std::to_wstring(changes) + L" median_us " +
        at(took, 0.5) + L" p90_us " + at(took, 0.9) + L" max_us " + at(took, 1.0) + L" call_median_us " +
        at(asked, 0.5) + L" call_p90_us " + at(asked, 0.9));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: a11yclient tree | do R:N | set R:N V | watch S | count S | listen S | "
                              L"tally S | reader S | hold R:N | read R:N N\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::wstring command = argv[1];
    int status = 2;
    if (command == L"tree") {
        status = Tree();
    } else if (command == L"do" && argc == 3) {
        status = Do(argv[2]);
    } else if (command == L"set" && argc == 4) {
        status = Set(argv[2], argv[3]);
    } else if ((command == L"watch" || command == L"count") && argc == 3) {
        status = Watch(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)), command != L"count", false);
    } else if ((command == L"listen" || command == L"tally") && argc == 3) {
        status = Watch(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)), command == L"listen", true);
    } else if (command == L"reader" && argc == 3) {
        status = Watch(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)), true, true, true);
    } else if (command == L"hold" && argc == 3) {
        status = Hold(argv[2]);
    } else if (command == L"read" && argc == 4) {
        status = Read(argv[2], std::wcstoul(argv[3], nullptr, 10));
    }
    CoUninitialize();
    return status;
}
