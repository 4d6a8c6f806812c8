/*
 * Gives windows their big and small icons, taken from the program's MAINICON resource or, failing
 * that, built from the picture passed in. Each handle is kept after the first success and reused
 * for every later window, so later pictures do not change it. WM_SETICON hands over only the
 * handle, so this object must outlive the windows' use of the icons.
 */
#include "classlib/backends/win32/Icons.h"

#include <vector>

namespace classlib::win32 {
namespace {

// An icon from a 32-bit picture: colour from the picture, the mask from
// its alpha (0 transparent, anything else opaque, as in the library).
HICON fromPicture(const platform::Image& picture) {
    const std::size_t pixels =
        static_cast<std::size_t>(picture.width > 0 ? picture.width : 0) *
        static_cast<std::size_t>(picture.height > 0 ? picture.height : 0);
    if (pixels == 0 || picture.argb.size() < pixels) return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = picture.width;
    // A negative height makes the bitmap top-down, so its rows run in the same order as the
    // picture's and one index serves both.
    header.bV5Height = -picture.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (colour == nullptr || bits == nullptr) return nullptr;
    auto* out = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t p = picture.argb[i];
        out[i] = (p >> 24) == 0 ? 0u : (p | 0xFF000000u);
    }
    HBITMAP mask = CreateBitmap(picture.width, picture.height, 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = mask != nullptr ? CreateIconIndirect(&info) : nullptr;
    // CreateIconIndirect copies both bitmaps, so they are deleted whether or not it succeeded.
    DeleteObject(colour);
    if (mask != nullptr) DeleteObject(mask);
    return icon;
}

}  // namespace

Icons::~Icons() {
    // Icons loaded from the resources are shared and stay the system's.
    if (bigBuilt_ && big_ != nullptr) DestroyIcon(big_);
    if (smallBuilt_ && small_ != nullptr) DestroyIcon(small_);
}

HICON Icons::load(int size, const platform::Image& picture, bool& built) {
    if (auto* resource = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                                       size, size, LR_SHARED)))
        return resource;
    // Marks the handle as ours to destroy. It is set even if building fails, hence the null tests
    // in the destructor; apply() then tries again next time.
    built = true;
    return fromPicture(picture);
}

void Icons::apply(HWND window, const platform::Image& picture) {
    if (big_ == nullptr) big_ = load(GetSystemMetrics(SM_CXICON), picture, bigBuilt_);
    if (small_ == nullptr) small_ = load(GetSystemMetrics(SM_CXSMICON), picture, smallBuilt_);
    if (big_ != nullptr) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_));
    if (small_ != nullptr) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_));
}

}  // namespace classlib::win32
