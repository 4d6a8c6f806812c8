// shingo on Windows: the GUI entry function. It takes none of its
// arguments: the title comes from the program file's name, and the show
// state the system hands over is applied by the platform when the main
// window is first shown.

#include <windows.h>

#include <string>

#include "app/LastResort.h"
#include "app/ProgramName.h"
#include "app/StartProgram.h"

namespace {

// The full path of this program file, as UTF-8.
std::string programPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::string(shingo::kProgramName);
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // a long path: try again with room
    }
    const int needed = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), utf8.data(), needed, nullptr,
                        nullptr);
    return utf8;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*showState*/) {
    return RunWithLastResort([] { return StartProgram(programPath()); }, [](const std::string& text) {
        // The window system could not be opened, or the loop ended on an
        // error that is not the library's own: there is no application
        // object to report this, and no console. A plain box says why.
        std::wstring wide(text.size(), L'\0');
        const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                               static_cast<int>(wide.size()));
        wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
        const std::wstring caption(shingo::kProgramName.begin(), shingo::kProgramName.end());
        MessageBoxW(nullptr, wide.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    });
}
