// Probe nodes for the engine tests: they count their destructions and record their draws.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace probes {

// Names of drawn probes, in draw order.
inline std::vector<std::string> drawn;
inline int destroyed = 0;

class ProbeNode : public eng::Node {
public:
    explicit ProbeNode(std::string label = "") : label_(std::move(label)) {}
    ~ProbeNode() override { ++destroyed; }
    void draw(eng::Renderer&, const eng::Affine&, float) override { drawn.push_back(label_); }

private:
    std::string label_;
};

class ProbeLayer : public eng::Layer {
public:
    ProbeLayer() { init(); }
    ~ProbeLayer() override { ++destroyed; }
    void onKeyReleased(eng::KeyCode) override { ++keys; }
    int keys = 0;
};

class OtherLayer : public ProbeLayer {};

// A new scene holding one new layer of type L.
template <class L = ProbeLayer>
eng::Scene* sceneWith(L** layer = nullptr) {
    auto* scene = new eng::Scene;
    auto* l = new L;
    scene->addChild(l);
    if (layer) *layer = l;
    return scene;
}

inline void resetCounters() {
    drawn.clear();
    destroyed = 0;
}

}  // namespace probes
