// The create-and-set-up pattern every screen of the game uses: a layer is made and initialised, and
// a failed set-up yields no layer; a scene holds one such layer.
#pragma once

#include "engine/scene/Scene.h"

template <class L>
L* createLayer() {
    L* layer = new L;
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    return layer;
}

template <class L>
eng::Scene* createSceneWith() {
    auto* scene = new eng::Scene;
    if (L* layer = L::create()) scene->addChild(layer);
    return scene;
}
