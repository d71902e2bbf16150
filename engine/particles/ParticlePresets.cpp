// The stock emitters, the one place their values live.
#include "engine/particles/ParticleSystem.h"

namespace eng {
namespace {

ParticleSettings fire() {
    ParticleSettings s;
    s.duration = -1;
    s.totalParticles = 180;
    s.life = 0.9f, s.lifeVar = 0.3f;
    s.angle = 90, s.angleVar = 12;
    s.speed = 70, s.speedVar = 25;
    s.positionVar = {30, 8};
    s.startSize = 46, s.startSizeVar = 12, s.endSize = 14;
    s.startColor = {1.0f, 0.45f, 0.12f, 0.3f}, s.startColorVar = {0.05f, 0.1f, 0.05f, 0.05f};
    s.endColor = {0.85f, 0.12f, 0.04f, 0};
    s.additive = true;
    return s;
}

ParticleSettings explosion() {
    ParticleSettings s;
    s.duration = 0.15f;
    s.totalParticles = 400;
    s.emissionRate = 6000;             // a burst: the whole pool within a frame or two
    s.life = 0.9f, s.lifeVar = 0.08f;  // a narrow spread, so that short lives set by a game stay positive
    s.angle = 90, s.angleVar = 180;
    s.speed = 90, s.speedVar = 35;
    s.startSize = 16, s.startSizeVar = 8, s.endSize = 4;
    s.startColor = {1.0f, 0.85f, 0.35f, 1}, s.startColorVar = {0.1f, 0.15f, 0.2f, 0};
    s.endColor = {0.9f, 0.3f, 0.1f, 0}, s.endColorVar = {0.1f, 0.1f, 0.1f, 0};
    s.radialAccel = -30, s.radialAccelVar = 10;
    return s;
}

ParticleSettings rain() {
    ParticleSettings s;
    s.duration = -1;
    s.totalParticles = 800;
    s.life = 10, s.lifeVar = 1.5f;  // long enough to cross a tall screen
    s.angle = -90, s.angleVar = 6;
    s.speed = 140, s.speedVar = 30;
    s.gravity = {6, -20};
    s.positionVar = {560, 0};  // the width of the design screen
    s.startSize = 7, s.startSizeVar = 3;
    s.startColor = {0.72f, 0.84f, 1.0f, 1.0f};
    s.endColor = {0.72f, 0.84f, 1.0f, 0.55f};
    return s;
}

struct Stock {
    ParticlePreset preset;
    const char* name;
    ParticleSettings settings;
};

const Stock kStock[] = {
    {ParticlePreset::Fire, "fire", fire()},
    {ParticlePreset::Explosion, "explosion", explosion()},
    {ParticlePreset::Rain, "rain", rain()},
};

const Stock& find(ParticlePreset preset) {
    for (const Stock& s : kStock) {
        if (s.preset == preset) return s;
    }
    return kStock[0];
}

}  // namespace

const ParticleSettings& ParticleSystem::stock(ParticlePreset preset) { return find(preset).settings; }
const char* ParticleSystem::presetName(ParticlePreset preset) { return find(preset).name; }

}  // namespace eng
