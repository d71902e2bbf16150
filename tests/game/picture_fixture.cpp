// The picture puzzle tests' fixture.
#include "tests/game/picture_fixture.h"

#include <sstream>

#include "engine/director/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "picture/PuzzlePickScene.h"
#include "picture/PuzzleScene.h"

namespace {

template <class L>
L* runningLayer() {
    eng::Scene* scene = eng::Director::instance().runningScene();
    if (!scene || scene->children().empty()) return nullptr;
    return dynamic_cast<L*>(scene->children()[0]);
}

}  // namespace

void PictureTest::openPuzzle(int picture, int difficulty, bool korean, const LaunchOptions& options) {
    ASSERT_NO_FATAL_FAILURE(startHost(options));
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

void PictureTest::openChooser(bool korean) {
    ASSERT_NO_FATAL_FAILURE(launch());
    run("frames 1");
    eng::Settings::instance().setBool("kor", korean);
    entered = now();
    eng::Director::instance().replaceScene(PuzzlePickScene::createScene());
    run("frames 1");
    ASSERT_NE(chooser(), nullptr);
}

PuzzleScene* PictureTest::puzzle() const { return runningLayer<PuzzleScene>(); }

PuzzlePickScene* PictureTest::chooser() const { return runningLayer<PuzzlePickScene>(); }

eng::Sprite* PictureTest::piece(int i) const { return puzzle()->getPieces().at(i); }

eng::Vec2 PictureTest::home(int i) const {
    const eng::Sprite* cell = puzzle()->getCells().at(i);
    const eng::Size size = piece(i)->contentSize();
    return cell->parent()->toWorld(cell->position()) + eng::Vec2(size.width / 2, -size.height / 2);
}

bool PictureTest::placed(int i) const { return piece(i)->userValue() != 0; }

void PictureTest::dragPiece(int i, eng::Vec2 to, int id) {
    const eng::Vec2 from = piece(i)->position();
    const std::string finger = " " + std::to_string(id) + "\nframes 1\n";
    run("down " + point(from) + finger + "move " + point((from + to) * 0.5f) + finger + "move " + point(to) + finger +
        "up " + point(to) + finger);
}

void PictureTest::solve() {
    // The loose piece drawn on top takes a touch at its centre; placed pieces take none.
    const std::vector<eng::Sprite*> pieces = puzzle()->getPieces();
    std::vector<bool> moved(pieces.size());
    for (;;) {
        int top = -1;
        for (const eng::Node* child : puzzle()->children())
            for (size_t i = 0; i < pieces.size(); ++i)
                if (child == pieces[i] && !moved[i] && !placed(int(i))) top = int(i);
        if (top < 0) break;
        dragPiece(top, home(top));
        moved[top] = true;
    }
    run("wait 0.2");
}

std::vector<std::string> PictureTest::sceneChanges(double since) const {
    std::vector<std::string> out;
    for (const eng::Json& e : events("scene", since)) {
        std::ostringstream line;
        line << e["op"].asString() << " " << e["to"].asString() << " " << e["transition"].asString() << " "
             << e["duration"].asNumber();
        out.push_back(line.str());
    }
    return out;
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
