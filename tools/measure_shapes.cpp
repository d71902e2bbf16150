// Writes beside every PNG picture of an asset tree its side file ("p1/arm.png.shape"): the digest of
// the picture's bytes and, for a picture with transparency, the shape it is drawn as at each reach a
// device measures it with, so that the game reads the shape instead of measuring it when it builds a
// scene. A side file whose digest and revision match is left as it is; one whose picture is gone is
// removed.
// Usage: measure_shapes TREE
#include <SDL.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/backends/sdl/ImageDecode.h"
#include "engine/base/Json.h"
#include "engine/platform/ShapeBook.h"
#include "engine/platform/Texture.h"

namespace {

namespace fs = std::filesystem;

// The reaches devices measure pictures with: one pixel, and three for a picture kept halved.
constexpr int kReaches[] = {1, 3};

// A picture's pixels, measured as a device measures them.
class Picture : public eng::Texture {
public:
    Picture(const SDL_Surface* rgba, int reach) : Texture(rgba->w, rgba->h, "") {
        measureAlpha(static_cast<const uint8_t*>(rgba->pixels) + 3, 4, rgba->pitch, reach);
    }
};

// FNV-1a of the file's bytes, as the asset check computes it.
std::string fileDigest(const std::string& bytes) {
    uint64_t digest = 0xcbf29ce484222325u;
    for (unsigned char c : bytes) digest = (digest ^ c) * 0x100000001b3u;
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, digest);
    return text;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool upToDate(const fs::path& side, const std::string& digest) {
    const std::optional<eng::Json> old = eng::Json::parse(readAll(side));
    return old && (*old)["file"].asString() == digest &&
           (*old)["revision"].asNumber() == double(eng::Texture::kShapeRevision);
}

// False with a message when the picture does not decode or its side file cannot be written.
bool measure(const fs::path& picture, int& written) {
    const std::string digest = fileDigest(readAll(picture));
    const fs::path side = picture.string() + ".shape";
    if (upToDate(side, digest)) return true;
    std::string why;
    SDL_Surface* rgba = eng::decodeImage(picture.string(), 0, why);
    if (!rgba) {
        std::fprintf(stderr, "measure_shapes: %s: %s\n", picture.c_str(), why.c_str());
        return false;
    }
    eng::Json shapes = eng::Json::array();
    for (int reach : kReaches) {
        const Picture measured(rgba, reach);
        if (measured.shapeKey() != 0) shapes.push(eng::ShapeBook::toJson(reach, measured.shapeKey(), measured.shape()));
    }
    SDL_FreeSurface(rgba);
    const eng::Json out = eng::Json::object(
        {{"revision", int(eng::Texture::kShapeRevision)}, {"file", digest}, {"shapes", shapes}});
    std::ofstream file(side, std::ios::binary | std::ios::trunc);
    file << out.dump() << "\n";
    if (!file.flush()) {
        std::fprintf(stderr, "measure_shapes: cannot write %s\n", side.c_str());
        return false;
    }
    ++written;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !fs::is_directory(argv[1])) {
        std::fprintf(stderr, "usage: measure_shapes TREE\n");
        return 2;
    }
    bool ok = true;
    int pictures = 0, written = 0;
    std::vector<fs::path> orphans;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(argv[1])) {
        if (!entry.is_regular_file()) continue;
        const fs::path& path = entry.path();
        if (path.extension() == ".shape" && !fs::exists(fs::path(path).replace_extension())) orphans.push_back(path);
        if (path.extension() != ".png") continue;
        ++pictures;
        ok = measure(path, written) && ok;
    }
    for (const fs::path& orphan : orphans) fs::remove(orphan);
    std::printf("assets: shapes of %d pictures, %d measured\n", pictures, written);
    return ok ? 0 : 1;
}
