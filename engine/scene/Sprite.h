// A sprite: a whole image, or a sub-rectangle of a texture shared with other sprites.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/Texture.h"
#include "engine/scene/Node.h"

namespace eng {

// A named rectangle of a texture (texture space: origin at the image's top-left corner).
struct SpriteFrame {
    std::shared_ptr<Texture> texture;
    Rect rect;
    static SpriteFrame fromFile(const std::string& file, Rect rect);
};

class Sprite : public Node {
public:
    Sprite();
    // The whole image, through the texture cache. A missing file is logged once; the sprite then has
    // no texture, size 0 and draws nothing.
    explicit Sprite(const std::string& file);
    // A sub-rectangle of the image.
    Sprite(const std::string& file, Rect rect);
    // A sub-rectangle of a texture already loaded (another sprite's): no copy is made.
    Sprite(std::shared_ptr<Texture> texture, Rect rect);
    explicit Sprite(const SpriteFrame& frame);

    const char* kind() const override { return "Sprite"; }

    void setTexture(const std::string& file);  // whole image; the content size follows it
    void setFrame(const SpriteFrame& frame);   // texture and rectangle; the content size follows it
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    Rect textureRect() const { return rect_; }
    // The file name the game gave for the texture ("" when none).
    std::string imageName() const;

    void draw(Renderer& renderer, const Affine& world, float opacity) override;

private:
    std::shared_ptr<Texture> texture_;
    Rect rect_;
    std::string file_;  // as the game named it, kept also when the file is missing
};

}  // namespace eng
