"""Makes the story mode's interface pictures from the templates in assets/_story_ui/: the title
cards pN_text_k/e, the stage buttons kmenu_N/emenu_N (and their selected _s look), the two frames
of the menu bar, the praise pictures of the result pop-up, the mirrored right arrow, and the
pressed (_s) look of every round button drawn at the top level of assets/.

Usage: python3 tools/gen/story_ui.py SRC_DIR OUT_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from concurrent.futures import ThreadPoolExecutor
from string import Template

INPUTS = ["_story_ui/*", "home.svg", "option.svg", "left_arrow.svg", "replay.svg", "next.svg"]

SVG_NS = "http://www.w3.org/2000/svg"
ET.register_namespace("", SVG_NS)
FONT = 'font-family="NanumSquareRound" font-weight="800"'
PRESSED = ["home", "option", "left_arrow", "right_arrow", "replay", "next"]
MENU_FRAMES = {"menu1": ("#ffcd3c", "#f0543c", "#7cf6ff", "#3a3158"),
               "menu2": ("#f0543c", "#ffcd3c", "#3a3158", "#7cf6ff")}


def render(svg, path):
    subprocess.run(["rsvg-convert", "-o", path], input=svg.encode("utf-8"), check=True)


class Maker:
    def __init__(self, src, out, tmpdir):
        self.src, self.out, self.tmpdir = src, out, tmpdir
        ui = os.path.join(src, "_story_ui")
        with open(os.path.join(ui, "names.json"), encoding="utf-8") as f:
            self.names = json.load(f)
        self.templates = {}
        for name in ("card", "stage_button", "menu", "reward"):
            with open(os.path.join(ui, f"{name}.svg"), encoding="utf-8") as f:
                self.templates[name] = Template(f.read())
        icons = ET.parse(os.path.join(ui, "icons.svg")).getroot()
        self.icons = {g.get("id"): inner(g) for g in icons if g.get("id", "").startswith("icon")}

    def make(self, name, template, **values):
        render(self.templates[template].substitute(values), os.path.join(self.out, f"{name}.png"))

    def text_width(self, text, size):
        """Width in pixels of `text` set in the title font at `size`."""
        fd, path = tempfile.mkstemp(suffix=".png", dir=self.tmpdir)
        os.close(fd)
        svg = (f'<svg xmlns="{SVG_NS}" width="2000" height="300"><text x="20" y="200" {FONT} '
               f'font-size="{size}">{text}</text></svg>')
        render(svg, path)
        geom = subprocess.run(["identify", "-format", "%@", path], check=True,
                              capture_output=True, text=True).stdout
        return int(re.match(r"(\d+)x", geom).group(1))

    def fit(self, text, width, largest):
        """The largest font size up to `largest` at which `text` is at most `width` wide."""
        return min(largest, int(100 * width / self.text_width(text, 100)))

    def title_card(self, n, lang):
        stage = self.names["stages"][n - 1]
        title = stage[lang]
        size = self.fit(title, 430, 100)
        caption = Template(self.names["stage_word"][lang]).substitute(n=n)
        self.make(f"p{n}_text_{lang}", "card", number=n, caption=caption, title=title,
                  size=size, baseline=round(284 + 0.36 * size))

    def stage_button(self, n, lang, selected):
        label = self.names["stages"][n - 1][f"{lang}_short"]
        top = 14 if selected else 6
        shadow = "" if selected else (
            '<rect x="8" y="18" width="174" height="146" rx="36" fill="#c9b79a" '
            'stroke="#2b2340" stroke-width="7"/>')
        mark = ('<path d="M160 8 L167 22 L182 24 L171 34 L174 49 L160 42 L146 49 L149 34 '
                'L138 24 L153 22 Z" fill="#f0543c" stroke="#2b2340" stroke-width="4" '
                'stroke-linejoin="round"/>') if selected else ""
        self.make(f"{lang}menu_{n}{'_s' if selected else ''}", "stage_button",
                  number=n, label=label, icon=self.icons[f"icon{n}"], top=top, height=146,
                  face="#ffcd3c" if selected else "#fff4e0", edge=10 if selected else 7,
                  badge_y=top + 30, badge_text_y=top + 40, icon_y=top + 10,
                  label_y=top + 128, label_size=self.fit(label, 150, 38), shadow=shadow, mark=mark)

    def reward(self, name, text):
        size = self.fit(text, 560, 112)
        self.make(name, "reward", text=text, size=size, baseline=round(350 + 0.36 * size))

    def button(self, name, pressed):
        """A round button from its top-level drawing (the right arrow mirrors the left one);
        pressed, it sinks a little, shrinks and darkens."""
        source = "left_arrow" if name == "right_arrow" else name
        root = ET.parse(os.path.join(self.src, f"{source}.svg")).getroot()
        w, h = int(root.get("width")), int(root.get("height"))
        face = inner(root)
        if name == "right_arrow":
            face = f'<g transform="matrix(-1 0 0 1 {w} 0)">{face}</g>'
        body = face
        if pressed:
            body = (f'<defs><filter id="dark" filterUnits="userSpaceOnUse" x="0" y="0" width="{w}" '
                    f'height="{h}"><feFlood flood-color="#2b2340" flood-opacity="0.3"/>'
                    f'<feComposite in2="SourceAlpha" operator="in"/></filter></defs>'
                    f'<g transform="translate({w / 2} {h / 2 + 5}) scale(0.93) '
                    f'translate({-w / 2} {-h / 2})"><g id="face">{face}</g>'
                    f'<use href="#face" filter="url(#dark)"/></g>')
        svg = (f'<svg xmlns="{SVG_NS}" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
               f'{body}</svg>')
        render(svg, os.path.join(self.out, f"{name}{'_s' if pressed else ''}.png"))

    def jobs(self):
        for n in range(1, 7):
            for lang in ("k", "e"):
                yield self.title_card, (n, lang)
                yield self.stage_button, (n, lang, False)
                yield self.stage_button, (n, lang, True)
        for name, (a, b, left, right) in MENU_FRAMES.items():
            yield (lambda nm=name, a=a, b=b, l=left, r=right:
                   self.make(nm, "menu", a=a, b=b, left=l, right=r)), ()
        for name, text in self.names["rewards"].items():
            yield self.reward, (name, text)
        yield self.button, ("right_arrow", False)
        for name in PRESSED:
            yield self.button, (name, True)


def inner(element):
    """The children of an element as SVG text."""
    return "".join(ET.tostring(c, encoding="unicode") for c in element)


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: story_ui.py SRC_DIR OUT_DIR")
    os.makedirs(argv[2], exist_ok=True)
    with tempfile.TemporaryDirectory() as tmpdir, ThreadPoolExecutor() as pool:
        maker = Maker(argv[1], argv[2], tmpdir)
        for job in [pool.submit(f, *args) for f, args in maker.jobs()]:
            job.result()


if __name__ == "__main__":
    main(sys.argv)
