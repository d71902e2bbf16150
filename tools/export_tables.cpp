// Writes the game's own tables (the story stages' pictures and places, the picture catalogue) as
// one JSON file, so the asset pipeline and the scripted tests read the same values the game is
// built from. Usage: export_tables OUT.json
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/base/Json.h"
#include "picture/pictureCatalogue.h"
#include "story/stageTables.h"

namespace {

eng::Json point(eng::Vec2 v) { return eng::Json::array({v.x, v.y}); }

// A part carries either "fixed" or the pair "start" and "startFrom", never both. "fixed" is left
// out rather than written as false, so a reader has to test for the key.
eng::Json part(const partPlace& p) {
    eng::Json out = eng::Json::object({{"image", p.image}, {"at", point(p.at)}});
    if (p.fixed) {
        out.set("fixed", true);
    } else {
        out.set("start", point(p.start.offset));
        out.set("startFrom", p.start.fromCentre ? "centre" : "bottom");
    }
    return out;
}

// "variants" is a list of lists: one inner list per variant, holding its parts in table order. The
// colour channels are cast to int so they are written as whole numbers.
eng::Json stage(const stageTable& t) {
    eng::Json variants = eng::Json::array();
    for (const std::vector<partPlace>& parts : t.variants) {
        eng::Json list = eng::Json::array();
        for (const partPlace& p : parts) list.push(part(p));
        variants.push(list);
    }
    return eng::Json::object({
        {"number", t.number},
        {"colour", eng::Json::array({int(t.colour.r), int(t.colour.g), int(t.colour.b)})},
        {"outline", t.outline},
        {"result", eng::Json::object({{"image", t.picture}, {"at", point(t.pictureOffset)}})},
        {"variants", variants},
    });
}

eng::Json picture(const pictureEntry& p) {
    eng::Json out = eng::Json::object(
        {{"index", p.index}, {"kind", p.kind == pictureKind::book ? "book" : "special"}, {"chainEnd", p.chainEnd}});
    // The last picture of a chain has no "next" key, and nextPicture is not asked about it.
    if (!p.chainEnd) out.set("next", nextPicture(p.index));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: export_tables OUT.json\n");
        return 2;
    }
    eng::Json stages = eng::Json::array();
    // Stages and pictures are numbered from 1 with the count included, so number n sits at index n
    // - 1 of its JSON array.
    for (int n = 1; n <= stageCount; ++n) stages.push(stage(stageTableOf(n)));
    eng::Json pictures = eng::Json::array();
    for (int n = 1; n <= pictureCount; ++n) pictures.push(picture(pictureOf(n)));
    const eng::Json tables =
        eng::Json::object({{"outline", point(outlineOffset)}, {"stages", stages}, {"pictures", pictures}});

    // Binary mode keeps the newline as one byte on every platform.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << tables.dump() << "\n";
    // One check covers everything: a failed open or write leaves the stream in a failed state, and
    // flushing brings out errors still hidden in the buffer before success is returned.
    if (!out.flush()) {
        std::fprintf(stderr, "export_tables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
