// Tells how GDI draws a text in a font, for the tests that find out which
// font the program under test chose:
//
//   fontprobe.exe FACE HEIGHT TEXT
//
// prints one line "face=NAME t=T ink=WxH": the face the system gave for the
// request (FACE, SHIFTJIS_CHARSET, height -HEIGHT, as the program asks for
// its fonts), the height T of "0" in it (the measure the layout scales by)
// and the size of the dark pixels of TEXT drawn black on white.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>

namespace {

constexpr int Width = 800;
constexpr int Height = 200;

struct Ink {
    int width = 0;
    int height = 0;
};

// The box around the pixels darker than 100 in every channel, as the
// desktop tests count ink on the screen.
Ink inkOf(const std::uint32_t* pixels) {
    int left = Width, right = -1, top = Height, bottom = -1;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const std::uint32_t p = pixels[y * Width + x];
            if ((p & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && ((p >> 16) & 0xFF) < 100) {
                left = x < left ? x : left;
                right = x > right ? x : right;
                top = y < top ? y : top;
                bottom = y > bottom ? y : bottom;
            }
        }
    }
    return right < 0 ? Ink{} : Ink{right - left + 1, bottom - top + 1};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fwprintf(stderr, L"usage: fontprobe FACE HEIGHT TEXT\n");
        return 2;
    }
    LOGFONTW request{};
    request.lfHeight = -static_cast<LONG>(std::wcstol(argv[2], nullptr, 10));
    request.lfCharSet = SHIFTJIS_CHARSET;
    std::wcsncpy(request.lfFaceName, argv[1], LF_FACESIZE - 1);

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = Width;
    info.bmiHeader.biHeight = -Height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HFONT font = CreateFontIndirectW(&request);
    if (dc == nullptr || bitmap == nullptr || font == nullptr) {
        std::fwprintf(stderr, L"fontprobe: GDI refused a resource\n");
        return 1;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);

    RECT all{0, 0, Width, Height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 4, 4, argv[3], static_cast<int>(std::wcslen(argv[3])));
    GdiFlush();

    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SIZE zero{};
    GetTextExtentPoint32W(dc, L"0", 1, &zero);
    const Ink ink = inkOf(static_cast<const std::uint32_t*>(bits));
    std::printf("face=%ls t=%ld ink=%dx%d\n", face, zero.cy, ink.width, ink.height);

    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return 0;
}
