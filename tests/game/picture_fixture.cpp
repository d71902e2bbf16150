// The picture puzzle tests' fixture.
#include "tests/game/picture_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "picture/PuzzlePickScene.h"
#include "picture/PuzzleScene.h"

namespace {

// Opens a puzzle or the chooser directly by writing settings and replacing the scene, then drives
// it with text commands for the host. The lookups go through the running scene's first child on
// each call, so they follow scene changes. Dragging is built from pressing, moving and lifting,
// and solving a board is built from dragging. Times are virtual and are measured from the moment
// the scene was requested.
template <class L>
L* runningLayer() {
    eng::Scene* scene = eng::Director::instance().runningScene();
    if (!scene || scene->children().empty()) return nullptr;
    // The cast gives null when a different layer is running, so callers can use the result to ask
    // which screen is shown.
    return dynamic_cast<L*>(scene->children()[0]);
}

}  // namespace

void PictureTest::openPuzzle(int picture, int difficulty, bool korean, const LaunchOptions& options) {
    ASSERT_NO_FATAL_FAILURE(startHost(options));
    // The launch and its first frame come before the settings are stored, so defaults written by
    // the intro cannot overwrite the test's values.
    ASSERT_NO_FATAL_FAILURE(launchGame());
    run("frames 1");
    auto& settings = eng::Settings::instance();
    settings.setInt("puzzleSceneIdx", picture);
    settings.setInt("puzzleDifficulty", difficulty);
    settings.setBool("kor", korean);
    settings.flush();
    entered = now();
    eng::Director::instance().replaceScene(PuzzleScene::createScene());
    run("frames 1");
    ASSERT_NE(puzzle(), nullptr);
}

void PictureTest::openChooser(bool korean, const LaunchOptions& options) {
    ASSERT_NO_FATAL_FAILURE(launch(options));
    run("frames 1");
    eng::Settings::instance().setBool("kor", korean);
    entered = now();
    eng::Director::instance().replaceScene(PuzzlePickScene::createScene());
    run("frames 1");
    ASSERT_NE(chooser(), nullptr);
}

PuzzleScene* PictureTest::puzzle() const { return runningLayer<PuzzleScene>(); }

PuzzlePickScene* PictureTest::chooser() const { return runningLayer<PuzzlePickScene>(); }

// A bad index throws from at(), which also happens once the piece list is empty.
eng::Sprite* PictureTest::piece(int i) const { return puzzle()->getPieces().at(i); }

eng::Vec2 PictureTest::home(int i) const {
    const eng::Sprite* cell = puzzle()->getCells().at(i);
    const eng::Size size = piece(i)->contentSize();
    // The cell is anchored at its top left corner and y grows upwards, so the centre lies half a
    // width right and half a height down: for a 200 x 100 piece, (+100, -50).
    return cell->parent()->toWorld(cell->position()) + eng::Vec2(size.width / 2, -size.height / 2);
}

bool PictureTest::placed(int i) const { return piece(i)->userValue() != 0; }

eng::Vec2 PictureTest::grabPoint(int i) const {
    // Loose pieces drawn after piece i lie on top of it and would take the touch first.
    std::vector<eng::Rect> above;
    bool after = false;
    for (const eng::Node* child : puzzle()->children()) {
        if (child == piece(i)) after = true;
        else if (after && eng::Director::instance().touches().countFor(child) > 0)
            above.push_back(child->boundingBox());
    }
    // The centre first, then rings of points farther out.
    const eng::Rect box = piece(i)->boundingBox();
    // Steps are eighths of the box, so the outermost ring lies 3/8 from the centre and stays
    // inside the edge at 4/8.
    for (int ring = 0; ring <= 3; ++ring)
        for (int dx = -ring; dx <= ring; ++dx)
            for (int dy = -ring; dy <= ring; ++dy) {
                // Skips points that a smaller ring has tried; ring 2 keeps 16 of its 25 points.
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                const eng::Vec2 p(box.midX() + box.size.width * dx / 8, box.midY() + box.size.height * dy / 8);
                bool covered = false;
                for (const eng::Rect& r : above) covered = covered || r.containsPoint(p);
                if (!covered) return p;
            }
    ADD_FAILURE() << "piece " << i << " is covered by the pieces above it";
    return box.origin;
}

void PictureTest::pressPiece(int i, int id) {
    run("down " + point(grabPoint(i)) + " " + std::to_string(id) + "\nframes 1");
    // Z order 3 marks a held piece.
    EXPECT_EQ(piece(i)->localZOrder(), 3) << "piece " << i << " was not taken";
}

void PictureTest::moveFinger(eng::Vec2 to, int id) {
    run("move " + point(to) + " " + std::to_string(id) + "\nframes 1");
}

void PictureTest::dragPiece(int i, eng::Vec2 to, int id) {
    pressPiece(i, id);
    // The halfway point is computed after the press, from where the piece is then.
    moveFinger((piece(i)->position() + to) * 0.5f, id);
    moveFinger(to, id);
    run("up " + point(to) + " " + std::to_string(id) + "\nframes 1");
}

int PictureTest::topLoosePiece(const std::vector<bool>& skip) const {
    const std::vector<eng::Sprite*>& pieces = puzzle()->getPieces();
    // Later children are drawn on top, so the last match wins.
    int top = -1;
    for (const eng::Node* child : puzzle()->children())
        for (size_t i = 0; i < pieces.size(); ++i)
            if (child == pieces[i] && !placed(int(i)) && (i >= skip.size() || !skip[i])) top = int(i);
    return top;
}

void PictureTest::solve() {
    // Dropped pieces stay loose until the periodic check, so they are marked here; otherwise the
    // same piece could be picked again. Marking also limits the loop to one drag per piece.
    std::vector<bool> moved(puzzle()->getPieces().size());
    for (int top = topLoosePiece(moved); top >= 0; top = topLoosePiece(moved)) {
        dragPiece(top, home(top));
        moved[top] = true;
    }
    // Waits for a check after the last drop: with entry at 2.0, drags ending at 2.5 run until
    // 3.25, and drags ending at 5.0 run until 5.15.
    runUntil(std::max(now(), entered + 1.1) + 0.15);
}

int PictureTest::interstitials() const {
    int count = 0;
    for (const eng::Json& e : events("host"))
        if (e["method"].asString() == "showInterstitial") ++count;
    return count;
}

double PictureTest::now() const { return host->virtualTime(); }

std::string PictureTest::point(eng::Vec2 p) {
    std::ostringstream out;
    out << p.x << " " << p.y;
    return out.str();
}
