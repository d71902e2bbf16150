"""The include check finds what breaks the layers, by file and line, in small trees on the real table."""
import os
import tempfile
import unittest

import check_includes

ARROWS = check_includes.read_arrows(os.path.join(os.path.dirname(__file__), "arrows.txt"))


def faults_of(files):
    """The check's faults in a tree of `files` ({path: text})."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        return check_includes.check(root, ARROWS)


class CheckIncludes(unittest.TestCase):
    def test_includes_no_arrow_allows_are_named_by_file_and_line(self):
        cases = [
            ("engine/scene/Node.cpp", '#include "engine/automation/Dump.h"', "engine/automation"),
            ("engine/base/Json.cpp", '#include "engine/platform/Platform.h"', "engine/platform"),
            ("engine/platform/Texture.h", '#include "engine/render/Renderer.h"', "engine/render"),
            ("engine/backends/sdl/SdlFonts.cpp", '#include "engine/scene/Label.h"', "engine/scene"),
            ("engine/backends/raster/LightLayer.h", "#include <SDL.h>", "<SDL>"),
            ("engine/backends/raster/SpanRasterizer.cpp", "#include <GLES2/gl2.h>", "<GL>"),
            ("engine/director/Director.cpp", "#  include <SDL_image.h>", "<SDL>"),
            ("story/stage.cpp", '#include "engine/host/Host.h"', "engine/host"),
            ("app/GameApp.cpp", '#include "engine/backends/jni/JavaBridge.h"', "engine/backends/jni"),
            ("engine/render/Renderer.cpp", '#include "story/stage.h"', "story"),
        ]
        for path, include, target in cases:
            with self.subTest(path=path, include=include):
                faults = faults_of({path: "// a file\n\n" + include + "\n"})
                self.assertEqual(len(faults), 1, faults)
                self.assertTrue(faults[0].startswith(path + ":3: "), faults[0])
                self.assertIn(target, faults[0])

    def test_allowed_includes_pass(self):
        faults = faults_of({
            "engine/backends/gles2/GlGraphics.cpp":
                '#include "engine/backends/gles2/GlGraphics.h"\n#include "engine/backends/sdl/ImageDecode.h"\n'
                "#include <SDL_opengles2.h>\n#include <vector>\n",
            "engine/scene/Sprite.cpp": '#include "engine/render/Renderer.h"\n#include <cmath>\n',
            "story/stage.cpp": '#include "engine/runtime/Engine.h"\n#include "sound/soundManager.h"\n',
            "desktop/main.cpp": '#include "engine/host/Host.h"\n#include "app/NativeEntry.h"\n',
        })
        self.assertEqual(faults, [])

    def test_the_table_has_no_circle_and_a_circle_is_named(self):
        self.assertEqual(check_includes.circles(ARROWS), [])
        arrows = dict(ARROWS)
        arrows["engine/scheduler"] = ARROWS["engine/scheduler"] | {"engine/scene"}
        self.assertEqual(check_includes.circles(arrows),
                         [["engine/scene", "engine/scheduler", "engine/scene"]])

    def test_a_folder_without_a_line_and_an_unknown_include_are_faults(self):
        faults = faults_of({
            "engine/newmodule/Thing.cpp": "#include <vector>\n",
            "engine/scene/Node.cpp": '\n#include "Node.h"\n',
        })
        self.assertEqual(len(faults), 2, faults)
        self.assertTrue(faults[0].startswith("engine/newmodule/Thing.cpp:1: "), faults[0])
        self.assertTrue(faults[1].startswith("engine/scene/Node.cpp:2: "), faults[1])


if __name__ == "__main__":
    unittest.main()
