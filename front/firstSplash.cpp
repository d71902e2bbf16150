// The intro scene: set-up, its 17.8 s timeline and the skip button.
#include "front/firstSplash.h"

#include <cmath>
#include <vector>

#include "app/LayerFactory.h"
#include "app/navigation.h"
#include "app/screenShape.h"
#include "app/settingsKeys.h"
#include "engine/actions/Actions.h"
#include "engine/app/Application.h"
#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/storage/Settings.h"
#include "engine/ui/Button.h"

// Plays the intro as a timeline of actions, without any per-frame code. init() writes the
// first-start settings, loads the sounds, places the sprites and gives the monster two sequences
// that run side by side: one shakes it, calls moveEarth() and ends in goSplash(), the other calls
// the three narration methods. The whole schedule hangs on the monster, so stopping its actions
// also stops the pending lines and the automatic exit. The skip button relies on this and then
// leaves by the same goSplash().
firstSplash* firstSplash::create() { return createLayer<firstSplash>(); }

eng::Scene* firstSplash::createScene() { return createSceneWith<firstSplash>(); }

bool firstSplash::init() {
    if (!initWithColor(eng::Color4B{29, 32, 83, 255})) return false;
    checkFirstAppStart();
    audio.initAudio();

    auto& director = eng::Director::instance();
    const eng::Size visible = director.visibleSize();
    const eng::Vec2 origin = director.visibleOrigin();
    const float W = visible.width, H = visible.height;
    const double width = W, height = H;

    auto* opening = new eng::Sprite("splash/splash1.png");
    // Fits the picture's width to a 4:3 screen: W = 1440 gives a scale of about 1.33.
    if (isFourByThree(visible)) opening->setScale(W / 1080);
    opening->setPosition(origin.x + W / 2, origin.y + H / 2);
    // Order 20 keeps it above everything else in the scene, which is at 3 or lower, until it has
    // faded out after 0.8 s.
    addChild(opening, 20);
    opening->runAction(new eng::Sequence({new eng::Delay(0.5), new eng::FadeOut(0.3)}));

    for (int i = 0; i < 30; i++) {
        auto* sparkle = new eng::Sprite("fire.png");
        const double x = eng::randomReal(0, width);
        const double y = eng::randomReal(0, height);
        sparkle->setPosition(float(x), float(y));
        sparkle->setScale(float(eng::randomReal(0.5, 1.0)));
        addChild(sparkle, 0);
        // Own random fade times for each sparkle keep the thirty from blinking in step.
        const double d1 = eng::randomReal(0.7, 1.0);
        const double d2 = eng::randomReal(0.7, 1.0);
        sparkle->runAction(new eng::RepeatForever(new eng::Sequence({new eng::FadeOut(d1), new eng::FadeIn(d2)})));
    }

    monster = new eng::Sprite("splash/monster.png");
    monster->setAnchor({1, 1});
    // The anchor is the top right corner, so the monster starts 500 beyond the right edge and 200
    // above the top.
    monster->setPosition(W + 500, H + 200);
    addChild(monster, 3);

    earth = new eng::Sprite("splash/earth.png");
    earth->setAnchor({0, 0});
    earth->setPosition(-600, -600);
    addChild(earth, 2);

    // Ten small random steps, the same ten repeated: the monster drifts a little as it shakes.
    std::vector<eng::FiniteAction*> steps;
    for (int i = 0; i < 10; i++) {
        const double dx = eng::randomReal(-10, 10);
        const double dy = eng::randomReal(-10, 10);
        steps.push_back(new eng::MoveBy(0.2, {float(dx), float(dy)}));
    }
    // Ten steps of 0.2 s take 2 s, and five rounds 10 s. The story therefore reaches moveEarth()
    // at 12 s and goSplash() at 2 + 10 + 1.8 + 4 = 17.8 s.
    auto* shake = new eng::Repeat(new eng::Sequence(steps), 5);
    auto* story = new eng::Sequence({new eng::Delay(2.0), shake, new eng::Call([this] { moveEarth(); }),
                                     new eng::Delay(1.8), new eng::Delay(4.0), new eng::Call([this] { goSplash(); })});
    // The lines start at 2, 6 and 12 s; the third falls together with the end of the shaking and
    // the start of moveEarth(). A change to one sequence needs the matching change in the other.
    auto* narration = new eng::Sequence({new eng::Delay(2.0), new eng::Call([this] { sound1func(); }),
                                         new eng::Delay(4.0), new eng::Call([this] { sound2func(); }),
                                         new eng::Delay(6.0), new eng::Call([this] { sound3func(); })});
    monster->runAction(new eng::Spawn({story, narration}));

    auto* skip = new eng::Button("splash/skip.png");
    skip->setPosition(W - 200, 300);
    skip->setCallback([this](eng::Widget* sender, eng::TouchEvent type) { skipBtnListener(sender, type); });
    addChild(skip, 3);
    auto* bob = new eng::MoveBy(0.5, {0, 10});
    skip->runAction(new eng::RepeatForever(new eng::Sequence({bob, bob->reverse()})));
    return true;
}

void firstSplash::checkFirstAppStart() {
    auto& settings = eng::Settings::instance();
    // True means that the defaults are already written. Later launches return here, so a language
    // or sound choice made in the options is kept.
    if (settings.getBool(settingsKey::firstStart, false)) return;
    settings.setBool(settingsKey::firstStart, true);
    settings.setBool(settingsKey::kor, eng::Application::instance()->currentLanguage() == eng::Language::Korean);
    settings.setBool(settingsKey::sound, true);
    settings.flush();
}

void firstSplash::moveEarth() {
    // Takes the Earth's lower left corner from (-600, -600) to (-100, -100). The 3 s fit into the
    // 5.8 s left before the scene changes.
    earth->runAction(new eng::MoveBy(3.0, {500, 500}));
    monster->runAction(new eng::MoveBy(1.8, {-50, 0}));
}

void firstSplash::sound1func() { audio.gameOpening(1); }

void firstSplash::sound2func() { audio.gameOpening(2); }

void firstSplash::sound3func() { audio.gameOpening(3); }

void firstSplash::goSplash() { navigation::goHome(); }

void firstSplash::skipBtnListener(eng::Widget*, eng::TouchEvent type) {
    // Acts on the press only: the later events of the same touch must not build another title.
    if (type != eng::TouchEvent::Began) return;
    // Must happen before leaving: the monster's actions still hold the later narration lines and a
    // second call of goSplash().
    monster->stopAllActions();
    earth->stopAllActions();
    audio.soundStop();
    goSplash();
}
