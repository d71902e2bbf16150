// A scene covers the visible area.
#include "engine/scene/Scene.h"

#include "engine/scene/NodeServices.h"

namespace eng {

Scene::Scene() { setContentSize(NodeServices::instance().visibleSize()); }

}  // namespace eng
