// Particle systems. The stock presets (fire, explosion, rain) are defined once, in one table of the
// engine's own values (ParticlePresets.cpp); a game overrides only what it needs through the setters
// or settings(). Particles live in the system's own space: the node's position, scale and rotation
// carry the whole effect. Randomness comes from the engine's seedable source, so a run repeats.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Texture.h"
#include "engine/scene/Node.h"

namespace eng {

enum class ParticlePreset { Fire, Explosion, Rain };

// Every setting of an emitter. Durations in seconds; the emission angle in degrees counter-clockwise
// from the +x axis (90 is up); spins in degrees clockwise, like node rotation; colours 0..1. Each
// "Var" is the half-width of a uniform spread around its value.
struct ParticleSettings {
    float duration = -1;       // emission time; -1: for ever
    int totalParticles = 100;  // most particles alive at once
    float emissionRate = 0;    // particles per second; 0: totalParticles / life
    float life = 1, lifeVar = 0;
    float angle = 90, angleVar = 0;
    float speed = 0, speedVar = 0;
    Vec2 gravity;                                          // units per second squared
    Vec2 positionVar;                                      // spread of the birth place around the emitter's centre
    float startSize = 10, startSizeVar = 0, endSize = -1;  // endSize -1: each keeps its start size
    float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
    Color4F startColor, startColorVar{0, 0, 0, 0}, endColor, endColorVar{0, 0, 0, 0};
    float radialAccel = 0, radialAccelVar = 0;          // away from the emitter's centre
    float tangentialAccel = 0, tangentialAccelVar = 0;  // counter-clockwise around it
    bool additive = false;                              // particles add their light to what lies beneath
};

class ParticleSystem : public Node {
public:
    explicit ParticleSystem(ParticlePreset preset);
    const char* kind() const override { return "ParticleSystem"; }

    static const ParticleSettings& stock(ParticlePreset preset);
    static const char* presetName(ParticlePreset preset);  // "fire", "explosion", "rain"
    ParticlePreset preset() const { return preset_; }
    ParticleSettings& settings() { return settings_; }
    const ParticleSettings& settings() const { return settings_; }

    void setTexture(const std::shared_ptr<Texture>& texture) { texture_ = texture; }
    // Through the director's texture cache.
    void setTexture(const std::string& file);
    const std::shared_ptr<Texture>& texture() const { return texture_; }

    void setDuration(float d) { settings_.duration = d; }
    // Also drops the youngest particles above the new count.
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
    void setStartSpinVar(float degrees) { settings_.startSpinVar = degrees; }
    // Removes the system from its parent once emission has ended and the last particle died.
    void setAutoRemoveOnFinish(bool remove) { autoRemove_ = remove; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }

    // Still emitting (the emission duration has not run out).
    bool isActive() const { return active_; }
    size_t particleCount() const { return particles_.size(); }

    void draw(Renderer& renderer, const Affine& world, float opacity) override;

private:
    struct Particle {
        Vec2 pos, velocity;
        float radialAccel, tangentialAccel;
        Color4F color, deltaColor;
        float size, deltaSize, rotation, deltaRotation, timeToLive;
    };
    void update(float dt);
    void emit();
    float rate() const;
    // Starts a light layer around the particles when the renderer finds it cheaper; `coverage`: the
    // drawn part of a particle's quad over its size squared.
    bool lightLayer(Renderer& renderer, const Affine& world, float coverage) const;

    ParticlePreset preset_;
    ParticleSettings settings_;
    std::shared_ptr<Texture> texture_;
    std::vector<Particle> particles_;
    double elapsed_ = 0;
    float emitCounter_ = 0;
    bool active_ = true;
    bool autoRemove_ = false;
    bool removed_ = false;
};

}  // namespace eng
