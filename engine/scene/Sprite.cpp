// Sprites over whole images or sub-rectangles of shared textures.
#include "engine/scene/Sprite.h"

#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/NodeServices.h"

namespace eng {

SpriteFrame SpriteFrame::fromFile(const std::string& file, Rect rect) {
    return {NodeServices::instance().textures().get(file), rect};
}

Sprite::Sprite() { setAnchor({0.5f, 0.5f}); }

Sprite::Sprite(const std::string& file) : Sprite() { setTexture(file); }

Sprite::Sprite(const std::string& file, Rect rect) : Sprite() {
    file_ = file;
    setFrame({NodeServices::instance().textures().get(file), rect});
}

Sprite::Sprite(std::shared_ptr<Texture> texture, Rect rect) : Sprite() { setFrame({std::move(texture), rect}); }

Sprite::Sprite(const SpriteFrame& frame) : Sprite() { setFrame(frame); }

void Sprite::setTexture(const std::string& file) {
    file_ = file;
    auto texture = NodeServices::instance().textures().get(file);
    Rect whole =
        texture ? Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())) : Rect();
    setFrame({std::move(texture), whole});
}

void Sprite::setFrame(const SpriteFrame& frame) {
    texture_ = frame.texture;
    rect_ = texture_ ? frame.rect : Rect();
    setContentSize(rect_.size);
}

std::string Sprite::imageName() const {
    if (texture_ && !texture_->name().empty()) return texture_->name();
    return file_;
}

void Sprite::draw(Renderer& renderer, const Affine& world, float opacity) {
    if (!texture_) return;
    Color3B c = color();
    renderer.drawQuad(texture_.get(), rect_, world, {c.r, c.g, c.b, static_cast<uint8_t>(opacity * 255 + 0.5f)});
}

}  // namespace eng
