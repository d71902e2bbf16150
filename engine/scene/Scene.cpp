// A scene covers the visible area.
#include "engine/scene/Scene.h"

#include "engine/director/Director.h"

namespace eng {

Scene::Scene() { setContentSize(Director::instance().visibleSize()); }

}  // namespace eng
