// Emission, motion and drawing of particles.
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/base/Random.h"
#include "engine/director/Director.h"
#include "engine/render/Renderer.h"

namespace eng {
namespace {

// Uniform in [-1, 1): the spread factor of every "Var" setting.
float spread() { return float(randomReal(-1, 1)); }

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

Color4F varied(Color4F base, Color4F var) {
    const float r = clamp01(base.r + var.r * spread());
    const float g = clamp01(base.g + var.g * spread());
    const float b = clamp01(base.b + var.b * spread());
    const float a = clamp01(base.a + var.a * spread());
    return {r, g, b, a};
}

uint8_t channel(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255)); }

constexpr float kRadians = std::numbers::pi_v<float> / 180;

}  // namespace

ParticleSystem::ParticleSystem(ParticlePreset preset) : preset_(preset), settings_(stock(preset)) {
    setAnchor({0.5f, 0.5f});
    schedule([this](float dt) { update(dt); }, 0, "particles");
}

void ParticleSystem::setTexture(const std::string& file) { texture_ = Director::instance().textures().get(file); }

void ParticleSystem::setTotalParticles(int n) {
    settings_.totalParticles = std::max(n, 0);
    if (particles_.size() > size_t(settings_.totalParticles)) particles_.resize(size_t(settings_.totalParticles));
}

float ParticleSystem::rate() const {
    if (settings_.emissionRate > 0) return settings_.emissionRate;
    return settings_.life > 0 ? float(settings_.totalParticles) / settings_.life : 0;
}

void ParticleSystem::emit() {
    const ParticleSettings& s = settings_;
    Particle p;
    const float life = s.life + s.lifeVar * spread();
    const Size area = contentSize();
    p.pos = {area.width / 2 + s.positionVar.x * spread(), area.height / 2 + s.positionVar.y * spread()};
    const float angle = (s.angle + s.angleVar * spread()) * kRadians;
    const float speed = s.speed + s.speedVar * spread();
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.radialAccel = s.radialAccel + s.radialAccelVar * spread();
    p.tangentialAccel = s.tangentialAccel + s.tangentialAccelVar * spread();
    const Color4F start = varied(s.startColor, s.startColorVar);
    const Color4F end = varied(s.endColor, s.endColorVar);
    const float startSize = std::max(0.f, s.startSize + s.startSizeVar * spread());
    const float endSize = s.endSize < 0 ? startSize : s.endSize;
    const float startSpin = s.startSpin + s.startSpinVar * spread();
    const float endSpin = s.endSpin + s.endSpinVar * spread();
    if (life <= 0) return;
    p.timeToLive = life;
    p.color = start;
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};
    p.size = startSize;
    p.deltaSize = (endSize - startSize) / life;
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / life;
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    const Size area = contentSize();
    const Vec2 centre(area.width / 2, area.height / 2);
    size_t kept = 0;
    for (Particle& p : particles_) {
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) continue;
        const Vec2 radial = (p.pos - centre).length() > 0 ? (p.pos - centre) * (1 / (p.pos - centre).length()) : Vec2();
        const Vec2 tangential(-radial.y, radial.x);
        const Vec2 accel = settings_.gravity + radial * p.radialAccel + tangential * p.tangentialAccel;
        p.velocity = p.velocity + accel * dt;
        p.pos = p.pos + p.velocity * dt;
        p.color = {clamp01(p.color.r + p.deltaColor.r * dt), clamp01(p.color.g + p.deltaColor.g * dt),
                   clamp01(p.color.b + p.deltaColor.b * dt), clamp01(p.color.a + p.deltaColor.a * dt)};
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        particles_[kept++] = p;
    }
    particles_.resize(kept);

    if (active_) {
        elapsed_ += dt;
        emitCounter_ += rate() * dt;
        const size_t total = size_t(std::max(settings_.totalParticles, 0));
        while (emitCounter_ >= 1 && particles_.size() < total) {
            emit();
            emitCounter_ -= 1;
        }
        if (particles_.size() >= total) emitCounter_ = 0;  // no backlog while the pool is full
        if (settings_.duration >= 0 && elapsed_ >= settings_.duration - 1e-6) active_ = false;
    }
    if (!active_ && particles_.empty() && autoRemove_ && !removed_ && parent()) {
        removed_ = true;
        removeFromParent();
    }
}

void ParticleSystem::draw(Renderer& renderer, const Affine& world, float opacity) {
    const Texture* texture = texture_.get();
    if (!texture) return;
    const float w = float(texture->width()), h = float(texture->height());
    const float extent = std::max(w, h);
    if (extent <= 0) return;
    const Color3B tint = color();
    renderer.setBlend(settings_.additive ? Blend::Additive : Blend::Alpha);
    const Size shown = texture->visibleBounds().size;
    const bool layered =
        settings_.additive && lightLayer(renderer, world, shown.width * shown.height / (extent * extent));
    for (const Particle& p : particles_) {
        // Centred on the particle, scaled to its size, turned clockwise by its rotation.
        const float scale = p.size / extent;
        const float cs = std::cos(p.rotation * kRadians) * scale, sn = std::sin(p.rotation * kRadians) * scale;
        Affine local{cs, -sn, sn, cs, 0, 0};
        local.tx = p.pos.x - (local.a * w + local.c * h) / 2;
        local.ty = p.pos.y - (local.b * w + local.d * h) / 2;
        const Color4B c{uint8_t(channel(p.color.r) * tint.r / 255), uint8_t(channel(p.color.g) * tint.g / 255),
                        uint8_t(channel(p.color.b) * tint.b / 255), channel(p.color.a * opacity)};
        renderer.drawQuad(texture, Rect(0, 0, w, h), world * local, c);
    }
    if (layered) renderer.endLightLayer();
    renderer.setBlend(Blend::Alpha);
}

bool ParticleSystem::lightLayer(Renderer& renderer, const Affine& world, float coverage) const {
    // The box around every particle whatever its turn (half a diagonal from its centre), and the area
    // the particles' quads cover.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f, fill = 0;
    for (const Particle& p : particles_) {
        const float reach = p.size * 0.7072f;
        x0 = std::min(x0, p.pos.x - reach), x1 = std::max(x1, p.pos.x + reach);
        y0 = std::min(y0, p.pos.y - reach), y1 = std::max(y1, p.pos.y + reach);
        fill += p.size * p.size * coverage;
    }
    return renderer.beginLightLayer(Rect(x0, y0, x1 - x0, y1 - y0), world, fill);
}

}  // namespace eng
