// Particle systems. The stock presets (fire, explosion, rain) are defined once, in one table of the
// engine's own values; a game overrides only what it needs through the setters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace eng {

enum class ParticlePreset { Fire, Explosion, Rain };

// Every setting of an emitter. Durations in seconds, angles in degrees, colours 0..1.
struct ParticleSettings {
    float duration = -1;  // emission time; -1: for ever
    int totalParticles = 100;
    float emissionRate = 0;  // particles per second; 0: totalParticles / life
    float life = 1, lifeVar = 0;
    float angle = 90, angleVar = 0;
    float speed = 0, speedVar = 0;
    Vec2 gravity;
    Vec2 positionVar;
    float startSize = 10, startSizeVar = 0, endSize = -1;  // endSize -1: same as start
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
    Color4F startColor, startColorVar{0, 0, 0, 0}, endColor, endColorVar{0, 0, 0, 0};
    float radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
    bool additive = false;
    Size area;  // the node's content size (where its position variance is centred)
};

class ParticleSystem : public Node {
public:
    explicit ParticleSystem(ParticlePreset preset);
    const char* kind() const override { return "ParticleSystem"; }

    static const ParticleSettings& stock(ParticlePreset preset);
    ParticlePreset preset() const { return preset_; }
    ParticleSettings& settings() { return settings_; }
    const ParticleSettings& settings() const { return settings_; }

    void setTexture(const std::shared_ptr<Texture>& texture);
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    void setDuration(float d) { settings_.duration = d; }
    void setTotalParticles(int n);
    void setLife(float life) { settings_.life = life; }
    void setSpeed(float speed) { settings_.speed = speed; }
    void setSpeedVar(float var) { settings_.speedVar = var; }
    void setStartColor(Color4F c) { settings_.startColor = c; }
    void setStartColorVar(Color4F c) { settings_.startColorVar = c; }
    void setEndColor(Color4F c) { settings_.endColor = c; }
    void setEndColorVar(Color4F c) { settings_.endColorVar = c; }
    void setGravity(Vec2 g) { settings_.gravity = g; }
    void setPosVar(Vec2 v) { settings_.positionVar = v; }
    void setEmissionRate(float rate) { settings_.emissionRate = rate; }
    void setStartSize(float s) { settings_.startSize = s; }
    void setEndSize(float s) { settings_.endSize = s; }
    // Removes the system from its parent once emission has ended and every particle died.
    void setAutoRemoveOnFinish(bool remove) { autoRemove_ = remove; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }

    bool isActive() const;
    size_t particleCount() const { return particles_.size(); }

    void onEnter() override;
    void onExit() override;
    void draw(Renderer& renderer, const Affine& world, float opacity) override;

private:
    struct Particle {
        Vec2 pos, dir;
        float radialAccel, tangentialAccel;
        Color4F color, deltaColor;
        float size, deltaSize, rotation, deltaRotation, timeToLive;
    };
    void update(float dt);
    void emit();

    ParticlePreset preset_;
    ParticleSettings settings_;
    std::shared_ptr<Texture> texture_;
    std::vector<Particle> particles_;
    float elapsed_ = 0, emitCounter_ = 0;
    bool autoRemove_ = false;
};

}  // namespace eng
