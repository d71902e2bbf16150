// A decoded image living on the graphics device. Created by the device, shared by sprites.
#pragma once

#include <string>

namespace eng {

class Texture {
public:
    virtual ~Texture() = default;
    int width() const { return width_; }
    int height() const { return height_; }
    // The file name the game gave ("" for textures made from pixels, such as text).
    const std::string& name() const { return name_; }

protected:
    Texture(int width, int height, std::string name) : width_(width), height_(height), name_(std::move(name)) {}

private:
    int width_, height_;
    std::string name_;
};

}  // namespace eng
