"""The layer check catches each kind of include that runs against the order,
and passes the tree as it is."""

import importlib.util
import sys
import tempfile
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
SPEC = importlib.util.spec_from_file_location("check_layers", REPO / "tools" / "check-layers.py")
check_layers = importlib.util.module_from_spec(SPEC)
sys.modules["check_layers"] = check_layers
SPEC.loader.exec_module(check_layers)


class LayerCheck(unittest.TestCase):
    # (file, the include it holds, whether that include is allowed)
    CASES = [
        ("classlib/core/Classes.cpp", "classlib/platform/Backend.h", True),
        ("classlib/core/Classes.cpp", "classlib/core/SysUtils.h", True),
        ("classlib/core/Classes.cpp", "classlib/forms/Application.h", False),
        ("classlib/controls/Button.cpp", "classlib/graphics/Canvas.h", True),
        ("classlib/controls/Button.cpp", "classlib/resources/BitmapResources.h", True),
        ("classlib/controls/Button.cpp", "classlib/nonvisual/Timer.h", False),
        ("classlib/forms/Form.cpp", "classlib/accessibility/AccessibleWindow.h", False),
        ("classlib/layout/LayoutReader.cpp", "classlib/accessibility/AccessibleWindow.h", False),
        ("classlib/accessibility/ControlNode.cpp", "classlib/forms/Form.h", True),
        ("classlib/backends/linux/atspi/AtkBridge.cpp", "classlib/backends/linux/BridgeLoop.h", True),
        ("classlib/backends/xlib/Presenter.cpp", "classlib/backends/common/EllipseSpans.h", True),
        ("classlib/backends/xlib/MessageBox.cpp", "classlib/core/SysUtils.h", True),
        ("classlib/backends/xlib/XlibWindow.cpp", "classlib/controls/Control.h", False),
        ("classlib/backends/xlib/XlibWindow.cpp", "classlib/backends/win32/GdiCanvas.h", False),
        ("classlib/backends/common/EllipseSpans.cpp", "classlib/backends/headless/HeadlessBackend.h", False),
        ("classlib/backends/headless/RecordingCanvas.cpp", "classlib/backends/pixels/PixelCanvas.h", True),
        ("classlib/backends/pixels/PixelCanvas.cpp", "classlib/backends/common/EllipseSpans.h", True),
        ("classlib/backends/pixels/PixelCanvas.cpp", "classlib/backends/headless/HeadlessBackend.h", False),
        ("classlib/controls/Label.cpp", "classlib/backends/pixels/PixelCanvas.h", False),
        ("classlib/backends/xlib/XlibWindow.cpp", "classlib/backends/linux/EventLoop.h", True),
        ("classlib/backends/win32/FormWindow.cpp", "classlib/backends/linux/EventLoop.h", False),
        ("classlib/backends/linux/EventLoop.cpp", "classlib/backends/xlib/XlibWindow.h", False),
        ("classlib/forms/Application.cpp", "classlib/backends/headless/HeadlessBackend.h", False),
        ("signal/TForm1.cpp", "classlib/layout/LayoutReader.h", True),
        ("signal/TForm1.cpp", "app/Entry.h", False),
        ("app/Entry.cpp", "signal/TForm1.h", True),
        ("app/Entry.cpp", "classlib/backends/xlib/XlibBackend.h", False),
        ("classlib/backends/wayland/WaylandWindow.cpp", "classlib/backends/linux/DesktopLoop.h", True),
        ("classlib/backends/wayland/Seat.cpp", "classlib/backends/xlib/XlibWindow.h", False),
        ("classlib/backends/desktop/OpenDesktopBackend.cpp", "classlib/backends/wayland/WaylandBackend.h", True),
        ("classlib/backends/desktop/OpenDesktopBackend.cpp", "classlib/backends/xlib/XlibBackend.h", True),
        ("classlib/backends/desktop/OpenDesktopBackend.cpp", "classlib/backends/win32/Win32Backend.h", False),
        ("classlib/backends/desktop/OpenDesktopBackend.cpp", "classlib/backends/linux/ProgramModule.h", True),
        ("classlib/backends/xlib/XlibBackend.cpp", "classlib/backends/desktop/OpenDesktopBackend.h", False),
        ("classlib/controls/Button.cpp", "Button.h", False),
    ]

    def test_each_include_is_judged_by_its_layers(self):
        for source, included, allowed in self.CASES:
            with self.subTest(source=source, included=included), tempfile.TemporaryDirectory() as root:
                path = Path(root) / source
                path.parent.mkdir(parents=True)
                path.write_text(f'#include <vector>\n  #  include "{included}"\n', encoding="utf-8")
                found = check_layers.violations(Path(root))
                if allowed:
                    self.assertEqual(found, [])
                else:
                    self.assertEqual([(v.file, v.line, v.included) for v in found], [(source, 2, included)])

    def test_the_tree_follows_the_layers(self):
        self.assertEqual([str(v) for v in check_layers.violations(REPO)], [])
        self.assertEqual(check_layers.main(["check-layers.py", str(REPO)]), 0)


if __name__ == "__main__":
    unittest.main()
